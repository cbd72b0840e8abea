/*
 * Checks the Qt table models that show a loaded record and its parameters. RecordListModel takes
 * the browser's data table through SetTable and reports its cells and headers, while
 * ParamListModel is filled from the browser's parameter list by SetParamList. Sorting reorders
 * only the shown rows: TableRow maps a shown row back to the table, and persistent indexes follow
 * their cell. CompareListCells decides the order, numerically for the record column and as
 * case-blind text for the rest.
 */
#include "browser/qt/RecordListModel.h"

#include "browser/RecordBrowser.h"
#include "browser/qt/ParamListSource.h"
#include "qtcommon/ParamListModel.h"
#include "tests/common/RecordFixture.h"

#include <QPersistentModelIndex>
#include <gtest/gtest.h>

namespace {

TEST(RecordListModelTest, CellsHeadersAndSorting)
{
    ScopedTimeZone zone("UTC");
    const TestRecord r = MakeRecord(
        1, {Sample(9.5f, 50.0f), Sample(25.0f, 50.0f), Sample(10.5f, 40.0f), Sample(-2.0f, 45.0f)});
    RecordBrowser browser;
    browser.LoadRecord(&r);
    RecordListModel model;
    model.SetTable(browser.Data());
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("Temp(℃)"));
    // Row 1 is the second sample, one minute after the 10:00:00 UTC start, shown in the list's
    // month-day-year form.
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "12-21-13 10:01:00");
    // The fifth column for 25.0 ℃ at 50 % reads 13.9, the dew point to one decimal.
    EXPECT_EQ(model.data(model.index(1, 4)).toString(), "13.9");

    // Taken on the "25.0" cell before sorting: after the sort it must sit on shown row 2, and
    // TableRow(2) must still give table row 1.
    const QPersistentModelIndex kept(model.index(1, 2));
    // Value columns sort as text, as the list control did: "-2.0" < "10.5" < "25.0" < "9.5".
    model.sort(2, Qt::AscendingOrder);
    QStringList temps;
    for (int row = 0; row < 4; ++row) {
        temps << model.data(model.index(row, 2)).toString();
    }
    EXPECT_EQ(temps, (QStringList{"-2.0", "10.5", "25.0", "9.5"}));
    EXPECT_EQ(kept.row(), 2);
    EXPECT_EQ(model.TableRow(2), 1);

    // Record numbers sort as numbers.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "4");
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), "1");

    ParamListModel params;
    SetParamList(params, browser.Params());
    EXPECT_EQ(params.columnCount(), 2);
    EXPECT_EQ(params.headerData(0, Qt::Horizontal).toString(), "Record Parameters");
    EXPECT_EQ(params.data(params.index(0, 0)).toString(), "Address");
    // Parameter contents sort as text, ignoring case.
    params.sort(1, Qt::AscendingOrder);
    for (int row = 1; row < params.rowCount(); ++row) {
        const std::string a = params.data(params.index(row - 1, 1)).toString().toStdString();
        const std::string b = params.data(params.index(row, 1)).toString().toStdString();
        // Each adjacent pair in the sorted column must compare as not descending by the same rule
        // the sort uses.
        EXPECT_LE(CompareListCells(1, a, b), 0) << a << " / " << b;
    }
    EXPECT_EQ(CompareListCells(1, "min", "MIN"), 0);
    EXPECT_LT(CompareListCells(0, "9", "10"), 0);
}

} // namespace
