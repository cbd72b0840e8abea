/*
 * Drives the data view page as a user would and checks what it shows. Generated records of each
 * model are written to a per-process temporary folder, decoded and loaded into a CDataView, whose
 * controls are then clicked, typed into or read back. The fixture hands the view a host of lambdas
 * over its own fields, so a test can move the clock (now), see the arrangement the page stores
 * (trendPos) and name the shown record file and the data folder. The checks cover browse ranges,
 * channel boxes, layouts, chart–list selection, zoom lists, exports and the clipboard; exports and
 * statistics are also compared with the command-line tool run under TZ=UTC. A global test
 * environment supplies the QApplication for every test in the program.
 */
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/DataViewLayout.h"
#include "dataview/DataViewStatsPanel.h"
#include "model/TextFormat.h"
#include "qtcommon/NativePath.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/ClippedTexts.h"
#include "tests/common/FileContents.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/common/UtcQtApplication.h"
#include "tests/dataview/PageRecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

// gtest takes ownership of the environment and runs its SetUp before any test. The constant exists
// only to make the registration happen during static initialisation.
[[maybe_unused]] const ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new UtcQtApplicationEnvironment);

constexpr std::int64_t kStart = 1387620000; // 2013-12-21 10:00:00 UTC

class DataViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps concurrent runs from sharing a folder. TearDown deletes
        // the folder together with everything exported into it.
        m_dir = fs::temp_directory_path() / ("quorvel-dataview-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // Each callback captures this, so the fixture's fields act as the page's stored settings.
        // A test that changes now or trendPos changes what the view reads on its next call.
        // Callbacks not named here stay default-constructed.
        view.SetHost({.trendPos = [this] { return trendPos; },
                      .setTrendPos = [this](int pos) { trendPos = pos; },
                      .dataFolder = [this] { return QString::fromStdString(m_dir.string()); },
                      .recordPath = [this] { return QString::fromStdString(recordFile.string()); },
                      .now = [this] { return now; }});
        view.resize(1200, 720);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Loads a record of the model with `count` samples `interval` minutes apart.
    void Load(int model, int count, int intervalMinutes = 1)
    {
        // recordPath returns this path, so the page can tell which file is shown and where it
        // lives.
        recordFile = m_dir / ("model" + std::to_string(model) + ".LQRec");
        // Records stay on the heap for the fixture's whole life, so loading another never moves or
        // frees one loaded earlier.
        records.push_back(std::make_unique<TestRecord>());
        ASSERT_TRUE(WriteAndDecode(model, count, recordFile, *records.back(), intervalMinutes));
        view.LoadRecord(*records.back());
    }

    // Controls are looked up by object name, the decimal form of their id. W picks the widget type
    // findChild searches for.
    template <typename W> W* Control(int id) const
    {
        return view.findChild<W*>(QString::number(id));
    }
    QString Cell(int row, int column) const
    {
        const QAbstractItemModel* model = view.DataList()->model();
        // data() with its default DisplayRole gives the text the list shows.
        return model->data(model->index(row, column)).toString();
    }
    QString Title(int column) const
    {
        return view.DataList()->model()->headerData(column, Qt::Horizontal).toString();
    }
    // Counts the visible boxes among all kChannelBoxes, including those a model leaves hidden.
    int VisibleBoxes() const
    {
        int n = 0;
        for (int k = 0; k < CDataView::kChannelBoxes; ++k) {
            n += view.ChannelBox(k)->isVisible() ? 1 : 0;
        }
        return n;
    }
    // Clicks only when the state differs, since a click toggles. click rather than setChecked
    // sends the clicked signal a user's click would. The list is set before the trend, so turning
    // both off passes through the list-off state first.
    void ShowListAndTrend(bool list, bool trend)
    {
        for (auto [id, on] :
             {std::pair{CDataView::IdShowList, list}, std::pair{CDataView::IdShowTrend, trend}}) {
            QCheckBox* box = Control<QCheckBox>(id);
            if (box->isChecked() != on) {
                box->click();
            }
        }
    }

    fs::path m_dir;
    fs::path recordFile;
    // Stands for the stored arrangement: setTrendPos writes it and trendPos reads it back.
    int trendPos = 0;
    // The page's clock. Tests move it to set where ranges such as forward days end.
    std::int64_t now = kStart;
    std::vector<std::unique_ptr<TestRecord>> records;
    CDataView view;
};

