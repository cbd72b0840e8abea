/*
 * Copies every title and every cell of the list into vectors, then gives them to the model with
 * CompareListCells as its cell order. The order is set before the table.
 */
#include "browser/qt/ParamListSource.h"

#include "display/ListSource.h"
#include "display/RecordTable.h"
#include "qtcommon/ParamListModel.h"

void SetParamList(ParamListModel& model, const ListSource& list)
{
    std::vector<std::string> titles;
    for (int c = 0; c < list.ColumnCount(); ++c) {
        titles.push_back(list.Title(c));
    }
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < list.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < list.ColumnCount(); ++c) {
            row.push_back(list.Cell(r, c));
        }
        rows.push_back(std::move(row));
    }
    model.SetCellOrder(&CompareListCells);
    model.SetTable(std::move(titles), std::move(rows));
}
