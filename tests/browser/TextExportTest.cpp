/*
 * Checks the text and CSV exports and how an export kind is picked from a file name. The text
 * export is UTF-16LE with an FF FE mark and CRLF line ends: first one "name,content" line per
 * parameter, then quoted column titles, then unquoted cells, with cells and titles cut to a
 * maximum length. The CSV is UTF-8 with a BOM, adds a time-zone line before the titles, writes
 * four-digit years, and quotes only the fields that need it. FixedList gives exact cell texts for
 * tests that do not go through a record.
 */
#include "browser/TextExport.h"

#include "browser/CsvExport.h"
#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "model/ParamRows.h"
#include "model/TextFormat.h"
#include "tests/common/FileContents.h"
#include "tests/common/RecordFixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Each test works in a per-process folder under the system temp directory, and the whole folder is
// removed afterwards.
class ExportFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("quorvel-browser-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// A list whose cells the test spells out.
class FixedList : public ListSource
{
public:
    FixedList(std::vector<std::string> titles, std::vector<std::vector<std::string>> rows)
        : m_titles(std::move(titles)), m_rows(std::move(rows))
    {
    }
    // No index is checked: callers stay within the titles and rows given, and every row needs as
    // many cells as there are titles.
    int ColumnCount() const override { return static_cast<int>(m_titles.size()); }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    std::string Title(int c) const override { return m_titles[static_cast<std::size_t>(c)]; }
    std::string Cell(int r, int c) const override
    {
        return m_rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }

private:
    std::vector<std::string> m_titles;
    std::vector<std::vector<std::string>> m_rows;
};

TEST_F(ExportFileTest, TextExportOfATemperatureRecordByteForByte)
{
    ScopedTimeZone zone("UTC");
    TestRecord r = MakeRecord(3, {Sample(23.5f), Sample(-0.3f)});
    const char16_t name[] = u"Cold, room";
    // Copies the UTF-16 name, with its terminating zero (22 bytes for these 10 characters), into
    // the TestName field at its offset in the parameter block.
    std::memcpy(reinterpret_cast<unsigned char*>(&r.Header.Param) + offsetof(TestParam, TestName),
                name, sizeof name);
    RecordBrowser b;
    b.LoadRecord(&r);
    const fs::path path = m_dir / "out.txt";
    // The export must replace this content, which the exact comparison below proves.
    std::ofstream(path) << "an older export that must disappear";
    ASSERT_TRUE(ExportLists(path, ExportKindOf(path.string()), b.Data(), b.Params()));

    std::string expected = "\xFF\xFE";
    // The expected parameter lines come from the same formatting functions the export uses, so
    // this test pins only the layout, the encoding and the data rows.
    for (const ParamListLine& line : ParamListLines(FormatParams(&r.Header.Param, 3), 3)) {
        expected += Utf16Le(line.name + "," + line.content + "\r\n");
    }
    expected += Utf16Le("\"Record\",\"Time\",\"Temp(℃)\"\r\n"
                        "1,12-21-13 10:00:00,23.5\r\n"
                        "2,12-21-13 10:01:00,-0.3\r\n");
    const std::string written = Slurp(path);
    EXPECT_EQ(written, expected);
    // The comma of the test name is written as it stands.
    EXPECT_NE(written.find(Utf16Le("Test Name,Cold, room\r\n")), std::string::npos);
}

TEST_F(ExportFileTest, TextExportCutsCellsAndTitlesAndWritesAnEmptyList)
{
    // A 130-character title comes out as 127 characters. The 48 'c' plus two CJK characters come
    // out as 49 characters (48 'c' and one CJK character), and 60 'a' as 49. So cells are cut to
    // 49 characters, counted as characters and not bytes.
    const std::string longTitle(130, 'T');
    const std::string longCell = std::string(48, 'c') + "温度";
    // A parameter list with titles but no rows adds nothing, so the file starts directly with the
    // data titles.
    const FixedList params({"a", "b"}, {});
    // Rows that are ASCII only up to some cell, or too long, take the slow way.
    const FixedList data(
        {longTitle, "x"},
        {{longCell, "1"}, {"ok", "温度"}, {std::string(60, 'a'), "2"}, {"plain", "3"}});
    const fs::path path = m_dir / "cut.txt";
    ASSERT_TRUE(ExportText(path, params, data));
    EXPECT_EQ(Slurp(path), "\xFF\xFE" + Utf16Le("\"" + std::string(127, 'T') + "\",\"x\"\r\n" +
                                                std::string(48, 'c') + "温,1\r\nok,温度\r\n" +
                                                std::string(49, 'a') + ",2\r\nplain,3\r\n"));

    const FixedList empty({"Record", "Time"}, {});
    ASSERT_TRUE(ExportText(path, params, empty));
    EXPECT_EQ(Slurp(path), "\xFF\xFE" + Utf16Le("\"Record\",\"Time\"\r\n"));

    // A folder that does not exist makes the export return false and not throw.
    EXPECT_FALSE(ExportText(m_dir / "missing-folder" / "x.txt", params, data));
}

// A list far larger than one block of the file, its rows of every length
// and a few not ASCII, comes out whole and in order.
TEST_F(ExportFileTest, TextExportOfAListLargerThanItsBlocks)
{
    std::vector<std::vector<std::string>> rows;
    std::string expected = "\"n\",\"text\"\r\n";
    for (int r = 0; r < 20000; ++r) {
        // Every 997th row is a number followed by a non-ASCII ℃. The others are from 0 to 52
        // copies of one letter, so rows above 49 characters test the cut across many blocks.
        const std::string text = r % 997 == 0 ? std::to_string(r) + "℃"
                                              : std::string(static_cast<std::size_t>(r % 53),
                                                            static_cast<char>('a' + r % 26));
        rows.push_back({std::to_string(r), text});
        expected += std::to_string(r) + "," + text.substr(0, 49) + "\r\n";
    }
    const FixedList params({"a", "b"}, {});
    const FixedList data({"n", "text"}, std::move(rows));
    const fs::path path = m_dir / "large.txt";
    ASSERT_TRUE(ExportText(path, params, data));
    const std::string written = Slurp(path);
    const std::string want = "\xFF\xFE" + Utf16Le(expected);
    // Finds the first differing byte so that a failure shows where the output goes wrong, not only
    // that it does.
    const auto differ = std::mismatch(written.begin(), written.end(), want.begin(), want.end());
    EXPECT_TRUE(written == want) << "first difference at byte " << (differ.first - written.begin())
                                 << " of " << written.size() << " (" << want.size() << " wanted)";
}

TEST_F(ExportFileTest, CsvQuotesWhereNeeded)
{
    // A content with quotes and a comma is quoted and its quotes are doubled. Plain cells, and ℃
    // in raw UTF-8, stay unquoted, and the parameter list's own titles are not written.
    const FixedList params({"Record Parameters", "Content"}, {{"Test Name", "Say \"hi\", twice"}});
    const FixedList data({"Record", "Temp(℃)"}, {{"1", "23.5"}});
    const fs::path path = m_dir / "out.csv";
    ASSERT_TRUE(ExportCsv(path, params, data));
    EXPECT_EQ(Slurp(path),
              "\xEF\xBB\xBFTest Name,\"Say \"\"hi\"\", twice\"\r\nRecord,Temp(℃)\r\n1,23.5\r\n");
}

// The CSV header names the zone of its times; the text export keeps its
// exact layout without one.
TEST_F(ExportFileTest, CsvSaysWhichTimeZoneTheTimesAreIn)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const TestRecord r = MakeRecord(1, {Sample(20.0f, 50.0f)});
    RecordBrowser b;
    b.LoadRecord(&r);
    const fs::path csv = m_dir / "zone.csv";
    ASSERT_TRUE(ExportLists(csv, ExportKind::Csv, b.Data(), b.Params()));
    // Shanghai is UTC+08:00, so the 10:00 UTC sample appears as 18:00. The zone line sits between
    // the parameters and the data titles.
    EXPECT_NE(Slurp(csv).find("\r\nTime Zone,\"Asia/Shanghai, UTC+08:00\"\r\nRecord,Time,"),
              std::string::npos)
        << Slurp(csv);
    // Its times, of the rows and of the parameters, have four-digit years in
    // both editions; the list keeps its own form.
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        ScopedEdition scoped(edition);
        // Reloading under each edition rebuilds the list's texts for that edition before each
        // export.
        b.LoadRecord(&r);
        ASSERT_TRUE(ExportLists(csv, ExportKind::Csv, b.Data(), b.Params()));
        const std::string written = Slurp(csv);
        EXPECT_NE(written.find("\r\n1,2013-12-21 18:00:00,20.0,50.0,"), std::string::npos)
            << written;
        // A parameter time of zero seconds shows as 1970-01-01 08:00:00 in this zone.
        EXPECT_NE(written.find(",1970-01-01 08:00:00\r\n"), std::string::npos) << written;
        EXPECT_NE(written.find(",2013-12-21 18:00:00\r\n"), std::string::npos) << written;
    }
    // The list itself keeps its two-digit-year form. Only the CSV turns times into four-digit
    // years.
    EXPECT_EQ(b.Data().Cell(0, 1), "12-21-13 18:00:00");
    const fs::path text = m_dir / "zone.txt";
    ASSERT_TRUE(ExportLists(text, ExportKind::Text, b.Data(), b.Params()));
    EXPECT_EQ(Slurp(text).find(Utf16Le("Time Zone")), std::string::npos);
}