TEST_F(DataViewTest, EachModelShowsItsChannelBoxesAndLegendRows)
{
    // legend lists the channel ids whose legend rows get drawn, in order. legendRows is the row
    // count the frame is sized for, and in every case it equals legend's size.
    struct Case
    {
        int model;
        int boxes;
        std::vector<int> legend;
        int legendRows; // rows the frame makes room for
    };
    const Case cases[] = {
        {1, 3, {0, 1, 2, 8, 9, 10, 11}, 7},
        {2, 3, {0, 1, 2, 8, 9, 10, 11}, 7},
        {3, 1, {0, 8, 9}, 3},
        {4, 4, {0, 1, 2, 3, 8, 9, 10, 11}, 8},
        {5, 7, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11}, 11},
        {6, 1, {5, 12, 13}, 3},
        {7, 4, {0, 1, 2, 7, 8, 9, 10, 11, 14}, 9},
    };
    // Before any record: no boxes, no legend rows, nothing to browse or export.
    view.LegendFrame()->repaint();
    EXPECT_EQ(VisibleBoxes(), 0);
    EXPECT_TRUE(view.DrawnLegendRows().empty());
    EXPECT_FALSE(view.CanExport());
    EXPECT_FALSE(Control<QPushButton>(CDataView::IdBrowse)->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(CDataView::IdXZoom)->isEnabled());

    // The vertical distance between two adjacent boxes, the unit the legend frame's height is
    // measured in.
    const int pitch = view.ChannelBox(1)->y() - view.ChannelBox(0)->y();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Models load one after another into the same page, so each case also checks that nothing
        // lingers from the model before.
        Load(c.model, 20);
        // repaint paints at once, so DrawnLegendRows then holds what the frame drew for this
        // model.
        view.LegendFrame()->repaint();
        EXPECT_EQ(VisibleBoxes(), c.boxes);
        for (int k = 0; k < c.boxes; ++k) {
            EXPECT_TRUE(view.ChannelBox(k)->isVisible()) << k;
        }
        EXPECT_EQ(view.DrawnLegendRows(), c.legend);
        // Frame height is rows × pitch + 4; model 5's 11 rows, for example, give 11 × pitch + 4.
        EXPECT_EQ(view.LegendFrame()->height(), c.legendRows * pitch + 4);
        EXPECT_TRUE(view.CanExport());
        EXPECT_TRUE(Control<QComboBox>(CDataView::IdXZoom)->isEnabled());
    }
    // No model fills box 7: the largest count is 7 boxes, indices 0..6.
    EXPECT_FALSE(view.ChannelBox(7)->isVisible());
}

TEST_F(DataViewTest, DewPointComesBackAfterAirDensity)
{
    // Model 5 puts AirDensity in list column 4 and in chart channel 2.
    Load(5, 10);
    EXPECT_TRUE(Title(4).startsWith(QStringLiteral("AirDensity"))) << Title(4).toStdString();
    EXPECT_EQ(view.Chart()->Chart().Model().Channel(2).name, "AirDensity");

    // Loading model 1 next must rename the column, chart channel, browser texts and drawn legend
    // back to DP, so no name from the previous model survives.
    Load(1, 10);
    EXPECT_EQ(Title(4), QStringLiteral("DP(℃)"));
    EXPECT_EQ(view.Chart()->Chart().Model().Channel(2).name, "DP");
    EXPECT_EQ(view.Browser().Texts().name[2], "DP");
    view.LegendFrame()->repaint();
    EXPECT_EQ(LegendRows(view.Browser().Texts())[2].name, "DP");
    EXPECT_EQ(view.DrawnLegendRows()[2], 2);
}

