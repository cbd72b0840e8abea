/*
 * Tests the `stats` verb against the analysis library linked into the test itself. For each model,
 * the tool's `--json` output must equal what ComputeRunStats and StatsToJson give for the same
 * file. The fixture writes records with varied sample bytes and known header values into a
 * per-process folder. Other tests check the readable table in both editions, exit code 3 for a
 * range with no samples, and the exit codes and warning for bad input and truncated files.
 */
#include "analysis/RunStats.h"
#include "analysis/StatsJson.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/ScopedEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class StatsCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("quorvel-stats-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A record whose samples differ from one another, 10 minutes apart from
    // 2013-12-21 10:00:00 UTC, with limits that the samples cross.
    static RawRecord Image(int model, std::uint16_t samples)
    {
        // The bytes i*7%200 make consecutive samples differ, so the statistics are not those of a
        // constant run.
        RawRecord image(kRecordHeaderSize + samples * BytesPerSample(model));
        for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(i * 7 % 200);
        }
        RecordHeader h{};
        h.Magic = RecordMagic(model);
        h.Param.Address = 3;
        h.Param.TestRec = samples;
        h.Param.TotalRec = samples;
        h.Param.Interval = 10;
        // With IntervalUnit 1, Interval 10 means 10 minutes, which the table shows as 600 s. For
        // 40 samples, 39 gaps of 600 s run from 10:00:00 to 16:30:00.
        h.Param.IntervalUnit = 1;
        h.Param.StartTime = 1387620000;
        h.Param.AlarmLow = 420;
        h.Param.AlarmHigh = 520;
        h.Param.HumiAlarmLow = 300;
        h.Param.HumiAlarmHigh = 600;
        StoreHeader(image, h);
        return image;
    }

    fs::path WriteRecord(int model, std::uint16_t samples)
    {
        RawRecord image = Image(model, samples);
        const fs::path path = m_dir / ("model" + std::to_string(model) + ".LQRec");
        EXPECT_TRUE(WriteRecordFile(model, image, path));
        return path;
    }

    // What the library, and so the Data View's panel, computes for the file.
    static std::string LibraryJson(const fs::path& path, double activationEnergy = 83.144)
    {
        RawRecord image;
        const int model = ReadRecordFile(image, path);
        const TestRecord record = DecodeRecord(image, model);
        StatsOptions options;
        options.activationEnergyKJ = activationEnergy;
        // The range {0, SampleCount()} covers every sample. The default activation energy of
        // 83.144 kJ must match the tool's own default, or the comparison fails.
        return StatsToJson(ComputeRunStats(record, {0, record.SampleCount()}, options));
    }

    fs::path m_dir;
};

