/*
 * Drives the study view through its public accessors. Each test writes three overlapping
 * temperature records into the fixture's folder and opens them together. It then checks the
 * resulting study, its logger and summary tables, its stored positions, its limits and refusals,
 * and its chart's zoom, pan and readout. Positions go through a PositionStore backed by an
 * in-memory map, so a label written by one view can be read back by a later view in the same test.
 */
#include "study/widgets/StudyView.h"

#include "study/widgets/StudyChartWidget.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/common/TestFolder.h"
#include "tests/common/UtcQtApplication.h"
#include "tests/study/StudyRecords.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMap>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kT0 = 1387620000; // 2013-12-21 10:00:00 UTC

// Registered during static initialisation so gtest sets this environment up once, before the first
// test in the binary runs.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new UtcQtApplicationEnvironment);

class StudyViewTest : public TestFolderFixture
{
protected:
    // The string is handed to TestFolderFixture; `m_dir`, used below, comes from that base.
    StudyViewTest() : TestFolderFixture("quorvel-study-view-") {}

    // Three loggers a minute apart, the middle one warmest; the positions
    // live in `m_positions` as the library would keep them.
    QStringList ThreeFiles()
    {
        QStringList paths;
        // Index 1 gets +3 and index 2 gets -2, which matches the hot logger 1 and cold logger 2
        // that the first test expects.
        const double offsets[] = {0, 3, -2};
        for (int i = 0; i < 3; ++i) {
            const fs::path p = m_dir / ("logger" + std::to_string(i) + ".LQRec");
            // Start times are kT0, kT0 + 20 and kT0 + 40, so the three records share most of their
            // span, unlike the record 86400 later that LimitsChannelAndRefusals gets refused.
            WriteTemperatureRecord(p, kT0 + static_cast<std::uint32_t>(i) * 20, 60,
                                   ChamberRun(200, offsets[i], static_cast<unsigned>(i)));
            paths << QString::fromStdString(p.string());
        }
        return paths;
    }

    // The reader looks a path up in `m_positions` and gets an empty QString when the path is
    // absent. The writer stores the label, ignores the error pointer and always reports success.
    // Both lambdas capture `this`, so the store must not outlive the fixture.
    PositionStore Store()
    {
        return {[this](const QString& path) { return m_positions.value(path); },
                [this](const QString& path, const QString& label, QString*) {
                    m_positions[path] = label;
                    return true;
                }};
    }

    QMap<QString, QString> m_positions;
    // Held for the fixture's lifetime; the literal "Mean" header and "lowest " readout checks rely
    // on the English texts.
    ScopedEdition m_english{Edition::English};
};

TEST_F(StudyViewTest, ShowsTheStudyAndMarksHotAndColdSpots)
{
    StudyView view(Store());
    // Open reports failure through its return value and ErrorText; the text is streamed so a
    // failed assertion says why.
    ASSERT_TRUE(view.Open(ThreeFiles())) << view.ErrorText().toStdString();
    const Study* s = view.CurrentStudy();
    ASSERT_NE(s, nullptr);
    // Logger indices follow the order of the opened paths, so 1 is the +3 record and 2 is the -2
    // one.
    EXPECT_EQ(s->summary.hot->logger, 1);
    EXPECT_EQ(s->summary.cold->logger, 2);
    QTableWidget* table = view.LoggerTable();
    ASSERT_EQ(table->rowCount(), 3);
    // Column 1 is the position; with nothing stored it falls back to the file name. Before any
    // sort, rows follow the opened order.
    EXPECT_EQ(table->item(1, 1)->text(), "logger1.LQRec");
    // The hot logger's row is coloured differently from row 0 in column 2.
    EXPECT_NE(table->item(1, 2)->background(), table->item(0, 2)->background());
    EXPECT_EQ(view.SummaryTable()->rowCount(), 8);

    // Sorting by the mean puts the warmest last, whatever the text.
    const int mean = 8; // colour, position, file, model, serial, count, min, max, mean
    // Asserted first so that a column reorder fails here instead of silently sorting the wrong
    // column.
    ASSERT_EQ(table->horizontalHeaderItem(mean)->text(), "Mean");
    table->sortItems(mean, Qt::AscendingOrder);
    // Ascending by mean sends logger1 (+3) to the last row and logger2 (-2) to row 0.
    EXPECT_EQ(table->item(2, 1)->text(), "logger1.LQRec");
    EXPECT_EQ(table->item(0, 1)->text(), "logger2.LQRec");
}

