// The Data View's Statistics panel and the list's out-of-limit marks.
#include "analysis/StatsJson.h"
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/DataViewStatsPanel.h"
#include "model/TextFormat.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/RecordFixture.h"
#include "tests/common/TestFolder.h"
#include "tests/dataview/PageRecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The program's one QApplication is registered in DataViewTest.cpp.

class DataViewStatsTest : public TestFolderFixture
{
protected:
    // TestFolderFixture receives the prefix for its temporary folder, the inherited m_dir that
    // LoadFile writes each record file into.
    DataViewStatsTest() : TestFolderFixture("quorvel-stats-panel-") {}

    void SetUp() override
    {
        TestFolderFixture::SetUp();
        // Only the clock is given, fixed at the instant DataViewTest calls kStart (2013-12-21
        // 10:00 UTC). Any range worked out from now therefore picks the same rows on every run.
        view.SetHost({.now = [] { return std::int64_t{1387620000}; }});
        view.resize(1200, 720);
        view.show();
        // Geometry and visibility checks need a mapped window. A fatal failure here makes gtest
        // skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A record file of the model, samples an hour apart, shown in the page.
    fs::path LoadFile(int model, int count)
    {
        // Each model gets its own file name, so the path can still be handed to the command-line
        // tool after the page has loaded it.
        const fs::path path = m_dir / ("model" + std::to_string(model) + ".LQRec");
        // Held by unique_ptr, so growing the vector never moves a record the view was given, and
        // each record lives as long as the fixture.
        records.push_back(std::make_unique<TestRecord>());
        // 60 is the gap in minutes, which gives hourly samples. EXPECT is used because ASSERT
        // needs a void function, so a failed write still goes on to load.
        EXPECT_TRUE(WriteAndDecode(model, count, path, *records.back(), 60));
        view.LoadRecord(*records.back());
        return path;
    }
    void Show(TestRecord record)
    {
        // The record is moved onto the heap and kept with the others, just as LoadFile keeps its
        // records.
        records.push_back(std::make_unique<TestRecord>(std::move(record)));
        view.LoadRecord(*records.back());
    }
    void BrowseDay(const QDate& day)
    {
        // Controls are found by object name, the decimal form of their CDataView id. From mode
        // with both ends on one date browses exactly that calendar day.
        view.findChild<QRadioButton*>(QString::number(CDataView::IdFrom))->click();
        view.findChild<QDateEdit*>(QString::number(CDataView::IdRangeStart))->setDate(day);
        view.findChild<QDateEdit*>(QString::number(CDataView::IdRangeEnd))->setDate(day);
        view.findChild<QPushButton*>(QString::number(CDataView::IdBrowse))->click();
    }
    std::vector<QString> FirstColumn() const
    {
        std::vector<QString> out;
        // Column 0 holds each row's channel label, so this returns the channels the table shows,
        // in table order.
        const QTableWidget* table = Panel().Table();
        for (int r = 0; r < table->rowCount(); ++r) {
            out.push_back(table->item(r, 0)->text());
        }
        return out;
    }
    const DataViewStatsPanel& Panel() const { return *view.StatsPanel(); }
    // Reads through the list's own model, so after a header sort the row numbers are display rows,
    // which the sort check relies on.
    QVariant ListData(int row, int column, int role) const
    {
        const QAbstractItemModel* model = view.DataList()->model();
        return model->data(model->index(row, column), role);
    }

    // Declared before view, so the records are destroyed only after the view.
    std::vector<std::unique_ptr<TestRecord>> records;
    CDataView view;
};

TEST_F(DataViewStatsTest, PanelAgreesWithTheCommandLineForEveryModelAndRange)
{
    // Each model's 40 hourly samples run from 2013-12-21 10:00 to 2013-12-23 01:00. Each load
    // replaces the page's record, and SCOPED_TRACE labels any failure with the model.
    for (int model = 1; model <= 7; ++model) {
        SCOPED_TRACE(model);
        const fs::path file = LoadFile(model, 40);
        // TZ=UTC pins the tool's calendar, so its day bounds match the page's. Its JSON ends in
        // one newline, hence the appended "\n" below.
        const CliResult all = RunCli({"stats", file.string(), "--json"}, {"TZ=UTC"});
        ASSERT_EQ(all.exitCode, 0) << all.err;
        EXPECT_EQ(StatsToJson(Panel().Stats()) + "\n", all.out);
        EXPECT_EQ(Panel().Stats().samples, 40);

        // Samples 14..37 fall on 2013-12-22, from 00:00 to 23:00, which is the 24 expected below.
        BrowseDay(QDate(2013, 12, 22));
        const CliResult day =
            RunCli({"stats", file.string(), "--from", "2013-12-22", "--to", "2013-12-22", "--json"},
                   {"TZ=UTC"});
        ASSERT_EQ(day.exitCode, 0) << day.err;
        EXPECT_EQ(StatsToJson(Panel().Stats()) + "\n", day.out);
        EXPECT_EQ(Panel().Stats().samples, 24);
        // The table shows the same figures: its mean is the JSON's, at one more decimal.
        const ChannelStats& first = Panel().Stats().channels.front();
        ASSERT_TRUE(first.mean.has_value());
        // Column 4 is Mean, after Channel, Count, Min and Max.
        EXPECT_EQ(Panel().Table()->item(0, 4)->text().toStdString(),
                  FormatFixed(*first.mean, first.decimals + 1));
    }
}

TEST_F(DataViewStatsTest, RowsFollowTheChannelBoxesCopyAndHide)
{
    LoadFile(DeviceLQ313, 10); // Temp, Humi, DP, Pressure
    // Only the first box starts checked, so the table opens with the temperature row alone.
    EXPECT_EQ(FirstColumn(), (std::vector<QString>{"Temp(℃)"}));
    view.ChannelBox(1)->click();
    view.ChannelBox(2)->click();
    EXPECT_EQ(FirstColumn(), (std::vector<QString>{"Temp(℃)", "Humi(%RH)", "DP(℃)"}));
    // Unchecking box 0 drops only its row; the remaining rows keep their order.
    view.ChannelBox(0)->click();
    EXPECT_EQ(FirstColumn(), (std::vector<QString>{"Humi(%RH)", "DP(℃)"}));

    // Cleared first, so the comparison cannot pass on text left over from earlier.
    QApplication::clipboard()->clear();
    Panel().Table()->setFocus();
    QTest::keyClick(Panel().Table(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, Panel().CopyText());
    const QStringList lines = copied.split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two rows, the final newline
    EXPECT_TRUE(lines[0].startsWith("Channel\tCount\tMin (time)\tMax (time)\tMean\tSD\tMKT"));
    EXPECT_TRUE(lines[1].startsWith("Humi(%RH)\t10\t"));

    // Hidden, the panel keeps its title strip and the chart takes the rest.
    const int chartHeight = view.Chart()->height();
    // chartHeight was taken with the panel expanded. Toggle collapses it here and the second click
    // below expands it again.
    Panel().Toggle()->click();
    EXPECT_FALSE(Panel().Expanded());
    EXPECT_FALSE(Panel().Table()->isVisible());
    EXPECT_GT(view.Chart()->height(), chartHeight);
    // QRect::bottom() is top + height - 1, so the +1 means the chart ends exactly where the
    // panel's strip begins, with no gap.
    EXPECT_EQ(view.Chart()->geometry().bottom() + 1, view.StatsPanel()->geometry().top());
    Panel().Toggle()->click();
    EXPECT_TRUE(Panel().Table()->isVisible());
    // Expanding again gives the chart back exactly the height it had.
    EXPECT_EQ(view.Chart()->height(), chartHeight);
}

TEST_F(DataViewStatsTest, OutOfLimitCellsAreMarkedWithTheLimitThroughASort)
{
    // High limit 8.0 ℃ (stored +40 ℃ in tenths), low limit 0.0 ℃.
    TestRecord r = MakeRecord(DeviceLQ310, {Sample(7.0f, 50), Sample(8.0f, 50), Sample(9.0f, 50),
                                            Sample(-1.0f, 50), Sample(9.0f, 50)});
    // Tenths offset by 40 ℃: 480 / 10 - 40 = 8.0 ℃ high, and 400 / 10 - 40 = 0.0 ℃ low.
    r.Header.Param.AlarmHigh = 480;
    r.Header.Param.AlarmLow = 400;
    // Limits of 0..1000 keep every 50 %RH sample inside, so only the temperature column gets
    // marks.
    r.Header.Param.HumiAlarmLow = 0;
    r.Header.Param.HumiAlarmHigh = 1000;
    Show(r);
    const int temp = 2; // Record, Time, Temp(℃), ...
    const auto tip = [&](int row) { return ListData(row, temp, Qt::ToolTipRole).toString(); };
    // 7.0 lies between the limits, so the cell carries no tooltip text.
    EXPECT_EQ(tip(0), "");
    EXPECT_EQ(tip(1), "Out of the high limit (8.0℃)"); // at the limit counts as out
    EXPECT_EQ(tip(2), "Out of the high limit (8.0℃)");
    EXPECT_EQ(tip(3), "Out of the low limit (0.0℃)");
    EXPECT_FALSE(ListData(0, temp, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(ListData(2, temp + 1, Qt::ToolTipRole).isValid()); // humidity within its limits
    const QColor high = ListData(1, temp, Qt::ForegroundRole).value<QColor>();
    EXPECT_TRUE(high.isValid());
    // High and low breaches get different colours.
    EXPECT_NE(high, ListData(3, temp, Qt::ForegroundRole).value<QColor>());
    // Column 7, after MKT, counts events. The adjacent 8.0 and 9.0 are one run, -1.0 is a second
    // and the last 9.0 a third, so consecutive out-of-limit samples count once.
    EXPECT_EQ(Panel().Table()->item(0, 7)->text(), "3"); // events: 8..9, -1, 9

    // Sorted by temperature, the marks stay with their values.
    view.DataList()->horizontalHeader()->sectionClicked(temp);
    // The header's sectionClicked signal, emitted directly above, sorts as a user's click would.
    // Ascending order puts -1.0 in row 0 and 7.0 in row 1.
    EXPECT_EQ(ListData(0, temp, Qt::DisplayRole).toString(), "-1.0");
    EXPECT_EQ(tip(0), "Out of the low limit (0.0℃)");
    EXPECT_EQ(tip(1), "");
}

} // namespace
