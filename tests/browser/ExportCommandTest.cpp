/*
 * Runs the command-line export subcommand through RunCli and checks its exit code, messages and
 * files. The fixture writes synthetic record files into a per-process temporary folder.
 * BrowserExport makes the library's own export of the same record through RecordBrowser and
 * ExportLists, so command and library output can be compared byte for byte or sheet by sheet.
 * Other tests cover date ranges and the zh edition, refused arguments (exit 2) against failures
 * while running (exit 1), the rules for replacing or never replacing files, accepted formats,
 * impossible days, inputs that are not files, and a truncated record.
 */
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
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class ExportCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs apart; TZ is set in this process too, so
        // BrowserExport formats times as the UTC command runs do.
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
        // Header size plus samples times the model's bytes per sample; only the sample bytes are
        // filled here, and the header comes from StoreHeader.
        RawRecord image(kRecordHeaderSize + samples * BytesPerSample(model));
        for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
            // i * 7 % 200 changes from one byte to the next and stays below 200, so neighbouring
            // samples differ.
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
        // Writes h into image before the file is written.
        StoreHeader(image, h);
        const fs::path path = m_dir / ("model" + std::to_string(model) + ".LQRec");
        // EXPECT rather than ASSERT: the path is returned even if the write failed, and later
        // steps then fail on it.
        EXPECT_TRUE(WriteRecordFile(model, image, path));
        return path;
    }

    // What the record browser exports for the whole record.
    static bool BrowserExport(const fs::path& record, const fs::path& out)
    {
        RawRecord image;
        // Fills image and returns the model number that DecodeRecord needs.
        const int model = ReadRecordFile(image, record);
        const TestRecord decoded = DecodeRecord(image, model);
        RecordBrowser browser;
        // decoded lives until this function returns, which covers ExportLists.
        browser.LoadRecord(&decoded);
        // The format follows the output name's extension.
        return ExportLists(out, ExportKindOf(out.string()), browser.Data(), browser.Params());
    }

    fs::path m_dir;
};