TEST_F(StudyViewTest, PositionsAreKeptAndComeBack)
{
    const QStringList files = ThreeFiles();
    {
        StudyView view(Store());
        ASSERT_TRUE(view.Open(files));
        view.LoggerTable()->sortItems(2, Qt::DescendingOrder); // the edit follows the logger
        // The row is looked up after the sort, so the edit lands on logger0 wherever the sort
        // moved it.
        const int row =
            view.LoggerTable()->findItems("logger0.LQRec", Qt::MatchExactly).front()->row();
        // Quotes and a comma in the label make the clipboard check below exercise CSV-style
        // quoting.
        view.LoggerTable()->item(row, 1)->setText("Tür \"Nord\", oben");
        // Lets any queued handling of the item change run before the study is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(view.CurrentStudy()->loggers[0].label, "Tür \"Nord\", oben");
        view.CopyTables();
        // The copied text must start a line after CRLF with the label in quotes, its inner quotes
        // doubled, followed by a comma.
        EXPECT_TRUE(
            QGuiApplication::clipboard()->text().contains("\r\n\"Tür \"\"Nord\"\", oben\","))
            << QGuiApplication::clipboard()->text().toStdString();
    }
    // Checked after the first view is gone: the label reached `m_positions` under logger0's path
    // through the store's writer.
    EXPECT_EQ(m_positions.value(files[0]), "Tür \"Nord\", oben");
    StudyView reopened(Store());
    ASSERT_TRUE(reopened.Open(files));
    // A fresh view reads the label back through the store; logger1, never edited, still falls back
    // to its file name.
    EXPECT_EQ(reopened.CurrentStudy()->loggers[0].label, "Tür \"Nord\", oben");
    EXPECT_EQ(reopened.CurrentStudy()->loggers[1].label, "logger1.LQRec");
}

TEST_F(StudyViewTest, LimitsChannelAndRefusals)
{
    StudyView view(Store());
    ASSERT_TRUE(view.Open(ThreeFiles()));
    // "x" does not parse as a number, so the high limit stays unset while the low limit becomes 4.
    view.SetLimits("4", "x");
    ASSERT_NE(view.CurrentStudy(), nullptr);
    EXPECT_EQ(view.CurrentStudy()->low, 4.0);
    EXPECT_FALSE(view.CurrentStudy()->high);
    EXPECT_EQ(view.CurrentStudy()->summary.pass, false);

    const fs::path late = m_dir / "late.LQRec";
    // This record starts 86400 after kT0 with only 10 samples, so it shares no period with logger0
    // and Open must refuse the pair with that message.
    WriteTemperatureRecord(late, kT0 + 86400, 60, ChamberRun(10, 0, 9));
    StudyView apart(Store());
    EXPECT_FALSE(apart.Open({QString::fromStdString((m_dir / "logger0.LQRec").string()),
                             QString::fromStdString(late.string())}));
    EXPECT_TRUE(apart.ErrorText().contains("do not overlap")) << apart.ErrorText().toStdString();
    // A path that does not exist is refused as well.
    EXPECT_FALSE(apart.Open({QString::fromStdString((m_dir / "none.LQRec").string())}));
}

TEST_F(StudyViewTest, ChartZoomsPansAndReadsOut)
{
    StudyView view(Store());
    ASSERT_TRUE(view.Open(ThreeFiles()));
    // Sized and shown so the chart has a real width for the pixel positions used below.
    view.resize(1000, 700);
    view.show();
    StudyChartWidget* chart = view.Chart();
    // No window before any zoom: the chart shows the whole span.
    EXPECT_FALSE(chart->Window());
    const double middle = chart->width() / 2.0;
    // A factor of 0.5 about the centre should halve the visible span. For example, a span of 1000
    // becomes about 500, within the tolerance of 1 checked below.
    chart->ZoomAt(middle, 0.5);
    ASSERT_TRUE(chart->Window());
    const auto [x0, x1] = *chart->Window();
    // The full clock-aligned range, which the zoomed window must stay inside.
    const auto [first, last] = AxisSpan(*view.CurrentStudy(), StudyAlign::Clock);
    EXPECT_NEAR(x1 - x0, (last - first) / 2, 1);
    EXPECT_GE(x0, first);
    EXPECT_LE(x1, last);

    // A drag to the right shows earlier times, never before the period.
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(static_cast<int>(middle), 100));
    // The 2000-pixel move goes far past the chart's width, so the pan is clamped and the window
    // starts exactly at the first time.
    QTest::mouseMove(chart, QPoint(static_cast<int>(middle) + 2000, 100));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(static_cast<int>(middle) + 2000, 100));
    EXPECT_DOUBLE_EQ(chart->Window()->first, first);

    const QStringList lines = chart->ReadoutAt(middle);
    ASSERT_EQ(lines.size(), 4); // the time and one line per logger
    // Index 0 is the time and the loggers follow in opened order, so index 2 is logger1.
    EXPECT_TRUE(lines[2].startsWith("logger1.LQRec: ")) << lines[2].toStdString();
    // With the envelope box checked, the per-logger lines give way to a single line after the
    // time.
    view.EnvelopeBox()->setChecked(true);
    ASSERT_EQ(chart->ReadoutAt(middle).size(), 2);
    EXPECT_TRUE(chart->ReadoutAt(middle)[1].startsWith("lowest "))
        << chart->ReadoutAt(middle)[1].toStdString();
    // The readout at x 0 is empty.
    EXPECT_TRUE(chart->ReadoutAt(0).isEmpty());

    // A double click drops the zoom and returns to the whole span.
    QTest::mouseDClick(chart, Qt::LeftButton, {}, QPoint(static_cast<int>(middle), 100));
    EXPECT_FALSE(chart->Window());
}

} // namespace