TEST_F(DataViewTest, BrowseShowsTheRangeNumberedFromOne)
{
    Load(1, 1000, 60); // hourly, 2013-12-21 10:00 .. 2014-02-01 01:00
    // The clock sits on the last sample, 999 hours after kStart, so ranges counted back from now
    // end on it.
    now = kStart + 999 * 3600;
    auto* days = Control<QRadioButton>(CDataView::IdForwardDays);
    auto* months = Control<QRadioButton>(CDataView::IdForwardMonths);
    auto* from = Control<QRadioButton>(CDataView::IdFrom);
    auto* daysBack = Control<QSpinBox>(CDataView::IdDaysBack);
    // The days spin box is enabled only while forward days is the chosen mode.
    EXPECT_FALSE(daysBack->isEnabled());

    days->click();
    EXPECT_TRUE(daysBack->isEnabled());
    EXPECT_FALSE(Control<QDateEdit>(CDataView::IdRangeStart)->isEnabled());
    daysBack->setValue(3);
    view.Browse();
    // 2014-01-29 01:00 .. 2014-02-01 01:00 inclusive.
    EXPECT_EQ(view.DataList()->model()->rowCount(), 73);
    // 72 hours plus the sample at each end make 73 rows. They are numbered from 1 within the range
    // rather than by their place in the record, and times read month-day-year.
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("01-29-14 01:00:00"));
    EXPECT_EQ(Cell(72, 0), QStringLiteral("73"));
    EXPECT_EQ(view.StatusText(),
              QStringLiteral("SN:A1308 Test Name:Cold room 3  Total Records:1000 "
                             "Browse:Current date[2014-02-01],forward 3 days Records:73"));
    // Browsing in days mode also writes the computed start back into the From date edit.
    EXPECT_EQ(Control<QDateEdit>(CDataView::IdRangeStart)->date(), QDate(2014, 1, 29));

    // Forward months goes back one calendar month from now.
    months->click();
    view.Browse();
    // 2014-01-01 01:00 .. 2014-02-01 01:00.
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("01-01-14 01:00:00"));
    // 31 days of hourly samples plus the one at each end: 31 × 24 + 1 = 745 rows.
    EXPECT_EQ(view.DataList()->model()->rowCount(), 31 * 24 + 1);

    // From/To takes whole days: 2013-12-22 from 00:00 to 23:00 is 24 hourly samples, and the chart
    // receives the same 24.
    from->click();
    Control<QDateEdit>(CDataView::IdRangeStart)->setDate(QDate(2013, 12, 22));
    Control<QDateEdit>(CDataView::IdRangeEnd)->setDate(QDate(2013, 12, 22));
    view.Browse();
    EXPECT_EQ(view.DataList()->model()->rowCount(), 24);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("12-22-13 00:00:00"));
    EXPECT_EQ(Cell(23, 0), QStringLiteral("24"));
    EXPECT_EQ(view.Chart()->Chart().Model().DataSize(), 24);

    // A range that holds no sample: empty list and chart, zoom disabled.
    Control<QDateEdit>(CDataView::IdRangeStart)->setDate(QDate(2015, 1, 1));
    Control<QDateEdit>(CDataView::IdRangeEnd)->setDate(QDate(2015, 1, 2));
    view.Browse();
    EXPECT_EQ(view.DataList()->model()->rowCount(), 0);
    EXPECT_EQ(view.Chart()->Chart().Model().DataSize(), 0);
    // With nothing plotted, the X zoom list is disabled again, as it is before the first record.
    EXPECT_FALSE(Control<QComboBox>(CDataView::IdXZoom)->isEnabled());
    EXPECT_TRUE(view.StatusText().endsWith(QStringLiteral("Records:0")));
}

// Last week's record opens with From/To on its own days; a range without
// samples says so in the list and in the chart, in both editions.
TEST_F(DataViewTest, BrowseStartsOnTheRecordAndAnEmptyRangeSaysSo)
{
    // Now is nine days after the first sample, so date edits that opened on today would miss the
    // record entirely.
    now = kStart + 9 * 86400;
    Load(1, 48, 60); // hourly, 2013-12-21 10:00 .. 2013-12-23 09:00 UTC
    auto* start = Control<QDateEdit>(CDataView::IdRangeStart);
    auto* end = Control<QDateEdit>(CDataView::IdRangeEnd);
    // The date edits open on the record's first and last days, not on today.
    EXPECT_EQ(start->date(), QDate(2013, 12, 21));
    EXPECT_EQ(end->date(), QDate(2013, 12, 23));
    EXPECT_FALSE(view.EmptyListNote()->isVisible());
    EXPECT_TRUE(view.Chart()->Chart().Model().EmptyText().empty());

    // From/To over those two dates covers all 48 samples.
    Control<QRadioButton>(CDataView::IdFrom)->click();
    view.Browse();
    EXPECT_EQ(view.DataList()->model()->rowCount(), 48);
    EXPECT_TRUE(view.StatusText().endsWith(QStringLiteral("Records:48")));

    // ScopedEdition switches the language for one pass of the loop. Each pass browses a day that
    // holds no sample.
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        ScopedEdition scoped(edition);
        start->setDate(QDate(2013, 12, 30));
        end->setDate(QDate(2013, 12, 30));
        view.Browse();
        EXPECT_EQ(view.DataList()->model()->rowCount(), 0);
        const QString said = view.EmptyListNote()->text();
        EXPECT_TRUE(view.EmptyListNote()->isVisible());
        EXPECT_TRUE(said.startsWith(edition == Edition::English
                                        ? QStringLiteral("No records in the chosen range.")
                                        : QStringLiteral("所选范围内没有记录.")))
            << said.toStdString();
        // The note names the record's first and last sample times, so the user can see which range
        // would hold data.
        EXPECT_TRUE(said.contains(QStringLiteral("2013-12-21 10:00:00"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("2013-12-23 09:00:00"))) << said.toStdString();
        // The chart shows exactly the same text as the list's note.
        EXPECT_EQ(view.Chart()->Chart().Model().EmptyText(), said.toStdString());
        EXPECT_TRUE(
            view.EmptyListNote()->geometry().intersects(view.DataList()->viewport()->geometry()));
    }

    // End is still 2013-12-30 from the loop, so 22..30 overlaps the record again and both notes
    // clear.
    start->setDate(QDate(2013, 12, 22));
    view.Browse();
    EXPECT_FALSE(view.EmptyListNote()->isVisible());
    EXPECT_TRUE(view.Chart()->Chart().Model().EmptyText().empty());
}