TEST_F(ExportCommandTest, WritesWhatTheBrowserExportsForEveryModel)
{
    // All seven models, 30 samples each.
    for (int model = 1; model <= 7; ++model) {
        SCOPED_TRACE(model);
        const fs::path record = WriteRecord(model, 30);
        const fs::path text = m_dir / "cli.txt";
        // Each model replaces the last one's export: --force.
        const CliResult r =
            RunCli({"export", record.string(), "-o", text.string(), "--force"}, {"TZ=UTC"});
        // Exit 0 and exactly one success line on stdout.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "File:" + text.string() + " Successfully Exported.\n");
        ASSERT_TRUE(BrowserExport(record, m_dir / "lib.txt"));
        // The text export must equal the library's byte for byte.
        EXPECT_EQ(Slurp(text), Slurp(m_dir / "lib.txt"));

        const fs::path book = m_dir / "cli.xlsx";
        ASSERT_EQ(RunCli({"export", record.string(), "-o", book.string(), "--force"}, {"TZ=UTC"})
                      .exitCode,
                  0);
        ASSERT_TRUE(BrowserExport(record, m_dir / "lib.xlsx"));
        // Workbooks are compared sheet by sheet because a workbook also records when it was made;
        // each sheet must exceed 1000 bytes so that empty sheets cannot pass.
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
    // The zh edition, given before the subcommand, switches messages and headings.
    CliResult r = RunCli({"--edition", "zh", "export", record.string(), "-o", out.string(),
                          "--from", "2013-12-22", "--to", "2013-12-22"},
                         {"TZ=UTC"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("导出成功"), std::string::npos);
    const std::string csv = Slurp(out);
    // The CSV opens with a UTF-8 byte-order mark.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    // A one-day range numbers its rows from 1; the record starts at 10:00, so its 15th sample is
    // the day's 00:00 and becomes row 1.
    EXPECT_NE(csv.find("\r\n记录,时间,温度(℃)\r\n1,2013-12-22 00:00:00,"), std::string::npos)
        << csv;
    // Row 24 is at 23:00, the day's last hour, and no row 25 follows.
    EXPECT_NE(csv.find("\r\n24,2013-12-22 23:00:00,"), std::string::npos);
    EXPECT_EQ(csv.find("\r\n25,"), std::string::npos);

    // Years after the record, the last days hold none of its samples.
    r = RunCli({"export", record.string(), "-o", out.string(), "--days", "3", "--force"},
               {"TZ=UTC"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only the heading is written, ending in CRLF.
    EXPECT_EQ(Slurp(out).substr(Slurp(out).find("Record,Time")), "Record,Time,Temp(℃)\r\n");
}

TEST_F(ExportCommandTest, FailuresAreReported)
{
    const fs::path record = WriteRecord(1, 5);
    CliResult r =
        RunCli({"export", (m_dir / "missing.LQRec").string(), "-o", (m_dir / "x.txt").string()});
    // A missing input is a failure while running: exit 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Can not be opened!"), std::string::npos) << r.err;

    r = RunCli({"export", record.string(), "-o", (m_dir / "no-dir" / "x.xlsx").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Export Failed!"), std::string::npos) << r.err;

    r = RunCli({"export", record.string(), "-o", (m_dir / "noextension").string()});
    // An output without an extension is refused as an argument (exit 2), and no file is made.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(fs::exists(m_dir / "noextension"));

    r = RunCli({"export", record.string(), "-o", (m_dir / "x.txt").string(), "--from", "2013-13-01",
                "--to", "2013-12-01"});
    EXPECT_EQ(r.exitCode, 2);
    // The bad date is echoed in the message.
    EXPECT_NE(r.err.find("2013-13-01"), std::string::npos) << r.err;

    r = RunCli({"export", record.string(), "-o", (m_dir / "x.txt").string(), "--days", "2",
                "--months", "1"});
    // --days and --months together are refused; the exact code is not pinned.
    EXPECT_NE(r.exitCode, 0);
}

TEST_F(ExportCommandTest, NeverReplacesItsInputAndAnExistingFileOnlyWithForce)
{
    const fs::path record = WriteRecord(1, 5);
    const std::string before = Slurp(record);
    // A relative symlink to the record beside it, under an export extension.
    fs::create_symlink(record.filename(), m_dir / "link.txt");
    // A hard link that shares the record's contents under a .csv name.
    fs::create_hard_link(record, m_dir / "hard.csv");
    const fs::path spelled = m_dir / "." / record.filename().string();
    // Other spellings of the record, even with an extension an export takes.
    fs::copy_file(record, m_dir / "same.xlsx");
    for (const fs::path& out : {m_dir / "link.txt", m_dir / "hard.csv"}) {
        const CliResult r = RunCli({"export", record.string(), "-o", out.string(), "--force"});
        // Even with --force, a link to the input is refused with exit 1 and a message saying it is
        // never overwritten.
        EXPECT_EQ(r.exitCode, 1) << out;
        EXPECT_NE(r.err.find("never overwritten"), std::string::npos) << r.err;
    }
    // The record's own name is no export format: refused before anything is read.
    for (const fs::path& out : {record, spelled}) {
        const CliResult r = RunCli({"export", record.string(), "-o", out.string(), "--force"});
        // Exit 2: the .LQRec extension is no export format, however the path is spelled.
        EXPECT_EQ(r.exitCode, 2) << out;
    }
    EXPECT_EQ(Slurp(record), before);
    const CliResult same =
        RunCli({"export", (m_dir / "same.xlsx").string(), "-o", (m_dir / "same.xlsx").string()});
    // Input and output are the same .xlsx file: refused with exit 1, and the file keeps the
    // record's bytes.
    EXPECT_EQ(same.exitCode, 1);
    EXPECT_EQ(Slurp(m_dir / "same.xlsx"), before);

    const fs::path old = m_dir / "old.txt";
    std::ofstream(old) << "keep";
    CliResult r = RunCli({"export", record.string(), "-o", old.string()});
    EXPECT_EQ(r.exitCode, 1);
    // Without --force an existing file is kept, and this exact message names it.
    EXPECT_EQ(r.err,
              "quorvel-cli: " + old.string() + ": the file exists; add --force to replace it.\n");
    EXPECT_EQ(Slurp(old), "keep");
    r = RunCli({"export", record.string(), "-o", old.string(), "--force"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With --force the file is replaced.
    EXPECT_NE(Slurp(old), "keep");

    fs::create_directory(m_dir / "dir.xlsx");
    r = RunCli({"export", record.string(), "-o", (m_dir / "dir.xlsx").string(), "--force"});
    EXPECT_EQ(r.exitCode, 1);
    // A folder with an export extension is refused even with --force, and it stays a folder.
    EXPECT_NE(r.err.find("folder or a device"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(m_dir / "dir.xlsx"));
}

// Only the formats the message lists are written: any other name, with or
// without --force, leaves an existing file as it was and creates none.
TEST_F(ExportCommandTest, WritesOnlyTheFormatsItNames)
{
    const fs::path record = WriteRecord(1, 5);
    const fs::path other = m_dir / "other.LQRec";
    fs::copy_file(record, other);
    const std::string kept = Slurp(other);
    // Each refusal must quote this list of accepted formats.
    const std::string listed = "(.xlsx, .xls, .csv or .txt)";
    for (const bool force : {false, true}) {
        // A record name, unknown extensions, and an empty extension after the dot.
        for (const fs::path& out : {other, m_dir / "a.pdf", m_dir / "a.abc", m_dir / "new."}) {
            std::vector<std::string> args{"export", record.string(), "-o", out.string()};
            if (force) {
                args.push_back("--force");
            }
            const CliResult r = RunCli(args);
            EXPECT_EQ(r.exitCode, 2) << out;
            EXPECT_NE(r.err.find(listed), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(Slurp(other), kept);
    for (const char* name : {"a.pdf", "a.abc", "new."}) {
        EXPECT_FALSE(fs::exists(m_dir / name)) << name;
    }
    const CliResult upper =
        RunCli({"export", record.string(), "-o", (m_dir / "A.TXT").string()}, {"TZ=UTC"});
    // The extension is matched regardless of case.
    EXPECT_EQ(upper.exitCode, 0) << upper.err;
}

TEST_F(ExportCommandTest, RefusesDaysThatDoNotExistAndInputsThatAreNotFiles)
{
    const fs::path record = WriteRecord(1, 5);
    const fs::path out = m_dir / "x.txt";
    // A leap day in a common year, day 30 of February, day 31 of April, and month 00.
    for (const char* day : {"2023-02-29", "2023-02-30", "2024-04-31", "2023-00-10"}) {
        const CliResult r =
            RunCli({"export", record.string(), "-o", out.string(), "--from", day, "--to", day});
        EXPECT_EQ(r.exitCode, 2) << day;
        EXPECT_EQ(r.err, "quorvel-cli: " + std::string(day) + ": no such day.\n");
    }
    // 2024 is a leap year, so its leap day is accepted.
    EXPECT_EQ(RunCli({"export", record.string(), "-o", out.string(), "--from", "2024-02-29", "--to",
                      "2024-02-29"})
                  .exitCode,
              0);

    // A FIFO would block a plain open until someone writes to it.
    ASSERT_EQ(::mkfifo((m_dir / "pipe.LQRec").c_str(), 0600), 0);
    fs::create_directory(m_dir / "dir.LQRec");
    struct Case
    {
        const char* name;
        const char* reason;
    };
    // A named pipe and a folder, each with the record extension, are refused with exit 1 and a
    // reason naming what they are.
    for (const Case& c : {Case{"pipe.LQRec", "(a named pipe, not a file)"},
                          Case{"dir.LQRec", "(a folder, not a file)"}}) {
        const CliResult r =
            RunCli({"export", (m_dir / c.name).string(), "-o", (m_dir / "y.txt").string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

TEST_F(ExportCommandTest, WarnsOfATruncatedRecord)
{
    const fs::path record = WriteRecord(1, 10);
    // Cutting 4 samples' worth of bytes leaves 6 of the 10 samples the header announces.
    fs::resize_file(record, fs::file_size(record) - 4 * BytesPerSample(1));
    const CliResult r = RunCli({"export", record.string(), "-o", (m_dir / "cut.csv").string()});
    // The export still succeeds, with a single warning on stderr.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "quorvel-cli: warning: The file is truncated: it announces 10 records but "
                     "holds 6.\n");
}

} // namespace
