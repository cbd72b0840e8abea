/*
 * Drives a CDataView window through a simulated record written to a temporary folder. It covers
 * when the buttons become enabled, how excursion bands appear on the chart, how charts are saved
 * as PNG, SVG and PDF, how the report preview is painted into a PDF that pdftotext reads back, and
 * how the report dialog's own limits affect only the report. Every test sets up the host callbacks
 * and shows the window before loading a record.
 */
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/DataViewStatsPanel.h"
#include "dataview/ReportLimitsDialog.h"
#include "report/ReportPdf.h"
#include "tests/common/FileContents.h"
#include "tests/common/TestFolder.h"
#include "tests/common/UtcQtApplication.h"
#include "tests/dataview/PageRecords.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Registering the environment during static initialisation creates the Qt application before any
// test builds a widget.
[[maybe_unused]] const ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new UtcQtApplicationEnvironment);

class DataViewReportTest : public TestFolderFixture
{
protected:
    DataViewReportTest() : TestFolderFixture("quorvel-dvreport-") {}

    void SetUp() override
    {
        TestFolderFixture::SetUp();
        // Host callbacks point at the test folder and the record just written, and fix the current
        // time at 1387900000 so the results do not depend on the clock.
        view.SetHost({.dataFolder = [this] { return QString::fromStdString(m_dir.string()); },
                      .recordPath = [this] { return QString::fromStdString(recordFile.string()); },
                      .now = [] { return std::int64_t{1387900000}; }});
        view.resize(1200, 720);
        view.show();
        // Waiting for the window to be exposed makes layout and painting happen before any checks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A simulated run whose high temperature limit, 22.0 °C, its samples cross.
    void Load(int model, int count)
    {
        recordFile = m_dir / ("model" + std::to_string(model) + ".LQRec");
        RawRecord image = MakeRecordImage(model, count);
        RecordHeader header = HeaderOf(image);
        // 620 is (620 − 400) / 10 = 22.0 °C, which the simulated samples cross.
        header.Param.AlarmHigh = 620;
        // The header is stored back before the file is written and decoded, so both the file and
        // the loaded record carry the limit.
        StoreHeader(image, header);
        ASSERT_TRUE(WriteRecordFile(model, image, recordFile));
        record = DecodeRecord(image, model);
        view.LoadRecord(record);
    }

    QPushButton* Button(const char* name) const
    {
        // findChild looks widgets up by objectName and returns null if none matches.
        return view.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    CDataView view;
    TestRecord record;
    fs::path recordFile;
};

TEST_F(DataViewReportTest, TheButtonsWaitForARecordAndTheScreenChartShowsTheExcursions)
{
    ASSERT_NE(Button("ReportButton"), nullptr);
    ASSERT_NE(Button("SaveChartButton"), nullptr);
    EXPECT_FALSE(Button("ReportButton")->isEnabled());
    EXPECT_FALSE(Button("SaveChartButton")->isEnabled());
    // Saving is refused until a record is loaded.
    EXPECT_FALSE(view.SaveChartTo(QString::fromStdString((m_dir / "c.png").string())));

    Load(1, 300);
    EXPECT_TRUE(Button("ReportButton")->isEnabled());
    EXPECT_TRUE(Button("SaveChartButton")->isEnabled());
    std::size_t spans = 0;
    for (const ChannelStats& c : view.StatsPanel()->Stats().channels) {
        for (const LimitStats& limit : c.limits) {
            spans += limit.spans.size();
        }
    }
    ASSERT_GT(spans, 0u) << "the simulated run crosses its limits";
    // Each crossing span found by the statistics becomes one band on the screen chart.
    EXPECT_EQ(view.Chart()->Chart().Model().Bands().bands.size(), spans);
}

TEST_F(DataViewReportTest, SaveChartWritesEachFormatWithTitleLegendAndUnits)
{
    Load(1, 300);
    const fs::path png = m_dir / "chart.png";
    const fs::path svg = m_dir / "chart.svg";
    const fs::path pdf = m_dir / "chart.PDF";
    for (const fs::path& path : {png, svg, pdf}) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(view.SaveChartTo(QString::fromStdString(path.string())));
    }
    const QImage image(QString::fromStdString(png.string()));
    // The saved image is 1200 × 760, a size other than the window's 1200 × 720.
    EXPECT_EQ(image.size(), QSize(1200, 760));

    QFile svgFile(QString::fromStdString(svg.string()));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QString svgText = QString::fromUtf8(svgFile.readAll());
    EXPECT_TRUE(svgText.contains(QStringLiteral("<svg")));
    EXPECT_TRUE(svgText.contains(QStringLiteral("A1308"))) << "the title";
    EXPECT_TRUE(svgText.contains(QStringLiteral("Temp(℃)"))) << "legend and axis title";

    // pdftotext must be installed; its error output is discarded and its text output searched.
    const std::string text = CommandOutput("pdftotext '" + pdf.string() + "' - 2>/dev/null");
    EXPECT_NE(text.find("A1308"), std::string::npos);
    EXPECT_NE(text.find("Temp(℃)"), std::string::npos);
    EXPECT_NE(text.find("high limit"), std::string::npos);

    // Another extension, or the record's own file, writes nothing.
    EXPECT_FALSE(view.SaveChartTo(QString::fromStdString((m_dir / "chart.bmp").string())));
    // A rejected extension must leave no file behind.
    EXPECT_FALSE(fs::exists(m_dir / "chart.bmp"));
    const auto before = fs::file_size(recordFile);
    // The record's own path is refused, and its size shows it was not overwritten.
    EXPECT_FALSE(view.SaveChartTo(QString::fromStdString(recordFile.string())));
    EXPECT_EQ(fs::file_size(recordFile), before);
}

TEST_F(DataViewReportTest, ThePreviewPaintsTheRecordAndRangeOnShow)
{
    Load(7, 200);
    view.FillRecords(1387620000 + 60 * 60, -1); // from 11:00 on
    const ReportRequest request = view.MakeReportRequest();
    EXPECT_EQ(request.source.fileName, "model7.LQRec");
    EXPECT_EQ(request.source.sha256, FileSha256(recordFile));
    // The report's statistics cover exactly the records shown in the chosen range.
    EXPECT_EQ(request.session->Stats().samples, view.Browser().ShownRecords());

    // What the preview's paint request does, onto a PDF printer for reading back.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const fs::path pdf = m_dir / "preview.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // Calls the same paint routine as the preview, but onto a PDF printer so the output can be
    // read back.
    const ReportResult painted = PaintReport(printer, request);
    EXPECT_TRUE(painted.painted);
    EXPECT_GE(painted.pages, 1);
    const std::string text =
        CommandOutput("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
    EXPECT_NE(text.find("model7.LQRec"), std::string::npos);
    EXPECT_NE(text.find(request.source.sha256), std::string::npos);
    // The count of samples in range is printed against the 200 loaded.
    EXPECT_NE(
        text.find("(" + std::to_string(request.session->Stats().samples) + " of 200 samples)"),
        std::string::npos);
    EXPECT_NE(text.find("Page 1 of " + std::to_string(painted.pages)), std::string::npos);
}

TEST_F(DataViewReportTest, TheReportDialogsLimitsJudgeTheReportButNotTheScreen)
{
    Load(1, 300);
    ReportLimitsDialog dialog(view.Session().Stats(), &view);
    QLineEdit* tempHigh = dialog.Box(DisplayTemp, LimitKind::High);
    QLineEdit* humiLow = dialog.Box(DisplayHumi, LimitKind::Low);
    ASSERT_NE(tempHigh, nullptr);
    ASSERT_NE(humiLow, nullptr);
    // An empty box shows the record's own limit as its placeholder.
    EXPECT_EQ(tempHigh->placeholderText(), QStringLiteral("22.0")) << "the record's own limit";

    // Empty boxes give an empty list rather than a failure. " 10,5 " is accepted with surrounding
    // spaces and a decimal comma. Any box that does not parse, such as "warm" or "1e999" (which
    // overflows a double), makes the whole result empty.
    struct Case
    {
        QString tempHigh;
        QString humiLow;
        std::optional<std::vector<std::pair<LimitKind, double>>> limits;
    } cases[] = {
        {{}, {}, std::vector<std::pair<LimitKind, double>>{}},
        {QStringLiteral("1000"), QStringLiteral(" 10,5 "),
         std::vector<std::pair<LimitKind, double>>{{LimitKind::Low, 10.5},
                                                   {LimitKind::High, 1000}}},
        {QStringLiteral("warm"), {}, std::nullopt},
        {QStringLiteral("1e999"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempHigh.toStdString());
        tempHigh->setText(c.tempHigh);
        humiLow->setText(c.humiLow);
        const std::optional<std::vector<LimitOverride>> limits = dialog.Limits();
        ASSERT_EQ(limits.has_value(), c.limits.has_value());
        if (!limits) {
            continue;
        }
        std::vector<std::pair<LimitKind, double>> got;
        for (const LimitOverride& l : *limits) {
            got.emplace_back(l.kind, l.value);
        }
        // Sorting fixes the order of the comparison; Low sorts before High, as the expected lists
        // show.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, *c.limits);
    }

    view.FillRecords(1387620000 + 60 * 60, -1);
    // The override builds a separate session over the same range; a limit of 1000 is never
    // crossed, so it counts no events.
    const std::unique_ptr<RecordSession> own =
        view.ReportSessionWith({{DisplayTemp, LimitKind::High, 1000}});
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Stats().samples, view.Session().Stats().samples) << "the range on show";
    // Returns the first High limit of channel 0, or a default LimitStats if there is none.
    auto tempHighOf = [](const RunStats& stats) {
        for (const LimitStats& l : stats.channels.at(0).limits) {
            if (l.kind == LimitKind::High) {
                return l;
            }
        }
        return LimitStats{};
    };
    EXPECT_TRUE(tempHighOf(own->Stats()).given);
    EXPECT_EQ(tempHighOf(own->Stats()).events, 0);
    // The screen's session keeps the record's 22.0 limit and still counts its crossings.
    EXPECT_FALSE(tempHighOf(view.Session().Stats()).given) << "the screen keeps the record's";
    EXPECT_GT(tempHighOf(view.Session().Stats()).events, 0);
}

} // namespace