TEST_F(DataViewTest, TheLastCheckedChannelStaysChecked)
{
    Load(1, 30);
    QCheckBox* temp = view.ChannelBox(0);
    QCheckBox* humi = view.ChannelBox(1);
    ASSERT_TRUE(temp->isChecked());
    // Unchecking the only checked box is refused: the box stays checked and the chart keeps the
    // channel.
    temp->click();
    EXPECT_TRUE(temp->isChecked());
    EXPECT_TRUE(view.Chart()->Chart().Model().Channel(0).visible);

    // Once humidity is checked too, temperature can be unchecked.
    humi->click();
    temp->click();
    EXPECT_FALSE(temp->isChecked());
    EXPECT_FALSE(view.Chart()->Chart().Model().Channel(0).visible);
    EXPECT_TRUE(view.Chart()->Chart().Model().Channel(1).visible);

    // A model whose only box was left unchecked shows its channel all the same.
    Load(6, 30);
    // Box 0 was left unchecked by the previous record. Model 6's single box maps to chart channel
    // 5 and comes back checked on load.
    EXPECT_TRUE(view.ChannelBox(0)->isChecked());
    EXPECT_TRUE(view.Chart()->Chart().Model().Channel(5).visible);
}

TEST_F(DataViewTest, ParameterListIsHeadedBeforeTheFirstRecord)
{
    // The parameter list has its two headed columns and no rows before any record is loaded.
    const QAbstractItemModel* params = view.ParamList()->model();
    ASSERT_EQ(params->columnCount(), 2);
    EXPECT_EQ(params->rowCount(), 0);
    EXPECT_EQ(params->headerData(0, Qt::Horizontal).toString(), "Record Parameters");
    EXPECT_EQ(params->headerData(1, Qt::Horizontal).toString(), "Content");
}

TEST_F(DataViewTest, ArrangementsPlaceListsAndChart)
{
    Load(1, 30);
    // The form's anchor widget marks the template area; the lists start at its left edge.
    const QRect anchor = Control<QWidget>(CDataView::IdAnchor)->geometry();
    const int left = anchor.left();
    // Beside the chart the lists are as wide as model 1's columns want: more
    // than the template's width, less than two fifths of the room right of the
    // form, and every column shows.
    const int listsRight = view.DataList()->geometry().right() + 1;
    EXPECT_GT(listsRight, anchor.left() + anchor.width());
    EXPECT_LE(listsRight, left + 2 * (1200 - left) / 5);
    EXPECT_FALSE(view.DataList()->horizontalScrollBar()->isVisible());
    const int anchorBottom = anchor.top() + anchor.height();
    // Builds a QRect from exclusive right and bottom edges, since QRect takes a width and height.
    const auto corners = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
    // The row where the lists split: the parameter list gets the bottom two fifths of the height,
    // 720 - 288 = 432 in this window.
    const int y = 720 - 2 * 720 / 5;
    // Where side-by-side lists split, leaving the parameter list two fifths of the width right of
    // left.
    const int x = 1200 - 2 * (1200 - left) / 5;

    EXPECT_EQ(view.DataList()->geometry(), corners(left, 0, listsRight, y));
    // The parameter list starts one pixel below the data list's exclusive bottom edge.
    EXPECT_EQ(view.ParamList()->geometry(), corners(left, y + 1, listsRight, 720));
    // The Statistics panel takes the chart's foot, or the data list's without a chart.
    const auto panel = [this] { return view.StatsPanel()->height(); };
    // A panel taller than 40 px is expanded, so the geometry checked below includes its table.
    ASSERT_GT(panel(), 40);
    EXPECT_EQ(view.Chart()->geometry(), corners(listsRight, 0, 1200, 720 - panel()));
    EXPECT_EQ(view.StatsPanel()->geometry(), corners(listsRight, 720 - panel(), 1200, 720));
    EXPECT_FALSE(view.Chart()->Chart().Model().Appearance().stacked);

    // Vertical arrangement: the choice reaches setTrendPos, so trendPos reads 1. The lists sit
    // side by side, split at x and as tall as the anchor, with the chart filling the space below.
    Control<QRadioButton>(CDataView::IdVertical)->click();
    EXPECT_EQ(trendPos, 1);
    EXPECT_EQ(view.DataList()->geometry(), corners(left, 0, x, anchorBottom));
    EXPECT_EQ(view.ParamList()->geometry(), corners(x + 1, 0, 1200, anchorBottom));
    EXPECT_EQ(view.Chart()->geometry(), corners(left, anchorBottom, 1200, 720 - panel()));

    // Trend only: the chart takes the whole width from left and draws its channels stacked.
    ShowListAndTrend(false, true);
    EXPECT_EQ(view.Chart()->geometry(), corners(left, 0, 1200, 720 - panel()));
    EXPECT_FALSE(view.DataList()->isVisible());
    EXPECT_FALSE(view.ParamList()->isVisible());
    EXPECT_TRUE(view.Chart()->Chart().Model().Appearance().stacked);

    // List only: the panel moves to the data list's foot, and the parameter list takes the full
    // height on the right.
    ShowListAndTrend(true, false);
    EXPECT_EQ(view.DataList()->geometry(), corners(left, 0, x, 720 - panel()));
    EXPECT_EQ(view.StatsPanel()->geometry(), corners(left, 720 - panel(), x, 720));
    EXPECT_EQ(view.ParamList()->geometry(), corners(x + 1, 0, 1200, 720));
    EXPECT_FALSE(view.Chart()->isVisible());
    EXPECT_TRUE(view.DataList()->isVisible());

    // Neither: everything stays where it was.
    ShowListAndTrend(false, false);
    EXPECT_EQ(view.DataList()->geometry(), corners(left, 0, x, 720 - panel()));
    EXPECT_TRUE(view.DataList()->isVisible());

    // The stored arrangement is the one a new page starts with.
    CDataView second;
    // A fresh page reads trendPos once the host is set and checks the matching arrangement button.
    second.SetHost({.trendPos = [] { return 1; }});
    EXPECT_TRUE(second.findChild<QRadioButton*>(QStringLiteral("1045"))->isChecked());
    EXPECT_EQ(second.Arrangement(), 1);
}

