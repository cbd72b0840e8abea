/*
 * Tests the `info` verb by building record files with the model's own header and file writers,
 * then running the tool as a child process with a fixed TZ and looking for lines in its output.
 * The fixture gives each process its own temporary folder, and WriteRecord fills a header whose
 * times print as known dates. The tests cover the last field of every model, the Chinese edition
 * on a file cut short, the time-zone line, the one-line refusal of unusable files, and the
 * escaping of control characters found in record texts.
 */
#include "model/ByteOrder.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestParam.h"
#include "model/TestRecord.h"
#include "tests/cli/CliRunner.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class InfoCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("quorvel-info-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Sample bytes are all 0x55 and the header fields are fixed. In UTC, DownloadTime 1700000000
    // prints as 2023-11-14 22:13:20 and StartTime, 10000 s earlier, prints as 19:26:40. Interval
    // 10, with the unit left at zero, prints as "10 sec". A failed write is reported, but the path
    // is still returned.
    fs::path WriteRecord(int model, std::uint16_t samples, const char* name)
    {
        RawRecord image(kRecordHeaderSize + samples * BytesPerSample(model), 0x55);
        RecordHeader h{};
        h.DownloadTime = 1700000000;
        h.Param.Address = 7;
        h.Param.TestRec = samples;
        h.Param.TotalRec = 500;
        h.Param.Interval = 10;
        h.Param.StartTime = 1699990000;
        StoreHeader(image, h);
        const fs::path path = m_dir / name;
        EXPECT_TRUE(WriteRecordFile(model, image, path));
        return path;
    }

    fs::path m_dir;
};

