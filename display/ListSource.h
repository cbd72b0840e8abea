#pragma once

#include <string>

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
};