TEST_F(DataViewTest, SelectionFollowsDoubleClicksBothWays)
{
    Load(1, 200);
    QTableView* list = view.DataList();
    // Row 120 is scrolled into view first, so its centre is a point on the viewport.
    const QModelIndex row = list->model()->index(120, 0);
    list->scrollTo(row);
    const QPoint at = list->visualRect(row).center();
    // The view takes a double-click on the row its first click pressed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The single click makes the row current first; the double-click then selects sample 120 in
    // the chart.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view.Chart()->Chart().Model().SelectedSample(), 120);

    // Overlay mode: the chart names no channel and the list stays put.
    list->clearSelection();
    list->setCurrentIndex({});
    CTrendWave* chart = view.Chart();
    // A reference into the chart's laid-out geometry; its middle is a point on the plot in overlay
    // mode.
    const ChartRect& plot = chart->Chart().View().Geometry().plot;
    const QPoint middle((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    QTest::mouseDClick(chart, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(list->currentIndex().isValid());

    // Stacked (trend only): the list scrolls to the sample's row and selects it.
    ShowListAndTrend(false, true);
    // Taken after the switch, since stacked mode has panes. HitSample resolves a point a third of
    // the way across pane 0 to its sample before the click.
    const ChartRect& pane = chart->Chart().View().Geometry().panes[0];
    const QPoint inPane(pane.left + (pane.right - pane.left) / 3, (pane.top + pane.bottom) / 2);
    const int sample = chart->Chart().View().HitSample(inPane.x());
    ASSERT_GE(sample, 0);
    QTest::mouseDClick(chart, Qt::LeftButton, {}, inPane);
    EXPECT_EQ(list->currentIndex().row(), sample);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(sample, {}));
}

TEST_F(DataViewTest, ExportsMatchTheCommandLine)
{
    // Samples one hour apart, as the command line's test records.
    Load(4, 30, 60);
    // Each format is written once by the page and once by the command-line export of the same
    // record file.
    for (const char* extension : {".txt", ".xlsx"}) {
        SCOPED_TRACE(extension);
        const fs::path page = m_dir / (std::string("page") + extension);
        const fs::path cli = m_dir / (std::string("cli") + extension);
        // The path is padded with spaces. Reading page afterwards shows the page wrote to the
        // trimmed name.
        ASSERT_TRUE(view.ExportTo(QString::fromStdString("  " + page.string() + " ")));
        const CliResult r = RunCli({"export", recordFile.string(), "-o", cli.string()}, {"TZ=UTC"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (std::string(extension) == ".txt") {
            // Text exports must match byte for byte; the size floor keeps two empty files from
            // passing.
            EXPECT_EQ(Slurp(page), Slurp(cli));
            EXPECT_GT(Slurp(page).size(), 1000u);
        } else {
            // Only the two worksheet members of the xlsx archives are compared, each against its
            // counterpart.
            for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
                const std::string pageSheet = ZipMember(page, sheet);
                EXPECT_GT(pageSheet.size(), 1000u) << sheet;
                EXPECT_EQ(pageSheet, ZipMember(cli, sheet)) << sheet;
            }
        }
    }
}

TEST_F(DataViewTest, ExportCommandProposesReportsAndSkipsNamesWithoutExtension)
{
    Load(3, 5);
    QString proposed;
    QString answer = QString::fromStdString((m_dir / "out.txt").string());
    // The stub takes the save dialog's place: it records the proposed path and answers with
    // answer.
    view.SetSaveFileChooser([&](const QString& p) {
        proposed = p;
        return answer;
    });
    QString shown;
    // Export blocks in the message box's modal loop. This zero-delay timer is therefore queued
    // before the call and runs inside that loop, reading the box and accepting it.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        }
    });
    view.Export();
    // The first proposal is the data folder plus the record's base name with .xlsx: model3.LQRec
    // gives model3.xlsx.
    EXPECT_EQ(proposed, QString::fromStdString((m_dir / "model3.xlsx").string()));
    EXPECT_EQ(shown, QStringLiteral("Quorvel|File:") + answer +
                         QStringLiteral("\nSuccessfully Exported."));
    EXPECT_TRUE(fs::exists(m_dir / "out.txt"));

    // The second export of the record proposes the first one's file; a name
    // without an extension writes nothing and shows nothing.
    answer = QString::fromStdString((m_dir / "noextension").string());
    // This time the proposal is the file the previous export chose, out.txt.
    view.Export();
    EXPECT_EQ(proposed, QString::fromStdString((m_dir / "out.txt").string()));
    EXPECT_FALSE(fs::exists(m_dir / "noextension"));

    // A folder that does not exist fails with the warning.
    answer = QString::fromStdString((m_dir / "missing" / "x.txt").string());
    // Cleared, so an earlier text cannot satisfy the check, and a fresh timer is queued for the
    // failure box.
    shown.clear();
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    view.Export();
    EXPECT_EQ(shown, QStringLiteral("File:") + answer +
                         QStringLiteral("\nExport Failed!\n(the folder does not exist)"));
}

TEST_F(DataViewTest, FileDialogsStartWhereTheLastFileOfTheirKindWent)
{
    std::map<std::string, QString> kept;
    // This host adds lastFolder and rememberFolder, backed by kept. Entries are keyed by the kind
    // of file and hold the folder of each chosen path.
    view.SetHost({.trendPos = [this] { return trendPos; },
                  .setTrendPos = [this](int pos) { trendPos = pos; },
                  .dataFolder = [this] { return QString::fromStdString(m_dir.string()); },
                  .lastFolder = [&kept](const char* kind) { return kept[kind]; },
                  .rememberFolder =
                      [&kept](const char* kind, const QString& path) {
                          kept[kind] = QFileInfo(path).absolutePath();
                      },
                  .recordPath = [this] { return QString::fromStdString(recordFile.string()); },
                  .now = [this] { return now; }});
    const QString exports = QString::fromStdString((m_dir / "exports").string());
    const QString charts = QString::fromStdString((m_dir / "charts").string());
    QDir().mkpath(exports);
    QDir().mkpath(charts);
    QString proposed;
    QString answer;
    view.SetSaveFileChooser([&](const QString& p) {
        proposed = p;
        return answer;
    });
    // Queues an accept for the box a successful export shows. It has to be queued before the
    // Export call it is meant for.
    const auto acceptTheBox = [] {
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->accept();
            }
        });
    };

    Load(3, 5);
    answer = exports + QStringLiteral("/first.csv");
    acceptTheBox();
    view.Export();
    // Nothing is remembered yet, so the first proposal falls back to the data folder.
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QString::fromStdString(m_dir.string()))
        << "the data folder until a folder was used";
    answer = charts + QStringLiteral("/first.png");
    view.SaveChartAs();
    // Exports and chart images remember their folders under separate kinds.
    EXPECT_EQ(kept["Export"], exports);
    EXPECT_EQ(kept["ChartImage"], charts);

    // Another record: each dialog starts where its kind of file last went.
    Load(1, 5);
    // answer is emptied for the second record; only the proposals each dialog makes are checked.
    answer.clear();
    view.Export();
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), exports);
    view.SaveChartAs();
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), charts);
}