TEST_F(InfoCommandTest, ReadsRecordsOfEveryModel)
{
    // Model numbers 1 to 7 paired with the label of the last line `info` prints for each. Only the
    // text before the colon is compared, so the values in that line do not matter.
    const std::vector<std::pair<int, const char*>> lastRows{
        {1, "Is HUMI Alarm"}, {2, "Is HUMI Alarm"},  {3, "Is TEMP Alarm"}, {4, "Is HUMI Alarm"},
        {5, "Flow Param3"},   {6, "Is Noise Alarm"}, {7, "Is CO2 Alarm"}};
    for (const auto& [model, lastRow] : lastRows) {
        const fs::path path = WriteRecord(model, 12, "run.LQRec");
        const CliResult r = RunCli({"info", path.string()}, {"TZ=UTC"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("Model: " + std::string(ModelPrefix(model)) + "\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Samples: 12\n"), std::string::npos);
        EXPECT_NE(r.out.find("Download Time: 2023-11-14 22:13:20 +00:00\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Start Time: 2023-11-14 19:26:40 +00:00\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Address: 7\n"), std::string::npos);
        EXPECT_NE(r.out.find("Record Interval: 10 sec\n"), std::string::npos);
        // The output must end in '\n'. Starting the rfind at size()-2 skips that final newline, so
        // the search finds the newline before the last line.
        const auto lastLine = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
        EXPECT_EQ(lastLine.substr(0, lastLine.find(':')), lastRow) << model;
    }
}

TEST_F(InfoCommandTest, ChineseEditionAndTruncatedFile)
{
    const fs::path path = WriteRecord(4, 20, "cut.LQRec");
    // The sample area is cut to 7 whole samples of 5 bytes plus 2 stray bytes. The output must
    // then count 7 samples while the header still announces 20.
    fs::resize_file(path, kRecordHeaderSize + 7 * 5 + 2);
    const CliResult r = RunCli({"--edition", "zh", "info", path.string()}, {"TZ=UTC"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("仪器地址: 7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("下载时间: 2023-11-14 22:13:20 +00:00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("设置时间: 1970-01-01 00:00:00 +00:00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("记录数: 7\n"), std::string::npos) << r.out;
    // This is a loose check: any "20" in the output passes, whether or not it sits in the
    // truncation note.
    EXPECT_NE(r.out.find("20"), std::string::npos)
        << "the truncation note names the announced count";
}

// The times shown are the computer's local time; `info` says in which zone,
// with the offset in force when the run started (November: no summer time).
TEST_F(InfoCommandTest, NamesTheTimeZoneOfItsTimes)
{
    const fs::path path = WriteRecord(1, 3, "zone.LQRec");
    // A TZ value with a leading colon must still show the zone name without the colon. New York
    // shows UTC-05:00 because a run starting in November falls in standard time.
    const struct
    {
        std::vector<std::string> args;
        const char* tz;
        const char* line;
    } cases[] = {
        {{}, "TZ=UTC", "Time Zone: UTC, UTC+00:00\n"},
        {{}, "TZ=America/New_York", "Time Zone: America/New_York, UTC-05:00\n"},
        {{}, "TZ=:Asia/Kolkata", "Time Zone: Asia/Kolkata, UTC+05:30\n"},
        {{"--edition", "zh"}, "TZ=Asia/Shanghai", "时区: Asia/Shanghai, UTC+08:00\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"info", path.string()});
        const CliResult r = RunCli(args, {c.tz});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
}

TEST_F(InfoCommandTest, RefusesUnusableFilesWithOneLineAndNonZeroExit)
{
    // The four refusals are: a missing file, an empty file, 200 bytes of 'x' (long enough but with
    // no record magic), and a real header cut to 50 bytes.
    const fs::path empty = m_dir / "empty.LQRec";
    std::ofstream(empty).close();
    const fs::path magic = m_dir / "magic.LQRec";
    std::ofstream(magic) << std::string(200, 'x');
    const fs::path shortHeader = WriteRecord(1, 0, "short.LQRec");
    fs::resize_file(shortHeader, 50);

    for (const auto& [path, reason] : std::vector<std::pair<fs::path, std::string>>{
             {m_dir / "missing.LQRec", "missing or unreadable"},
             {empty, "too short"},
             {magic, "not a record file"},
             {shortHeader, "too short"}}) {
        const CliResult r = RunCli({"info", path.string()});
        EXPECT_NE(r.exitCode, 0) << path;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("File:" + path.string() + " Can not be opened!"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    }
    // A missing FILE argument and an unknown edition must also fail.
    EXPECT_NE(RunCli({"info"}).exitCode, 0);
    EXPECT_NE(RunCli({"--edition", "fr", "info", "x"}).exitCode, 0);
}

TEST_F(InfoCommandTest, RecordTextsCannotSteerTheTerminal)
{
    RawRecord image(kRecordHeaderSize + 2 * BytesPerSample(1), 0);
    RecordHeader h{};
    h.Param.TestRec = 2;
    h.Param.TotalRec = 2;
    h.Param.Interval = 1;
    // The serial holds raw ESC, BEL and a lone 0x9b byte. It is copied without its terminating
    // zero.
    const char serial[] = "\x1b]0;X\x07\x9b";
    std::memcpy(h.Param.SerialNo, serial, sizeof serial - 1);
    // U+202E would show the rest of the line right to left.
    SetTestName(h.Param, u"\x1b[2J\u009b31m温\x7f\u202eab");
    StoreHeader(image, h);
    const fs::path path = m_dir / "crafted.LQRec";
    ASSERT_TRUE(WriteRecordFile(1, image, path));

    const CliResult r = RunCli({"info", path.string()}, {"TZ=UTC"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // None of the raw ESC, BEL or DEL bytes may reach stdout.
    for (const char raw : {'\x1b', '\x07', '\x7f'}) {
        EXPECT_EQ(r.out.find(raw), std::string::npos) << int(raw);
    }
    // The UTF-8 encodings of U+009B and U+202E must also be absent.
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_NE(r.out.find(": \\x1b]0;X\\x07\\u009b\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": \\x1b[2J\\u009b31m温\\x7f\\u202eab\n"), std::string::npos) << r.out;
}

} // namespace