TEST(ExportKindTest, ChosenByTheNamesEnding)
{
    // Endings are matched without regard to case and after trimming surrounding spaces, and .xls
    // counts as a workbook. An unknown ending such as .dat gives Text, as does a dot in a folder
    // name ("/d.x/run"). No dot at all, a name that is only an ending, or an empty name gives
    // None.
    const std::vector<std::pair<std::string, ExportKind>> cases{
        {"/d/run.xlsx", ExportKind::Workbook},
        {"/d/RUN.XLS", ExportKind::Workbook},
        {"  /d/run.Xlsx  ", ExportKind::Workbook},
        {"/d/run.txt", ExportKind::Text},
        {"/d/run.dat", ExportKind::Text},
        {"/d/run.CSV", ExportKind::Csv},
        {"/d.x/run", ExportKind::Text},
        {"/d/run", ExportKind::None},
        {".xlsx", ExportKind::None},
        {"", ExportKind::None}};
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(ExportKindOf(name), kind) << name;
    }
    // The default path is the given folder plus the record's file name with only its last ending
    // replaced: "run.1.LQRec" becomes "run.1.xlsx".
    EXPECT_EQ(DefaultExportPath("/home/u/DAT", "/x/y/run.1.LQRec"), "/home/u/DAT/run.1.xlsx");
}

} // namespace