TEST_F(DataViewTest, ExportNeverReplacesTheShownRecord)
{
    Load(3, 5);
    const std::string before = Slurp(recordFile);
    const fs::path link = m_dir / "record-link.txt";
    // A symlink to the record; writing through it would change the record's contents as well.
    fs::create_symlink(recordFile, link);
    // Both the record's own path and the link are refused, by Export's message and by ExportTo
    // returning false.
    for (const fs::path& answer : {recordFile, link}) {
        SCOPED_TRACE(answer.string());
        view.SetSaveFileChooser(
            [&](const QString&) { return QString::fromStdString(answer.string()); });
        QString shown;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        view.Export();
        EXPECT_TRUE(shown.contains(QStringLiteral("This is the record being exported")))
            << shown.toStdString();
        EXPECT_FALSE(view.ExportTo(QString::fromStdString(answer.string())));
    }
    // The record's bytes are unchanged, and the link is still a link, not a file written in its
    // place.
    EXPECT_EQ(Slurp(recordFile), before);
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(DataViewTest, ExportKeepsANameThatIsNotUtf8)
{
    Load(3, 5);
    const fs::path target = m_dir / "caf\xe9.csv"; // Latin-1, as an old share names it
    // PathFromNative turns the name's raw bytes into a QString that ExportTo maps back to the same
    // bytes.
    ASSERT_TRUE(view.ExportTo(PathFromNative(target.native())));
    EXPECT_TRUE(fs::is_regular_file(target));
    // No file appears under a substituted name, so the name's bytes were not re-encoded on the way
    // to disk.
    EXPECT_FALSE(fs::exists(m_dir / "caf\xef\xbf\xbd.csv")) << "written under a mangled name";
    fs::remove(target);
}

TEST_F(DataViewTest, CopyTrendPutsTheChartOnTheClipboard)
{
    // With no record loaded there is no chart to copy, and the call returns false.
    EXPECT_FALSE(view.CopyTrendToClipboard());
    Load(7, 50);
    // Lets pending paint events run, so the chart has drawn the record before it is copied.
    QApplication::processEvents();
    ASSERT_TRUE(view.CopyTrendToClipboard());
    const QImage image = QGuiApplication::clipboard()->image();
    // The clipboard image is in device pixels: the widget size times devicePixelRatio.
    EXPECT_EQ(image.size(), view.Chart()->size() * view.Chart()->devicePixelRatio());
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2),
              view.Chart()->ChartImage().pixelColor(image.width() / 2, image.height() / 2));
}

