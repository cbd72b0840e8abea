// A record that starts after January 2038, when seconds since 1970 no longer
// fit 32 bits: every view of it must still read its own year.
#include "browser/ChartFeed.h"
#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"
#include "tests/chart/RecordingCanvas.h"
#include "tests/common/FileContents.h"
#include "tests/common/RecordFixture.h"
#include "tests/common/TestFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

constexpr std::uint32_t k2040 = 2222164800u; // 2040-06-01 12:00:00 UTC

TestRecord RecordOf2040()
{
    TestRecord r = MakeRecord(1, {Sample(20.5f, 50.0f), Sample(21.0f, 51.0f), Sample(21.5f, 52.0f),
                                  Sample(22.0f, 53.0f)});
    r.Header.Param.StartTime = k2040;
    return r;
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class FarDateTest : public TestFolderFixture
{
protected:
    FarDateTest() : TestFolderFixture("quorvel-2040-") {}
};

TEST_F(FarDateTest, ListChartAndEveryExportShowTheYear2040)
{
    ScopedTimeZone zone("UTC");
    const TestRecord r = RecordOf2040();
    RecordBrowser browser;
    browser.LoadRecord(&r);
    ASSERT_EQ(browser.ShownRecords(), 4);
    EXPECT_EQ(browser.Data().Cell(1, 1), "06-01-40 12:01:00");

    RecordingHost host;
    TrendChart chart;
    chart.SetHost(&host);
    chart.OnSize(1000, 400);
    SetUpChart(chart, browser.Texts(), k2040);
    ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), {true, true}, 10);
    EXPECT_EQ(chart.Model().XValue(3), std::int64_t{k2040} + 180);
    host.canvas.calls.clear();
    chart.RedrawImage();
    // Axis labels are split over two lines at the blank: the date line carries the year.
    EXPECT_TRUE(AnyContains(host.canvas.Texts(), "06-01-40")) << host.canvas.Texts().size();
    EXPECT_FALSE(AnyContains(host.canvas.Texts(), "-03 ")); // 1903, the 32-bit wrap
    chart.OnKey(ChartKey::End);
    EXPECT_EQ(chart.View().Cursor().xText, "06-01-40 12:03:00");

    for (const char* name : {"run.txt", "run.csv"}) {
        const auto path = m_dir / name;
        ASSERT_TRUE(
            ExportLists(path, ExportKindOf(path.string()), browser.Data(), browser.Params()))
            << name;
        // The text export keeps the list's form; the CSV has four-digit years.
        const std::string expected =
            ExportKindOf(name) == ExportKind::Text ? "06-01-40 12:02:00" : "2040-06-01 12:02:00";
        EXPECT_NE(
            Slurp(path).find(ExportKindOf(name) == ExportKind::Text ? Utf16Le(expected) : expected),
            std::string::npos)
            << name;
    }
    // The workbook holds the time as a spreadsheet date: days since 1899-12-30.
    const auto book = m_dir / "run.xlsx";
    ASSERT_TRUE(ExportLists(book, ExportKind::Workbook, browser.Data(), browser.Params()));
    const std::string sheet = ZipMember(book, "xl/worksheets/sheet1.xml");
    std::smatch cell;
    ASSERT_TRUE(std::regex_search(sheet, cell, std::regex("<c r=\"B3\"[^>]*><v>([0-9.]+)</v>")))
        << sheet.substr(0, 2000);
    const double days = std::stod(cell[1].str());
    EXPECT_NEAR(days, 25569.0 + (k2040 + 60) / 86400.0, 1e-6); // the second sample, 12:01:00
}

} // namespace
