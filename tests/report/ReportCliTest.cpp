/*
 * Drives the report subcommand of the command-line program from end to end. Each test writes a
 * synthetic record into its own folder and runs the CLI through Report, with the time zone fixed
 * to Europe/Berlin. It then reads the resulting PDF back with pdftotext, pdfinfo and pdffonts,
 * using the shell helpers at the top. The tests check header fields, paper size, paging of the
 * sample list, Chinese headings and fonts, odd records and refusals against the PDF's text, not
 * against internal structures. The refusal and write-failure tests also check the folder
 * afterwards, so that no partial file goes unnoticed.
 */
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "report/RunReport.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/FileContents.h"
#include "tests/common/TestFolder.h"
#include "tests/common/Unprivileged.h"
#include "tests/report/ReportRecords.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Wraps a path in single quotes for the shell commands built below. Each embedded quote becomes
// '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s' and the shell still sees one
// argument.
std::string Quoted(const fs::path& path)
{
    std::string q = "'";
    for (const char c : path.string()) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Page 0, the default, extracts the whole document. A positive page adds -f and -l with the same
// number so only that page prints, e.g. page 3 gives " -f 3 -l 3". -layout keeps a table row on
// one line, which the row regexes rely on, and stderr is discarded.
std::string PdfText(const fs::path& pdf, int page = 0)
{
    const std::string pages =
        page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return CommandOutput("pdftotext -layout" + pages + " " + Quoted(pdf) + " - 2>/dev/null");
}

std::string PdfInfo(const fs::path& pdf)
{
    return CommandOutput("pdfinfo " + Quoted(pdf) + " 2>/dev/null");
}

// Reads the "Pages:" line of pdfinfo. A result of -1 means there was no such line, which is how
// the refusal test tells that a file is not a PDF at all.
int PageCount(const fs::path& pdf)
{
    std::smatch m;
    const std::string info = PdfInfo(pdf);
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// Returns the page dimensions in points as pdfinfo prints them, for example "595 x 842". It
// returns an empty string when the line is missing, so a failed run shows up as a mismatch rather
// than as a crash.
std::string PageSize(const fs::path& pdf)
{
    std::smatch m;
    const std::string info = PdfInfo(pdf);
    return std::regex_search(info, m, std::regex(R"(Page size:\s+([\d.]+ x [\d.]+) pts)"))
               ? std::string(m[1])
               : std::string();
}

class ReportCliTest : public TestFolderFixture
{
protected:
    ReportCliTest() : TestFolderFixture("quorvel-report-") {}

    // Without a name the file is model<N>.LQRec, so two calls for the same model target the same
    // path. The default test name holds quotes, a comma and CJK text, so every report exercises
    // escaping and non-Latin glyphs.
    fs::path WriteRecord(int model, int samples, const std::string& name = {},
                         std::u16string_view testName = u"Run \"A\", 冷库")
    {
        const fs::path path =
            m_dir / (name.empty() ? "model" + std::to_string(model) + ".LQRec" : name);
        WriteReportRecord(path, model, samples, testName);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(fs::exists(path));
        return path;
    }

    CliResult Report(const std::vector<std::string>& args, std::vector<std::string> env = {})
    {
        // TZ makes every report format its times in Europe/Berlin. The expected header times below
        // are Berlin wall-clock times, one hour ahead of UTC in December.
        env.push_back("TZ=Europe/Berlin");
        return RunCli(args, env);
    }

    // Nothing but the given names in the test folder: no temporary left over.
    void ExpectOnly(const std::vector<fs::path>& names) const
    {
        // Compares bare file names, sorted on both sides, so the order of directory iteration does
        // not matter. Any extra entry, such as a partial PDF or a leftover temporary, fails the
        // comparison.
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            found.push_back(entry.path().filename());
        }
        std::sort(found.begin(), found.end());
        std::vector<fs::path> expected;
        for (const auto& n : names) {
            expected.push_back(n.filename());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
};

TEST_F(ReportCliTest, EveryModelsReportCarriesEveryHeaderFieldAndTheFilesHash)
{
    // Every model gets the same 60-sample header, so the expected strings are shared across
    // models. Only the model prefix and the file name differ.
    for (int model = 1; model <= 7; ++model) {
        SCOPED_TRACE(model);
        const fs::path record = WriteRecord(model, 60);
        const fs::path pdf = m_dir / ("model" + std::to_string(model) + ".pdf");
        const CliResult r = Report({"report", record.string(), "-o", pdf.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string text = PdfText(pdf);
        // sha256sum prints the hex digest first, so the first 64 characters are the hash of the
        // record's own bytes. The size check catches a missing tool, whose output would be
        // shorter.
        const std::string sha = CommandOutput("sha256sum " + Quoted(record)).substr(0, 64);
        ASSERT_EQ(sha.size(), 64u);
        EXPECT_NE(text.find("SHA-256"), std::string::npos);
        EXPECT_NE(text.find(sha), std::string::npos) << "hash of the file itself";
        // Times follow from the header in ReportRecords.h. Start at 10:00 UTC shows as 11:00 in
        // Berlin. 60 samples 600 s apart end 59 × 10 min = 9 h 50 min later, at 20:50. The
        // download time shows as 09:13:20 the next day.
        for (const char* field : {"Run Report",
                                  "Program",
                                  "Quorvel 1.0.0",
                                  "Model",
                                  "Serial number",
                                  "SN12345",
                                  "Test name",
                                  "Run \"A\", 冷库",
                                  "Address",
                                  "Run start",
                                  "2013-12-21 11:00:00",
                                  "Run end",
                                  "2013-12-21 20:50:00",
                                  "Interval",
                                  "600 s",
                                  "Samples",
                                  "Downloaded",
                                  "2013-12-22 09:13:20",
                                  "Time zone",
                                  "Europe/Berlin, UTC+01:00",
                                  "Record file",
                                  "Range shown",
                                  "All (60 of 60 samples)",
                                  "Statistics",
                                  "Excursions",
                                  "Parameters",
                                  "Reviewed by",
                                  "Signature",
                                  "Page 1 of",
                                  "Made "}) {
            EXPECT_NE(text.find(field), std::string::npos) << field;
        }
        EXPECT_NE(text.find(ModelPrefix(model)), std::string::npos);
        EXPECT_NE(text.find(record.filename().string()), std::string::npos);
    }
}

TEST_F(ReportCliTest, PaperFollowsTheOptionElseTheLocaleAndTheEdition)
{
    const fs::path record = WriteRecord(1, 20);
    // Each case gives the arguments before the record, the locale set through both LC_ALL and
    // LANG, and the page size in points: 612 x 792 is Letter, 595 x 842 is A4. en_US and en_CA get
    // Letter and the others get A4. The Chinese edition gives A4 even under en_US, and --paper
    // overrides the locale either way.
    struct Case
    {
        std::vector<std::string> options;
        std::string locale;
        const char* size;
    } cases[] = {
        {{"report"}, "en_US.UTF-8", "612 x 792"},
        {{"report"}, "en_CA.UTF-8", "612 x 792"},
        {{"report"}, "en_GB.UTF-8", "595 x 842"},
        {{"report"}, "de_DE.UTF-8", "595 x 842"},
        {{"--edition", "zh", "report"}, "en_US.UTF-8", "595 x 842"},
        {{"report", "--paper", "a4"}, "en_US.UTF-8", "595 x 842"},
        {{"report", "--paper", "letter"}, "de_DE.UTF-8", "612 x 792"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path pdf = m_dir / ("paper" + std::to_string(++n) + ".pdf");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {record.string(), "-o", pdf.string()});
        // Once the three trailing arguments are appended, size() − 4 is the last option. For
        // {"report", "--paper", "a4"} the vector has six entries and index 2 is "a4", which labels
        // the case in failure output.
        SCOPED_TRACE(c.locale + " " + args[args.size() - 4]);
        const CliResult r = Report(args, {"LC_ALL=" + c.locale, "LANG=" + c.locale});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(PageSize(pdf), c.size);
    }
}

TEST_F(ReportCliTest, TheSampleListFillsEveryPageButTheLastAndRepeatsItsHeader)
{
    const int samples = 700;
    const fs::path record = WriteRecord(1, samples);
    const fs::path pdf = m_dir / "samples.pdf";
    const fs::path plain = m_dir / "plain.pdf";
    // The report without --with-samples gives the page count of everything except the list; it is
    // the baseline for the bounds below.
    ASSERT_EQ(Report({"report", record.string(), "-o", plain.string(), "--paper", "a4"}).exitCode,
              0);
    const CliResult r =
        Report({"report", record.string(), "-o", pdf.string(), "--paper", "a4", "--with-samples"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Uses the layout's own rows per A4 page, so the expectation follows the layout rather than a
    // fixed number.
    const int perPage = SampleRowsPerPage(ReportPaper::A4);
    const int plainPages = PageCount(plain);
    const int pages = PageCount(pdf);
    // Ceiling division: with, say, 48 rows a page, (700 + 47) / 48 = 15 list pages.
    const int listPages = (samples + perPage - 1) / perPage;
    // The list starts on a page of its own after the parameters; the signature
    // block follows it on the last page, or on one more when that page is full.
    EXPECT_GE(pages, plainPages + listPages - 1);
    EXPECT_LE(pages, plainPages + listPages);

    // A list row begins with its sample number followed by a date and time. The number is captured
    // to check continuity.
    const std::regex row(R"(^\s*(\d+)\s+\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    int seen = 0;
    int listPagesSeen = 0;
    for (int page = 1; page <= pages; ++page) {
        std::istringstream lines(PdfText(pdf, page));
        int rows = 0;
        bool header = false;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, row)) {
                // Numbers must run 1, 2, 3 … across pages. seen counts the rows on earlier pages,
                // and rows counts those already found on this page.
                EXPECT_EQ(std::stoi(m[1]), seen + rows + 1) << "rows in order, none lost";
                ++rows;
            }
            // A page counts as carrying the repeated column header when any of its lines holds
            // "Temp(".
            header = header || line.find("Temp(") != std::string::npos;
        }
        if (rows > 0) {
            ++listPagesSeen;
            EXPECT_TRUE(header) << "page " << page;
            // Only the page holding the final row may be short; every earlier list page must be
            // exactly full.
            if (seen + rows < samples) {
                EXPECT_EQ(rows, perPage) << "page " << page;
            }
        }
        seen += rows;
        // Every page's footer must read "Page k of N", with the same total N on all pages.
        EXPECT_NE(PdfText(pdf, page).find("Page " + std::to_string(page) + " of " +
                                          std::to_string(pages)),
                  std::string::npos);
    }
    EXPECT_EQ(seen, samples);
    EXPECT_EQ(listPagesSeen, listPages);
    // The signature block follows the list, so it must be on the last page.
    EXPECT_NE(PdfText(pdf, pages).find("Reviewed by"), std::string::npos);
}

TEST_F(ReportCliTest, TheChineseReportHasChineseHeadingsInAnEmbeddedFont)
{
    const fs::path record = WriteRecord(7, 30);
    const fs::path pdf = m_dir / "zh.pdf";
    const CliResult r = Report({"--edition", "zh", "report", record.string(), "-o", pdf.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = PdfText(pdf);
    for (const char* heading : {"记录报告", "型号", "序列号", "测试名称", "时区", "曲线图", "统计",
                                "超限情况", "记录参数", "审核人", "签名", "第1页"}) {
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
    }
    // pdffonts lists each font's type, encoding and embedded flag. The regex requires a WenQuanYi
    // font of type CID TrueType, encoding Identity-H, with "yes" in the embedded column, so the
    // CJK glyphs travel inside the PDF.
    const std::string fonts = CommandOutput("pdffonts " + Quoted(pdf) + " 2>/dev/null");
    const std::regex embeddedCjk(R"(WenQuanYi\S*\s+CID TrueType\s+Identity-H\s+yes)");
    EXPECT_TRUE(std::regex_search(fonts, embeddedCjk)) << fonts;
}

TEST_F(ReportCliTest, OddRecordsStillGiveAReadableReport)
{
    struct Case
    {
        std::string what;
        fs::path record;
    };
    // A 200-character base name plus the extension tests how the file-name field wraps.
    const std::string longName = std::string(200, 'r') + ".LQRec";
    // A truncated record: the header announces more samples than the file holds.
    const fs::path truncated = WriteRecord(2, 40, "truncated.LQRec");
    // Cutting 10 samples' worth of bytes leaves 30 samples in a file whose header still says 40.
    fs::resize_file(truncated, fs::file_size(truncated) - 10 * BytesPerSample(2));
    const Case cases[] = {
        {"single sample", WriteRecord(4, 1, "single.LQRec")},
        {"long name", WriteRecord(6, 30, longName)},
        {"truncated", truncated},
        {"name in quotes", WriteRecord(3, 10, "q.LQRec", u"\"a,b\" 温度,湿度 '测试'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The PDF is named after the case, so "name in quotes.pdf" can be read again after the
        // loop.
        const fs::path pdf = m_dir / (c.what + ".pdf");
        const CliResult r = Report({"report", c.record.string(), "-o", pdf.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find("Run Report"), std::string::npos);
        EXPECT_NE(text.find("Reviewed by"), std::string::npos);
    }
    // The test name with quotes, commas and CJK text must reach the PDF verbatim, neither escaped
    // nor split.
    EXPECT_NE(PdfText(m_dir / "name in quotes.pdf").find("\"a,b\" 温度,湿度 '测试'"),
              std::string::npos);
}

TEST_F(ReportCliTest, RefusalsExitNonZeroAndLeaveNoFileBehind)
{
    const fs::path record = WriteRecord(1, 20);
    const fs::path garbage = m_dir / "garbage.LQRec";
    std::ofstream(garbage) << "not a record at all";
    const fs::path existing = m_dir / "existing.pdf";
    // The marker text is checked after the loop to prove that a refused run did not overwrite this
    // file.
    std::ofstream(existing) << "keep me";
    const fs::path pdf = m_dir / "out.pdf";
    // Expected exit codes follow three groups. 1 is a failure on files: an unreadable or missing
    // record, an existing output without --force, or a missing folder. 2 is a bad argument: an
    // output name not ending in .pdf, or an unknown paper. 3 is a date range that selects no
    // samples.
    struct Case
    {
        std::string what;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"unreadable record", {"report", garbage.string(), "-o", pdf.string()}, 1},
        {"missing record", {"report", (m_dir / "none.LQRec").string(), "-o", pdf.string()}, 1},
        {"existing output", {"report", record.string(), "-o", existing.string()}, 1},
        {"output is the record",
         {"report", record.string(), "-o", record.string(), "--force"},
         2}, // not a .pdf name: refused before anything else
        {"no folder", {"report", record.string(), "-o", (m_dir / "no/out.pdf").string()}, 1},
        {"empty range",
         {"report", record.string(), "-o", pdf.string(), "--from", "2001-01-01", "--to",
          "2001-01-02"},
         3},
        {"not a pdf name", {"report", record.string(), "-o", (m_dir / "out.txt").string()}, 2},
        {"bad paper", {"report", record.string(), "-o", pdf.string(), "--paper", "a3"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = Report(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Every refusal must also explain itself on stderr.
        EXPECT_FALSE(r.err.empty());
        // After each refusal the folder must hold only the three files made beforehand: no out.pdf
        // and no temporary.
        ExpectOnly({record, garbage, existing});
    }
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

    // A record named .pdf is still never its own report.
    const fs::path pdfNamedRecord = WriteRecord(1, 20, "record.pdf");
    const CliResult self =
        Report({"report", pdfNamedRecord.string(), "-o", pdfNamedRecord.string(), "--force"});
    EXPECT_EQ(self.exitCode, 1);
    EXPECT_NE(self.err.find("never overwritten"), std::string::npos) << self.err;
    // The file keeps its bytes and pdfinfo finds no page count in it, so it was not replaced by a
    // report.
    EXPECT_GT(fs::file_size(pdfNamedRecord), 0u);
    EXPECT_EQ(PageCount(pdfNamedRecord), -1) << "still the record, not a PDF";
}

TEST_F(ReportCliTest, AnUnwritableFolderFailsCleanly)
{
    const fs::path record = WriteRecord(1, 20);
    const fs::path locked = m_dir / "locked";
    fs::create_directories(locked);
    // The owner may list and enter the folder but may not create files in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // As a user the folder's mode binds: exit code, then the message.
    std::string why;
    // RunUnprivileged returns an empty optional and fills why when it cannot run the lambda as
    // another user. The lambda's string carries the exit code, a newline and then stderr, e.g.
    // "1\nCould not write the report…".
    const auto seen = RunUnprivileged(
        m_dir,
        [&] {
            // A library this user may write, so the trail takes the attempt.
            const CliResult r =
                Report({"report", record.string(), "-o", (locked / "r.pdf").string()},
                       {"QUORVEL_CATALOGUE=" + (m_dir / "library.sqlite").string()});
            return std::to_string(r.exitCode) + "\n" + r.err;
        },
        &why);
    ASSERT_TRUE(seen.has_value()) << why;
    // Comparing the first two characters requires the exit code to be exactly 1, not 10 or 12.
    EXPECT_EQ(seen->substr(0, 2), "1\n") << *seen;
    EXPECT_NE(seen->find("Could not write the report"), std::string::npos) << *seen;
    // No partial or temporary file may be left behind in the locked folder.
    EXPECT_TRUE(fs::is_empty(locked));
}

} // namespace
