#pragma once

#include <string>
#include <vector>

// Read access to what a two-dimensional list shows, as the exports read it:
// header titles and cell texts by row and column.
class ListSource
{
public:
    virtual ~ListSource() = default;
    virtual int ColumnCount() const = 0;
    virtual int RowCount() const = 0;
    virtual std::string Title(int column) const = 0;
    virtual std::string Cell(int row, int column) const = 0;
    // Every cell of a row at once, for sources where a row's cells share work
    // (the derived values of a sample). Empty for a row out of range.
    virtual std::vector<std::string> RowCells(int row) const
    {
        std::vector<std::string> cells;
        if (row < 0 || row >= RowCount()) {
            return cells;
        }
        for (int c = 0; c < ColumnCount(); ++c) {
            cells.push_back(Cell(row, c));
        }
        return cells;
    }
};
