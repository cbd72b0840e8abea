/*
 * Checks ParamListModel as a plain table: header titles, padding of short rows, sorting that
 * happens only once a cell comparator is set and keeps ties in their original order, and catalogue
 * headers that survive new lines.
 */
#include "qtcommon/ParamListModel.h"

#include <gtest/gtest.h>

namespace {

// Reads each row's display text in one column.
QStringList Column(const ParamListModel& model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) {
        cells << model.data(model.index(row, column)).toString();
    }
    return cells;
}

void FillTable(ParamListModel& model)
{
    // The middle row has one cell, so its second column shows as empty.
    model.SetTable({"Name", "Temp(℃)"}, {{"b", "1"}, {"a"}, {"b", "0"}});
}

TEST(ParamListModelTest, TableShowsItsTitlesAndPadsShortRows)
{
    ParamListModel model;
    FillTable(model);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Temp(℃)"));
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());
    EXPECT_EQ(Column(model, 1), (QStringList{"1", "", "0"}));
    EXPECT_EQ(model.Lines()[1].content, "");
}

TEST(ParamListModelTest, SortIsStableAndNeedsACellOrder)
{
    ParamListModel model;
    FillTable(model);
    model.sort(0, Qt::AscendingOrder);
    // Without a comparator, sort leaves the rows as they were given.
    EXPECT_EQ(Column(model, 1), (QStringList{"1", "", "0"})) << "no order: rows stay";

    // The comparator returns a negative, zero or positive value like std::string::compare. The two
    // "b" rows keep their original order ("1" before "0") whether sorted ascending or descending.
    model.SetCellOrder(
        [](int, const std::string& a, const std::string& b) { return a.compare(b); });
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, 1), (QStringList{"", "1", "0"}));
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, 1), (QStringList{"1", "0", ""}));
    // In column 1, "" sorts before "0" and "0" before "1", so the rows become a, b(0), b(1).
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, 0), (QStringList{"a", "b", "b"}));
}

TEST(ParamListModelTest, CatalogueHeadersStayWhenLinesChange)
{
    ParamListModel model(TextId::HeadRecordParameters);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    model.SetLines({{"Address", "1"}, {"Name", "x"}});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Record Parameters");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Content");
    EXPECT_EQ(Column(model, 0), (QStringList{"Address", "Name"}));
}

} // namespace
