/*
 * Checks the `study` command end to end by running the CLI as a separate process on record files
 * that the fixture writes into a per-test folder. Its JSON is compared with what the library
 * itself computes for the same files and options. Its exit codes, warnings, text tables and PDF
 * report are checked against fixed texts. The time zone reaches the child through its environment
 * and reaches the library through ScopedTimeZone, and the two must match for the time texts to
 * agree.
 */
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "study/Study.h"
#include "study/StudyFiles.h"
#include "study/StudyJson.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/common/TestFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class StudyCommandTest : public TestFolderFixture
{
protected:
    // The prefix starts each test's temporary folder name, which the base fixture completes with
    // the process id and the test name.
    StudyCommandTest() : TestFolderFixture("quorvel-study-cli-") {}

    // An LQ310 run of `samples` samples 10 minutes apart from `start`, its
    // bytes varied by `seed` so that no two files are alike.
    fs::path Write(const std::string& name, int samples, std::uint32_t start, int seed,
                   std::uint8_t unitFlags = 0)
    {
        RawRecord image(kRecordHeaderSize + samples * BytesPerSample(DeviceLQ310));
        for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
            // Only bytes past the header are filled, so StoreHeader below writes the header over
            // untouched bytes. Every filled byte stays below 200; with seed 11, the byte at offset
            // 100 is (700 + 11) % 200 = 111.
            image[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed)) % 200);
        }
        RecordHeader h{};
        h.Magic = RecordMagic(DeviceLQ310);
        h.Param.TestRec = static_cast<std::uint16_t>(samples);
        h.Param.Interval = 10;
        h.Param.IntervalUnit = 1;
        h.Param.StartTime = start;
        h.Param.UnitFlags = unitFlags;
        StoreHeader(image, h);
        const fs::path path = m_dir / name;
        // EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions that
        // return void.
        EXPECT_TRUE(WriteRecordFile(DeviceLQ310, image, path));
        return path;
    }

    // What the library computes for the same files and options.
    static std::string LibraryJson(const std::vector<StudyFile>& files, const StudyOptions& options)
    {
        const StudyFiles read = ReadStudyFiles(files);
        // The computed study is dereferenced without a check, so callers must pass only files and
        // options that yield one.
        return StudyToJson(*ComputeStudy(read.records, options).study);
    }
};

// The tables below print this start as 2013-12-21 10:00:00 +00:00.
constexpr std::uint32_t kT0 = 1387620000;

