#pragma once

#include "analysis/RunStats.h"

#include <cstdint>
#include <string>
#include <vector>

// How the record list marks a cell that is out of one of the run's limits:
// the limit's colour, made readable on the list's white, and a tip naming
// the limit.
struct LimitMark
{
    Rgb colour;
    std::string tip; // in the current edition: "Out of the high limit (8.0℃)"
};

// The out-of-limit cells of a list over the same range the statistics were
// computed for. Rows are the range's rows in record order (the list's table
// rows, whatever the view's sort), columns the list's columns.
class LimitMarks
{
public:
    LimitMarks() = default;
    LimitMarks(const RunStats& stats, const std::vector<ListColumn>& columns);

    // Null for a cell that is within its limits, empty, or outside the list.
    const LimitMark* At(int row, int column) const;
    // The same as an index into Kinds(), -1 for none.
    int IndexAt(int row, int column) const;
    // One mark per limit of the run, in the statistics' order.
    const std::vector<LimitMark>& Kinds() const { return m_marks; }
    int MarkedCells() const { return m_marked; }

private:
    int m_rows = 0;
    int m_columns = 0;
    int m_marked = 0;
    std::vector<std::int8_t> m_cells; // row-major; -1 or an index into m_marks
    std::vector<LimitMark> m_marks;   // one per limit of the run
};