TEST_F(DataViewTest, ZoomListsRescaleAndReturnOnEveryFill)
{
    Load(1, 700);
    QComboBox* xZoom = Control<QComboBox>(CDataView::IdXZoom);
    QComboBox* yZoom = Control<QComboBox>(CDataView::IdYZoom);
    EXPECT_EQ(view.Chart()->Chart().Model().XAxis().span, 699); // Restore (1x) shows the whole run
    xZoom->setCurrentIndex(0);                                  // Zoom Out 10X
    // Zoom Out 10X widens the span tenfold: 699 × 10 = 6990.
    EXPECT_EQ(view.Chart()->Chart().Model().XAxis().span, 6990);
    // The reference for the Y zoom: Zoom In 2X halves channel 0's top.
    const float top = view.Chart()->Chart().Model().Channel(0).yMax;
    yZoom->setCurrentIndex(3); // Zoom In 2X
    EXPECT_FLOAT_EQ(view.Chart()->Chart().Model().Channel(0).yMax, top / 2);

    // Hiding the list gives the chart its stored scales back: the list says 1x again.
    ShowListAndTrend(false, true);
    EXPECT_FLOAT_EQ(view.Chart()->Chart().Model().Channel(0).yMax, top);
    EXPECT_EQ(yZoom->currentIndex(), 0);
    // Y is zoomed again while only the trend shows, and then the list is brought back.
    yZoom->setCurrentIndex(3);
    ShowListAndTrend(true, true);

    view.Browse(); // "All" again
    // Browse resets both lists: X to index 3, the 1x step, Y to index 0, and the span to the whole
    // run again.
    EXPECT_EQ(xZoom->currentIndex(), 3);
    EXPECT_EQ(yZoom->currentIndex(), 0);
    EXPECT_EQ(view.Chart()->Chart().Model().XAxis().span, 699);

    Control<QCheckBox>(CDataView::IdNodeTag)->click();
    EXPECT_EQ(view.Chart()->Chart().Model().Appearance().nodeTag, 3);
}

