#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/FileContents.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {

class ExportCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("quorvel-export-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A record file whose samples differ from one another; samples start
    // 2013-12-21 10:00:00 UTC, one hour apart.
    fs::path WriteRecord(int model, std::uint16_t samples)
    {
        RawRecord image(kRecordHeaderSize + samples * BytesPerSample(model));
        for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(i * 7 % 200);
        }
        RecordHeader h{};
        h.Param.Address = 3;
        h.Param.TestRec = samples;
        h.Param.TotalRec = samples;
        h.Param.Interval = 1;
        h.Param.IntervalUnit = 2;
        h.Param.StartTime = 1387620000;
        h.Param.UnitFlags = 0x10;
        StoreHeader(image, h);
        const fs::path path = m_dir / ("model" + std::to_string(model) + ".LQRec");
        EXPECT_TRUE(WriteRecordFile(model, image, path));
        return path;
    }

    // What the record browser exports for the whole record.
    static bool BrowserExport(const fs::path& record, const fs::path& out)
    {
        RawRecord image;
        const int model = ReadRecordFile(image, record);
        const TestRecord decoded = DecodeRecord(image, model);
        RecordBrowser browser;
        browser.LoadRecord(&decoded);
        return ExportLists(out, ExportKindOf(out.string()), browser.Data(), browser.Params());
    }

    fs::path m_dir;
};

TEST_F(ExportCommandTest, WritesWhatTheBrowserExportsForEveryModel)
{
    for (int model = 1; model <= 7; ++model) {
        SCOPED_TRACE(model);
        const fs::path record = WriteRecord(model, 30);
        const fs::path text = m_dir / "cli.txt";
        const CliResult r = RunCli({"export", record.string(), "-o", text.string()}, {"TZ=UTC"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "File:" + text.string() + " Successfully Exported.\n");
        ASSERT_TRUE(BrowserExport(record, m_dir / "lib.txt"));
        EXPECT_EQ(Slurp(text), Slurp(m_dir / "lib.txt"));

        const fs::path book = m_dir / "cli.xlsx";
        ASSERT_EQ(RunCli({"export", record.string(), "-o", book.string()}, {"TZ=UTC"}).exitCode, 0);
        ASSERT_TRUE(BrowserExport(record, m_dir / "lib.xlsx"));
        for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
            const std::string cliSheet = ZipMember(book, sheet);
            EXPECT_GT(cliSheet.size(), 1000u) << sheet;
            EXPECT_EQ(cliSheet, ZipMember(m_dir / "lib.xlsx", sheet)) << sheet;
        }
    }
}

TEST_F(ExportCommandTest, RangesEditionAndCsv)
{
    const fs::path record = WriteRecord(3, 48); // 2013-12-21 10:00 .. 2013-12-23 09:00
    const fs::path out = m_dir / "range.csv";
    CliResult r = RunCli({"--edition", "zh", "export", record.string(), "-o", out.string(),
                          "--from", "2013-12-22", "--to", "2013-12-22"},
                         {"TZ=UTC"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("导出成功"), std::string::npos);
    const std::string csv = Slurp(out);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(csv.find("\r\n记录,时间,温度(℃)\r\n1,13-12-22 00:00:00,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n24,13-12-22 23:00:00,"), std::string::npos);
    EXPECT_EQ(csv.find("\r\n25,"), std::string::npos);

    // Years after the record, the last days hold none of its samples.
    r = RunCli({"export", record.string(), "-o", out.string(), "--days", "3"}, {"TZ=UTC"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(out).substr(Slurp(out).find("Record,Time")), "Record,Time,Temp(℃)\r\n");
}

TEST_F(ExportCommandTest, FailuresAreReported)
{
    const fs::path record = WriteRecord(1, 5);
    CliResult r =
        RunCli({"export", (m_dir / "missing.LQRec").string(), "-o", (m_dir / "x.txt").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Can not be opened!"), std::string::npos) << r.err;

    r = RunCli({"export", record.string(), "-o", (m_dir / "no-dir" / "x.xlsx").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Export Failed!"), std::string::npos) << r.err;

    r = RunCli({"export", record.string(), "-o", (m_dir / "noextension").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(fs::exists(m_dir / "noextension"));

    r = RunCli({"export", record.string(), "-o", (m_dir / "x.txt").string(), "--from", "2013-13-01",
                "--to", "2013-12-01"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("2013-13-01"), std::string::npos) << r.err;

    r = RunCli({"export", record.string(), "-o", (m_dir / "x.txt").string(), "--days", "2",
                "--months", "1"});
    EXPECT_NE(r.exitCode, 0);
}

} // namespace
