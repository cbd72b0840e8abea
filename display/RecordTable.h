#pragma once

#include "display/DisplayChannels.h"
#include "display/DisplayValues.h"
#include "display/ListSource.h"
#include "model/ParamRows.h"
#include "model/TestRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// Bound of a time range; -1 leaves that end open.
inline constexpr std::int64_t kOpenEnd = -1;

// The samples whose time lies in a range. Sample times never decrease, so the
// samples in any range are one run of consecutive indexes.
struct SampleRange
{
    int first = 0;
    int count = 0;
};
SampleRange SelectSamples(const TestRecord& record, std::int64_t fromTime, std::int64_t toTime);

// The data list of one record over a range: its columns and, on demand, the
// cells of each row. Row n is the n-th sample of the range and numbers from 1.
class RecordTable : public ListSource
{
public:
    RecordTable() = default;
    RecordTable(const TestRecord* record, SampleRange range, std::vector<ListColumn> columns);

    int ColumnCount() const override { return static_cast<int>(m_columns.size()); }
    int RowCount() const override { return m_range.count; }
    std::string Title(int column) const override;
    std::string Cell(int row, int column) const override;
    std::unique_ptr<RowPass> BeginRows() const override;
    // A pass whose date-time column takes `timeFormat` (FormatCivilTime's
    // form) instead of the list's own.
    std::unique_ptr<RowPass> BeginRows(std::string_view timeFormat) const;

    const std::vector<ListColumn>& Columns() const { return m_columns; }
    SampleRange Range() const { return m_range; }
    // The record the rows come from; null for an empty table.
    const TestRecord* Record() const { return m_record; }
    int SampleIndex(int row) const { return m_range.first + row; }
    std::int64_t RowTime(int row) const;
    DisplayValues RowValues(int row) const;

private:
    const TestRecord* m_record = nullptr;
    DisplayContext m_context;
    SampleRange m_range;
    std::vector<ListColumn> m_columns;
};

// The parameter list: "Record Parameters" / "Content" and one row per line.
class ParamTable : public ListSource
{
public:
    ParamTable() = default;
    explicit ParamTable(std::vector<ParamListLine> lines) : m_lines(std::move(lines)) {}

    int ColumnCount() const override { return 2; }
    int RowCount() const override { return static_cast<int>(m_lines.size()); }
    std::string Title(int column) const override;
    std::string Cell(int row, int column) const override;

private:
    std::vector<ParamListLine> m_lines;
};

// How a header click orders two cells of a column: the record numbers of
// column 0 as integers, every other column as text ignoring ASCII case.
// Negative, zero or positive like strcmp.
int CompareListCells(int column, const std::string& a, const std::string& b);