TEST_F(DataViewTest, ChartZoomCursorsListAndStatisticsStayInStep)
{
    Load(1, 700);
    CTrendWave* chart = view.Chart();
    const TrendChart& trend = chart->Chart();
    QComboBox* xZoom = Control<QComboBox>(CDataView::IdXZoom);
    QComboBox* yZoom = Control<QComboBox>(CDataView::IdYZoom);
    const ChartRect plot = trend.View().Geometry().plot;
    const QPoint middle((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    // Sends a wheel event at the plot's middle. The angle becomes the vertical wheel delta, and
    // the modifiers pick the axis.
    const auto wheel = [&](int angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(middle, chart->mapToGlobal(middle), QPoint(), QPoint(0, angle),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &event);
    };

    // A zoom of the user's own reads "Custom" until the view is one of the list's steps again.
    wheel(120, {});
    // The unmodified wheel above zoomed X alone, so the Y list still shows its first entry.
    EXPECT_EQ(xZoom->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(yZoom->currentIndex(), 0);
    // Shift moves the wheel's zoom to the Y axis.
    wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(yZoom->currentText(), QStringLiteral("Custom"));
    // Escape returns both axes to their list defaults.
    QTest::keyClick(chart, Qt::Key_Escape);
    EXPECT_EQ(xZoom->currentIndex(), 3);
    EXPECT_EQ(yZoom->currentIndex(), 0);
    EXPECT_EQ(xZoom->count(), 7);
    xZoom->setCurrentIndex(6); // Zoom In 10X: a step the history keeps too
    yZoom->setCurrentIndex(3);
    // Backspace undoes the last step: the Y zoom goes back, while the X zoom chosen before it
    // stays.
    QTest::keyClick(chart, Qt::Key_Backspace);
    EXPECT_EQ(yZoom->currentIndex(), 0);
    EXPECT_EQ(xZoom->currentIndex(), 6);
    // Zoom In 10X on a span of 699 gives 699 / 10 = 69 whole samples.
    EXPECT_EQ(trend.Model().XAxis().span, 69);

    // A click on a row puts the cursor on its sample in the middle of the chart.
    QTableView* list = view.DataList();
    // Row 300 is scrolled into view so the click below lands on it.
    const QModelIndex row = list->model()->index(300, 0);
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    EXPECT_EQ(trend.FirstCursor(), 300);
    // Centred: with span 69, span / 2 is 34 in integer division, so the scroll position is 266.
    EXPECT_DOUBLE_EQ(trend.View().Scroll().position + trend.Model().XAxis().span / 2, 300.0);
    // Moving the cursor selects its row.
    chart->setFocus();
    // The Right key moves the first cursor one sample, to 301, and the list's current row follows.
    QTest::keyClick(chart, Qt::Key_Right);
    EXPECT_EQ(list->currentIndex().row(), 301);

    // A second cursor: the statistics get the span between the two as rows of their own.
    DataViewStatsPanel* panel = view.StatsPanel();
    const std::size_t rangeRows = panel->ShownTable().rows.size();
    // The x coordinate of sample 320; a Shift-click there places the second cursor.
    const int second = trend.View().SampleToX(320);
    QTest::mouseClick(chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(second, middle.y()));
    ASSERT_EQ(trend.SecondCursor(), 320);
    // Selection rows are appended after the range rows, one for each range row.
    ASSERT_EQ(panel->ShownTable().rows.size(), 2 * rangeRows);
    const std::vector<std::string>& selection = panel->ShownTable().rows[rangeRows];
    EXPECT_EQ(selection[0], "Selection: " + panel->ShownTable().rows[0][0]);
    EXPECT_EQ(selection[1], "20"); // samples 301..320
    // The expected figures come from the session's own statistics of rows 301..320, formatted like
    // the table's Mean column.
    const RunStats expected = view.Session().StatsOfRows(301, 320);
    EXPECT_EQ(selection[4],
              FormatFixed(*expected.channels[0].mean, expected.channels[0].decimals + 1));

    // Browse starts afresh: no cursors, no selection rows.
    view.Browse();
    // -1 means no first cursor is set.
    EXPECT_EQ(trend.FirstCursor(), -1);
    EXPECT_EQ(panel->ShownTable().rows.size(), rangeRows);
}

TEST_F(DataViewTest, DocumentPathAsksForTheFile)
{
    QStringList asked;
    QObject::connect(&view, &CDataView::OpenRecordRequested, [&](const QString& p) { asked << p; });
    // An empty path asks for nothing; a non-empty one is passed on through OpenRecordRequested.
    view.OnUpdate({});
    view.OnUpdate(QStringLiteral("/data/run.LQRec"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("/data/run.LQRec")});

    QStringList captions;
    QObject::connect(&view, &CDataView::StatusTextChanged,
                     [&](const QString& t) { captions << t; });
    Load(2, 3);
    // One load emits the status text exactly once, and the window title carries the same text.
    ASSERT_EQ(captions.size(), 1);
    EXPECT_EQ(view.windowTitle(), captions.front());
    EXPECT_TRUE(captions.front().endsWith(QStringLiteral("Browse:All Records:3")));
}

// The form keeps its template's fixed positions in both editions, so every
// text must fit them; the six-quantity model shows the most controls.
TEST(DataViewForm, NoTextIsCutOffInEitherEdition)
{
    // A file of its own, outside any fixture folder, removed at the end.
    const fs::path file = fs::temp_directory_path() /
                          ("quorvel-dataview-form-" + std::to_string(::getpid()) + ".LQRec");
    TestRecord record;
    ASSERT_TRUE(WriteAndDecode(DeviceLQ4720, 20, file, record, 1));
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const ScopedEdition scoped(edition);
        // A fresh view is built for each edition after the switch, so every control's text is
        // created in that language.
        CDataView view;
        view.resize(1200, 720);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.LoadRecord(record);
        // ClippedTexts lists each text that does not fit its widget; an empty list means every
        // text fits.
        EXPECT_EQ(ClippedTexts(view), std::vector<std::string>())
            << (edition == Edition::Chinese ? "Chinese" : "English");
    }
    fs::remove(file);
}

} // namespace
