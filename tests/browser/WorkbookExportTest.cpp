#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "tests/browser/RecordFixture.h"
#include "tests/common/FileContents.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <regex>

namespace fs = std::filesystem;

namespace {

// The <c> element of one cell reference ("B2"), or empty.
std::string CellXml(const std::string& sheet, const std::string& ref)
{
    const std::regex cell("<c r=\"" + ref + "\"[^>]*?(/>|>.*?</c>)");
    std::smatch m;
    return std::regex_search(sheet, m, cell) ? m.str(0) : std::string();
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
    TestRecord r = MakeRecord(1, {Sample(25.0f, 50.0f), Sample(24.5f, 0.0f), Sample(-3.0f, 60.0f)});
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
    // Number columns hold numbers, the time column text.
    EXPECT_NE(CellXml(data, "A2").find("<v>1</v>"), std::string::npos) << CellXml(data, "A2");
    EXPECT_NE(CellXml(data, "B2").find("<t>12-21-13 10:00:00</t>"), std::string::npos);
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

} // namespace