TEST_F(StudyCommandTest, JsonAgreesWithTheLibrary)
{
    const fs::path a = Write("a.LQRec", 40, kT0, 0);
    const fs::path b = Write("b.LQRec", 40, kT0 + 300, 11);
    // The study period begins at the latest start, kT0 + 600, which Berlin shows as 11:10 in the
    // expected "from" below. The JSON still reports the channel in ℃ although this file's unit
    // flag is set.
    const fs::path c = Write("c.LQRec", 30, kT0 + 600, 23, 1); // ℉
    // The label holds quotes, a comma, an "=" and non-ASCII letters. The CLI keeps everything
    // after the "=" that follows the path, and the JSON must escape the quotes, as checked below.
    const std::string label = "Tür \"7\", Regal=oben";
    const CliResult r = RunCli({"study", a.string(), b.string(), c.string(), "--json", "--low",
                                "10", "--high", "30", "--label", b.string() + "=" + label},
                               {"TZ=Europe/Berlin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The library formats times in the process's own zone, so it needs the same zone the child had
    // for the texts to compare equal.
    ScopedTimeZone tz("Europe/Berlin");
    StudyOptions options;
    options.low = 10;
    options.high = 30;
    // The CLI prints the JSON followed by exactly one newline.
    EXPECT_EQ(r.out,
              LibraryJson({{a.string(), ""}, {b.string(), label}, {c.string(), ""}}, options) +
                  "\n");
    EXPECT_NE(r.out.find(R"("label": "Tür \"7\", Regal=oben")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("channel": "Temp", "unit": "℃", "from": "2013-12-21T11:10:00+01:00")"),
              std::string::npos)
        << r.out;

    // "humi" selects the Humi channel. A date alone as --to stands for the end of that day,
    // 23:59:59, as the expected text shows.
    const CliResult humi = RunCli({"study", a.string(), b.string(), "--channel", "humi", "--json",
                                   "--from", "2013-12-21 11:30", "--to", "2013-12-21"},
                                  {"TZ=Europe/Berlin"});
    ASSERT_EQ(humi.exitCode, 0) << humi.err;
    EXPECT_NE(
        humi.out.find(
            R"("channel": "Humi", "unit": "%RH", "from": "2013-12-21T11:30:00+01:00", "to": "2013-12-21T23:59:59+01:00")"),
        std::string::npos)
        << humi.out;
}

// Usage errors end with 2, files that cannot be read with 1, and files that give no common period
// with 3.
TEST_F(StudyCommandTest, ExitCodes)
{
    const fs::path a = Write("a.LQRec", 10, kT0, 0);
    // This file starts a day (86400 s) after a, whose 10 samples cover far less time, so the two
    // never overlap.
    const fs::path late = Write("late.LQRec", 10, kT0 + 86400, 5);
    const fs::path junk = m_dir / "junk.LQRec";
    // Text that is not a record, for the unreadable case.
    std::ofstream(junk) << "no record";
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string err; // a part of the message
    };
    const Case cases[] = {
        {"no files", {"study"}, 2, "FILE"},
        {"one file", {"study", a.string()}, 0, ""},
        {"unreadable", {"study", a.string(), junk.string()}, 1, "junk.LQRec"},
        {"missing", {"study", a.string(), (m_dir / "gone.LQRec").string()}, 1, "gone.LQRec"},
        {"no overlap", {"study", a.string(), late.string()}, 3, "late.LQRec starts after a.LQRec"},
        {"empty period",
         {"study", a.string(), "--from", "2020-01-01", "--to", "2020-01-02"},
         3,
         "a.LQRec has no sample"},
        {"bad channel", {"study", a.string(), "--channel", "CO2"}, 2, "no channel \"CO2\""},
        {"bad limit", {"study", a.string(), "--low", "cold"}, 2, "cold is not a number"},
        {"bad time",
         {"study", a.string(), "--from", "2013-13-01", "--to", "2014-01-01"},
         2,
         "2013-13-01"},
        {"label of no file", {"study", a.string(), "--label", "b.LQRec=x"}, 2, "--label"},
        {"report not pdf",
         {"study", a.string(), "--report", (m_dir / "r.txt").string()},
         2,
         ".pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = RunCli(c.args, {"TZ=UTC"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // An empty expected text is found at position 0 of any message, so the "one file" case
        // checks only the exit code.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST_F(StudyCommandTest, DuplicateWarnedAndTablesInBothEditions)
{
    const fs::path a = Write("a.LQRec", 10, kT0, 0);
    const fs::path b = Write("b.LQRec", 10, kT0, 9);
    const fs::path copy = m_dir / "copy.LQRec";
    // A byte-for-byte copy of a: the heading below still counts 2 loggers, and the run succeeds
    // with only a warning.
    fs::copy_file(a, copy);
    const CliResult en =
        RunCli({"study", a.string(), b.string(), copy.string(), "--high", "25"}, {"TZ=UTC"});
    ASSERT_EQ(en.exitCode, 0) << en.err;
    EXPECT_NE(en.err.find("copy.LQRec holds the same record as a.LQRec"), std::string::npos)
        << en.err;
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with the heading.
    EXPECT_EQ(en.out.rfind("Temp (℃), 2 loggers, from 2013-12-21 10:00:00 +00:00 to ", 0), 0u)
        << en.out;
    EXPECT_NE(en.out.find("\nPosition  "), std::string::npos) << en.out;
    EXPECT_NE(en.out.find("\nVerdict  "), std::string::npos) << en.out;

    // --edition comes before the subcommand and switches the table headings to Chinese.
    const CliResult zh =
        RunCli({"--edition", "zh", "study", a.string(), b.string(), "--high", "25"}, {"TZ=UTC"});
    ASSERT_EQ(zh.exitCode, 0) << zh.err;
    EXPECT_NE(zh.out.find("\n位置  "), std::string::npos) << zh.out;
    EXPECT_NE(zh.out.find("\n结论  "), std::string::npos) << zh.out;
}

TEST_F(StudyCommandTest, ReportIsAPdfAndNeverReplacesWithoutForce)
{
    const fs::path a = Write("a.LQRec", 40, kT0, 0);
    const fs::path b = Write("b.LQRec", 40, kT0, 3);
    const fs::path pdf = m_dir / "study.pdf";
    const CliResult r = RunCli({"study", a.string(), b.string(), "--json", "--report", pdf.string(),
                                "--paper", "letter", "--label", a.string() + "=Ecke «Nord», 2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(pdf, std::ios::binary);
    std::string start(5, '\0');
    in.read(start.data(), 5);
    // A PDF file begins with "%PDF-".
    EXPECT_EQ(start, "%PDF-");
    EXPECT_EQ(r.out.front(), '{'); // the JSON stays the only output

    // The report from the first run now exists, so writing it again without --force fails with
    // exit code 1 and names the option.
    const CliResult again = RunCli({"study", a.string(), b.string(), "--report", pdf.string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("--force"), std::string::npos);
    const CliResult input = RunCli({"study", a.string(), "--report", a.string(), "--force"});
    EXPECT_EQ(input.exitCode, 2); // not a .pdf name: refused before anything is read
}

} // namespace
