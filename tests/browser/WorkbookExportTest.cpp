/*
 * Checks the workbook export by reading parts of the written zip through ZipMember and picking
 * cells out of the sheet XML with regular expressions. CellXml finds a cell by its reference,
 * CellValue reads its stored text, and CellFormat follows the cell's style index through
 * styles.xml to a number format code. The tests cover sheet names, text escaping, exact decimal
 * values, time serials and their formats, and the unwritable-path failure. Standalone tests check
 * SpreadsheetSerial for every second of chosen days, NumberTextFilter's streaming rewrite of
 * numbers, and ExcelTimeFormat's translation of list time formats.
 */
#include "browser/ExcelExport.h"
#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "browser/WorkbookNumbers.h"
#include "tests/common/FileContents.h"
#include "tests/common/RecordFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The <c> element of one cell reference ("B2"), or empty.
std::string CellXml(const std::string& sheet, const std::string& ref)
{
    // The closing quote after ref keeps "B2" from matching "B20". The lazy match stops at the
    // cell's own end, whether it is self-closing or ends at the first "</c>". Because "." in
    // std::regex does not match line breaks, a cell written across lines would not be found.
    const std::regex cell("<c r=\"" + ref + "\"[^>]*?(/>|>.*?</c>)");
    std::smatch m;
    return std::regex_search(sheet, m, cell) ? m.str(0) : std::string();
}

// The stored value text of a cell ("<v>9.3</v>" gives "9.3"), or empty.
std::string CellValue(const std::string& sheet, const std::string& ref)
{
    // Only the first <v> within the cell is read, so an inline string cell without <v> gives
    // empty.
    const std::regex value("<v>([^<]*)</v>");
    std::smatch m;
    const std::string cell = CellXml(sheet, ref);
    return std::regex_search(cell, m, value) ? m.str(1) : std::string();
}

// The number format code a cell's style shows it with, read from styles.xml
// ("General" for a cell without style).
std::string CellFormat(const std::filesystem::path& workbook, const std::string& sheet,
                       const std::string& ref)
{
    std::smatch m;
    const std::string cell = CellXml(sheet, ref);
    // A cell with no s attribute uses style 0 by default, reported here as "General".
    if (!std::regex_search(cell, m, std::regex(" s=\"(\\d+)\""))) {
        return "General";
    }
    const int style = std::stoi(m.str(1));
    const std::string styles = ZipMember(workbook, "xl/styles.xml");
    // The style index counts xf entries inside cellXfs, so that block is cut out first to keep xf
    // entries of other lists from being counted.
    std::regex_search(styles, m, std::regex("<cellXfs[^>]*>(.*?)</cellXfs>"));
    const std::string xfs = m.str(1);
    std::vector<std::string> list;
    const std::regex xf("<xf [^>]*?numFmtId=\"(\\d+)\"");
    for (std::sregex_iterator it(xfs.begin(), xfs.end(), xf); it != std::sregex_iterator(); ++it) {
        list.push_back((*it)[1]);
    }
    // An index past the listed xf entries gives "?" so that a test fails on its format check
    // instead of reading out of range.
    if (static_cast<std::size_t>(style) >= list.size()) {
        return "?";
    }
    const std::regex code("<numFmt numFmtId=\"" + list[static_cast<std::size_t>(style)] +
                          "\" formatCode=\"([^\"]*)\"");
    // Built-in format ids have no numFmt element, so they are reported by id.
    return std::regex_search(styles, m, code) ? m.str(1)
                                              : "builtin " + list[static_cast<std::size_t>(style)];
}

class WorkbookExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("quorvel-xlsx-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(WorkbookExportTest, SheetsHeaderNumbersAndTexts)
{
    ScopedTimeZone zone("UTC");
    // The second sample's 0 % humidity gives no dew point, so E3 must not exist at all. With three
    // samples, the rows end at 4, so A5 is absent too.
    TestRecord r = MakeRecord(1, {Sample(25.0f, 50.0f), Sample(24.5f, 0.0f), Sample(-3.0f, 60.0f)});
    // The XML special characters in the name must come out escaped in the parameter sheet, as
    // checked at the end of this test.
    const char16_t name[] = u"O'Brien <lab> & co";
    std::memcpy(reinterpret_cast<unsigned char*>(&r.Header.Param) + offsetof(TestParam, TestName),
                name, sizeof name);
    RecordBrowser b;
    b.LoadRecord(&r);
    const fs::path path = m_dir / "run.XLSX";
    ASSERT_TRUE(ExportLists(path, ExportKindOf(path.string()), b.Data(), b.Params()));

    const std::string workbook = ZipMember(path, "xl/workbook.xml");
    EXPECT_NE(workbook.find("<sheet name=\"Data Record\" sheetId=\"1\""), std::string::npos)
        << workbook;
    EXPECT_NE(workbook.find("<sheet name=\"Parameters\" sheetId=\"2\""), std::string::npos);

    const std::string data = ZipMember(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(CellXml(data, "C1").find("<t>Temp(℃)</t>"), std::string::npos) << data;
    EXPECT_NE(CellXml(data, "E1").find("<t>DP(℃)</t>"), std::string::npos);
    // Number columns hold numbers, the time column date-time numbers.
    EXPECT_NE(CellXml(data, "A2").find("<v>1</v>"), std::string::npos) << CellXml(data, "A2");
    // No t= attribute means the time cell stores a number, not text.
    EXPECT_EQ(CellXml(data, "B2").find("t=\""), std::string::npos) << CellXml(data, "B2");
    EXPECT_NE(CellXml(data, "C2").find("<v>25</v>"), std::string::npos) << CellXml(data, "C2");
    EXPECT_EQ(CellXml(data, "C2").find("t=\""), std::string::npos);
    EXPECT_NE(CellXml(data, "E2").find("<v>13.9</v>"), std::string::npos) << CellXml(data, "E2");
    EXPECT_NE(CellXml(data, "C4").find("<v>-3</v>"), std::string::npos);
    EXPECT_EQ(CellXml(data, "E3"), ""); // no dew point at 0 %RH
    EXPECT_EQ(CellXml(data, "A5"), "");

    const std::string params = ZipMember(path, "xl/worksheets/sheet2.xml");
    EXPECT_NE(CellXml(params, "A1").find("<t>Record Parameters</t>"), std::string::npos) << params;
    EXPECT_NE(params.find("<t>O'Brien &lt;lab&gt; &amp; co</t>"), std::string::npos);
}

TEST_F(WorkbookExportTest, ChineseSheetNamesAndAnUnwritablePath)
{
    ScopedEdition chinese(Edition::Chinese);
    const TestRecord r = MakeRecord(6, {Sample(0, 0, 0, 0, 55.5f)});
    RecordBrowser b;
    b.LoadRecord(&r);
    const fs::path path = m_dir / "噪声.xls";
    ASSERT_TRUE(ExportLists(path, ExportKind::Workbook, b.Data(), b.Params()));
    const std::string workbook = ZipMember(path, "xl/workbook.xml");
    EXPECT_NE(workbook.find("name=\"数据记录\""), std::string::npos) << workbook;
    EXPECT_NE(workbook.find("name=\"参数表\""), std::string::npos);

    EXPECT_FALSE(
        ExportLists(m_dir / "no" / "such.xlsx", ExportKind::Workbook, b.Data(), b.Params()));
}

// A spreadsheet computes with what is stored: the shown decimals exactly,
// times as date-time serials in the list's format, parameter numbers as
// numbers.
TEST_F(WorkbookExportTest, CellsHoldTheShownValuesAndRealTimes)
{
    ScopedTimeZone zone("Asia/Shanghai");
    // 9.3 and 64.9 cannot be stored exactly as floats, yet the cells must hold the decimals the
    // list shows, not a longer binary expansion.
    const TestRecord r = MakeRecord(1, {Sample(9.3f, 64.9f), Sample(-0.1f, 100.0f)});
    RecordBrowser b;
    b.LoadRecord(&r);
    const fs::path path = m_dir / "values.xlsx";
    ASSERT_TRUE(ExportLists(path, ExportKind::Workbook, b.Data(), b.Params()));
    const std::string data = ZipMember(path, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(CellValue(data, "C2"), "9.3");
    EXPECT_EQ(CellValue(data, "D2"), "64.9");
    EXPECT_EQ(CellValue(data, "C3"), "-0.1");
    EXPECT_EQ(CellValue(data, "D3"), "100");
    EXPECT_EQ(CellFormat(path, data, "C2"), "0.0");

    // 2013-12-21 18:00 in Shanghai: 41629 days after 1899-12-30, and 3/4
    // (and the half millisecond that keeps a cutting reader on the second).
    EXPECT_NEAR(std::stod(CellValue(data, "B2")), 41629.75, 1e-8) << CellXml(data, "B2");
    EXPECT_NEAR(std::stod(CellValue(data, "B3")), 41629.75 + 1.0 / 1440, 1e-8);
    EXPECT_EQ(CellFormat(path, data, "B2"), "mm-dd-yy hh:mm:ss");

    const std::string params = ZipMember(path, "xl/worksheets/sheet2.xml");
    // Address 1 is the first parameter row; "1 min" stays text.
    EXPECT_EQ(CellValue(params, "B2"), "1") << params;
    EXPECT_EQ(CellXml(params, "B2").find("t=\""), std::string::npos);
    EXPECT_NE(params.find("<t>1 min</t>"), std::string::npos) << params;

    // The Chinese edition's list shows year first, and the workbook format follows it.
    ScopedEdition chinese(Edition::Chinese);
    ASSERT_TRUE(ExportLists(path, ExportKind::Workbook, b.Data(), b.Params()));
    const std::string zh = ZipMember(path, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(CellFormat(path, zh, "B2"), "yy-mm-dd hh:mm:ss");
}

// The second a spreadsheet shows for a date-time serial: one kind of reader
// cuts the time of day to whole seconds, the other rounds it.
struct ShownTime
{
    std::int64_t day;
    std::int64_t cut;
    std::int64_t rounded;
};
// 25569 is the serial of 1970-01-01. A serial of 25569.5 gives day 0 and 43200 s both cut and
// rounded.
ShownTime ShownBySpreadsheets(double serial)
{
    const double day = std::floor(serial);
    const double seconds = (serial - day) * 86400.0;
    return {static_cast<std::int64_t>(day) - 25569, static_cast<std::int64_t>(std::floor(seconds)),
            std::llround(seconds)};
}

// Every second shows as itself in both kinds of reader, in 1970 (an
// instrument whose clock was never set) as in 2106, and never more than a
// millisecond off the exact value.
TEST(WorkbookTimeTest, EverySecondReadsBackAsItselfInEitherKindOfReader)
{
    std::vector<std::int64_t> times;
    // Whole days are taken at both ends of the range: days 24855 and 49709 end just under 2^31 and
    // 2^32 seconds (24855 × 86400 = 2147472000). Every seventh day up to 49710 adds its last
    // second and an early one.
    for (const std::int64_t day : {0LL, 1LL, 20802LL, 24855LL, 49709LL}) {
        for (std::int64_t s = 0; s < 86400; ++s) {
            times.push_back(day * 86400 + s);
        }
    }
    for (std::int64_t day = 0; day <= 49710; day += 7) {
        times.push_back(day * 86400 + 86399);
        times.push_back(day * 86400 + 5);
    }
    int wrong = 0;
    for (const std::int64_t t : times) {
        const double serial = SpreadsheetSerial(t);
        const ShownTime shown = ShownBySpreadsheets(serial);
        // Both kinds of reader must show the exact day and second of the day, and the serial must
        // lie within a millisecond of the exact value.
        const ShownTime expected{t / 86400, t % 86400, t % 86400};
        const bool right = shown.day == expected.day && shown.cut == expected.cut &&
                           shown.rounded == expected.rounded &&
                           std::abs(serial - (t / 86400.0 + 25569.0)) * 86400.0 < 0.001;
        // Only the first five failures are reported, so a systematic error does not flood the
        // output.
        if (!right && ++wrong <= 5) {
            ADD_FAILURE() << t << " s reads as day " << shown.day << ", " << shown.cut << " s cut, "
                          << shown.rounded << " s rounded";
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A record of an instrument whose clock was never set: the workbook's cells
// show the list's seconds.
TEST_F(WorkbookExportTest, TimesOf1970ShowTheListsSecond)
{
    ScopedTimeZone zone("UTC");
    TestRecord r = MakeRecord(3, {Sample(1.0f), Sample(2.0f), Sample(3.0f)});
    // Seconds as the unit and an interval of 7 put the samples at 5, 12 and 19 seconds after
    // midnight of 1970-01-01.
    r.Header.Param.StartTime = 5;
    r.Header.Param.IntervalUnit = 0; // seconds
    r.Header.Param.Interval = 7;
    RecordBrowser b;
    b.LoadRecord(&r);
    const fs::path path = m_dir / "1970.xlsx";
    ASSERT_TRUE(ExportLists(path, ExportKind::Workbook, b.Data(), b.Params()));
    const std::string data = ZipMember(path, "xl/worksheets/sheet1.xml");
    for (int row = 0; row < 3; ++row) {
        const std::string ref = "B" + std::to_string(row + 2);
        const ShownTime shown = ShownBySpreadsheets(std::stod(CellValue(data, ref)));
        EXPECT_EQ(shown.day, 0) << ref;
        EXPECT_EQ(shown.cut, 5 + 7 * row) << ref << " " << b.Data().Cell(row, 1);
        EXPECT_EQ(shown.rounded, 5 + 7 * row) << ref;
    }
    EXPECT_EQ(b.Data().Cell(0, 1), "01-01-70 00:00:05");
}

TEST(WorkbookNumbersTest, ValuesGetTheirShortestTextWhereverThePiecesBreak)
{
    // The filter rewrites each <v> number to its shortest text and writes the exponent in lower
    // case ("1E-07" to "1e-07"). It leaves "abc" as it is, and also a "<v>" that appears inside
    // inline string text.
    const std::string xml = "<c r=\"A1\"><v>9.300000000000001</v></c><c><v>64.90000000000001</v>"
                            "</c><c><v>1E-07</v></c><c><v>abc</v></c><c t=\"inlineStr\"><is><t>"
                            "<v>x</t></is></c>";
    const std::string expected = "<c r=\"A1\"><v>9.3</v></c><c><v>64.9</v></c><c><v>1e-07</v>"
                                 "</c><c><v>abc</v></c><c t=\"inlineStr\"><is><t><v>x</t></is></c>";
    // Feeding pieces of 1, 2, 5 and the whole length checks that a tag or number split across
    // pieces gives the same output. Finish returns whatever text the filter still holds.
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{5}, xml.size()}) {
        NumberTextFilter filter;
        std::string out;
        for (std::size_t i = 0; i < xml.size(); i += size) {
            out += filter.Feed(std::string_view(xml).substr(i, size));
        }
        out += filter.Finish();
        EXPECT_EQ(out, expected) << "pieces of " << size;
    }
}

TEST(WorkbookNumbersTest, TimeFormatsBecomeSpreadsheetFormats)
{
    // Each % field maps to its spreadsheet code (%Y to yyyy, %M to mm, %S to ss). Literal
    // characters such as 年, and the % that %% stands for, are put in double quotes.
    const struct
    {
        const char* list;
        const char* excel;
    } cases[] = {{"%m-%d-%y %H:%M:%S", "mm-dd-yy hh:mm:ss"},
                 {"%Y/%m/%d %H:%M", "yyyy/mm/dd hh:mm"},
                 {"%Y年%m月%d日", "yyyy\"年\"mm\"月\"dd\"日\""},
                 {"%d%%", "dd\"%\""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExcelTimeFormat(c.list), c.excel) << c.list;
    }
}

} // namespace