TEST_F(StatsCommandTest, JsonAgreesWithTheLibraryForEveryModel)
{
    // The in-process library formats times in local time, so the test process gets the same zone
    // as the child's TZ. Otherwise the two JSON texts would differ.
    ScopedTimeZone tz("Europe/Berlin");
    for (int model = 1; model <= 7; ++model) {
        SCOPED_TRACE(model);
        const fs::path record = WriteRecord(model, 40);
        const CliResult r = RunCli({"stats", record.string(), "--json"}, {"TZ=Europe/Berlin"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, LibraryJson(record) + "\n");
        // Berlin is at +01:00 in December, so 10:00 UTC prints as 11:00:00+01:00.
        EXPECT_NE(r.out.find(R"("samples": 40, "from": "2013-12-21T11:00:00+01:00")"),
                  std::string::npos);
        EXPECT_EQ(r.out.find("nan"), std::string::npos);
    }
    const fs::path record = WriteRecord(1, 40);
    const CliResult hot = RunCli({"stats", record.string(), "--json", "--activation-energy", "120"},
                                 {"TZ=Europe/Berlin"});
    ASSERT_EQ(hot.exitCode, 0) << hot.err;
    EXPECT_EQ(hot.out, LibraryJson(record, 120) + "\n");
    // The second inequality shows that the option really changes the result, not just that the two
    // sides agree.
    EXPECT_NE(hot.out, LibraryJson(record) + "\n");
}

TEST_F(StatsCommandTest, ReadableTableInBothEditions)
{
    const fs::path record = WriteRecord(1, 40);
    const CliResult en = RunCli({"stats", record.string()}, {"TZ=UTC"});
    ASSERT_EQ(en.exitCode, 0) << en.err;
    EXPECT_EQ(en.out.rfind("LQ310, 40 samples from 2013-12-21 10:00:00 +00:00 to 2013-12-21 "
                           "16:30:00 +00:00, "
                           "interval 600 s, coverage 100.0 %\n",
                           0),
              0u)
        << en.out;
    EXPECT_NE(en.out.find("\nChannel  "), std::string::npos) << en.out;
    EXPECT_NE(en.out.find("\nTemp(℃)  "), std::string::npos) << en.out;
    EXPECT_NE(en.out.find("\nDP(℃)  "), std::string::npos) << en.out;
    EXPECT_NE(en.out.find("\nTemp(℃) high limit 12.0: "), std::string::npos) << en.out;

    const CliResult zh = RunCli({"--edition", "zh", "stats", record.string()}, {"TZ=UTC"});
    ASSERT_EQ(zh.exitCode, 0) << zh.err;
    EXPECT_NE(zh.out.find("\n通道  "), std::string::npos) << zh.out;
    EXPECT_NE(zh.out.find("\n温度(℃)  "), std::string::npos) << zh.out;

    const CliResult help = RunCli({"--edition", "zh", "help", "stats"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("平均动力学温度"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--activation-energy"), std::string::npos) << help.out;
}

TEST_F(StatsCommandTest, EmptyRangeExitsWithThree)
{
    const fs::path record = WriteRecord(7, 20);
    const CliResult json =
        RunCli({"stats", record.string(), "--from", "2000-01-01", "--to", "2000-01-02", "--json"},
               {"TZ=UTC"});
    // An empty range exits 3 and still prints a complete JSON object, with null times and empty
    // lists.
    EXPECT_EQ(json.exitCode, 3) << json.err;
    EXPECT_EQ(json.out, R"({"model": "LQ6000", "samples": 0, "from": null, "to": null, )"
                        R"("interval_s": 600, "coverage": 0.0, "gaps": [], "channels": []})"
                        "\n");

    const CliResult table =
        RunCli({"stats", record.string(), "--days", "3"}, {"TZ=UTC"}); // the run lies in 2013
    EXPECT_EQ(table.exitCode, 3);
    EXPECT_EQ(table.out, "No sample lies in the range.\n");

    const CliResult day =
        RunCli({"stats", record.string(), "--from", "2013-12-21", "--to", "2013-12-21", "--json"},
               {"TZ=UTC"});
    // A range of one day includes the whole of that day. All 20 samples, from 10:00 to 13:10, fall
    // in it.
    EXPECT_EQ(day.exitCode, 0) << day.err;
    EXPECT_NE(day.out.find(R"("samples": 20)"), std::string::npos);
}

TEST_F(StatsCommandTest, BadInput)
{
    const fs::path record = WriteRecord(1, 10);
    EXPECT_EQ(RunCli({"stats", (m_dir / "missing.LQRec").string()}).exitCode, 1);
    // An activation energy of zero or below is refused, but only a nonzero exit is required, not a
    // particular code.
    EXPECT_NE(RunCli({"stats", record.string(), "--activation-energy", "0"}).exitCode, 0);
    EXPECT_NE(RunCli({"stats", record.string(), "--activation-energy", "-5"}).exitCode, 0);
    // An impossible date is a parse error, which exits 2 as for the other verbs.
    EXPECT_EQ(
        RunCli({"stats", record.string(), "--from", "2013-02-30", "--to", "2013-03-01"}).exitCode,
        2);

    // A truncated file: the samples it holds, and a warning.
    const RawRecord image = Image(1, 10);
    const fs::path cut = m_dir / "cut.LQRec";
    // The file keeps the header, 4 whole samples and 2 bytes of a fifth. The tool must report 4
    // samples, exit 0, and name the announced 10 on stderr.
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(kRecordHeaderSize + 4 * BytesPerSample(1) + 2));
    const CliResult r = RunCli({"stats", cut.string(), "--json"}, {"TZ=UTC"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(R"("samples": 4,)"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("10"), std::string::npos) << r.err;
}

} // namespace
