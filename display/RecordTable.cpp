/*
 * Builds the data list and the parameter list that the list view and the exports read for one
 * record. SelectSamples turns a time window into a run of sample indexes with two binary searches
 * over sample times. RecordTable maps row n to sample `first + n` and fills column 0 with the row
 * number, column 1 with the local time and the rest with display-channel cells, all through the
 * DisplayContext worked out once at construction. RecordRowPass fills a whole row from one
 * DisplayValues and keeps per-column decimals from the start of the pass. CompareListCells orders
 * two cells for a header-click sort.
 */
#include "display/RecordTable.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

// First index in [0, total) for which pred turns true; pred must be false on
// a prefix and true on the rest.
template <typename Pred> int FirstWhere(int total, Pred pred)
{
    // Example: total 5 with pred true from 3 on: mid 2 is false so lo=3, mid 4 is true so hi=4,
    // mid 3 is true so hi=3, giving 3. A pred that is never true gives total; one that is always
    // true gives 0.
    int lo = 0;
    int hi = total;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (pred(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

int AsciiLower(char c)
{
    // Only A-Z are folded; bytes above 127 compare as unsigned values, so the order does not
    // depend on whether char is signed.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

} // namespace

SampleRange SelectSamples(const TestRecord& record, std::int64_t fromTime, std::int64_t toTime)
{
    const TestParam& param = record.Header.Param;
    const int total = record.SampleCount();
    // Times ascend with the index (the step is never negative), so the range
    // is the run from the first sample not before fromTime up to the first
    // sample after toTime.
    const int first = FirstWhere(
        total, [&](int i) { return fromTime == kOpenEnd || SampleTime(param, i) >= fromTime; });
    // An open fromTime makes the first pred true everywhere (first=0); an open toTime makes this
    // one never true (end=total). With sample times 0,10,20,30 and a window of 5..20, first=1 and
    // end=3, so two rows.
    const int end = FirstWhere(
        total, [&](int i) { return toTime != kOpenEnd && SampleTime(param, i) > toTime; });
    // A toTime before fromTime leaves end below first; the max gives a count of 0 rather than a
    // negative one.
    return {first, std::max(0, end - first)};
}

RecordTable::RecordTable(const TestRecord* record, SampleRange range,
                         std::vector<ListColumn> columns)
    : m_record(record), m_range(range), m_columns(std::move(columns))
{
    // A null record forces an empty range, so RowCount is 0 and Cell never reaches RowTime or
    // RowValues, which dereference m_record without a check.
    if (m_record != nullptr) {
        m_context = DisplayContext::Of(*m_record);
    } else {
        m_range = {};
    }
}

std::string RecordTable::Title(int column) const
{
    if (column < 0 || column >= ColumnCount()) {
        return {};
    }
    return m_columns[static_cast<std::size_t>(column)].title;
}

std::int64_t RecordTable::RowTime(int row) const
{
    // The row must lie in [0, RowCount); Cell and Fill check this before calling.
    return SampleTime(m_record->Header.Param, SampleIndex(row));
}

DisplayValues RecordTable::RowValues(int row) const
{
    return ComputeDisplayValues(m_context,
                                m_record->Samples[static_cast<std::size_t>(SampleIndex(row))]);
}

std::string RecordTable::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) {
        return {};
    }
    const int tableIndex = m_columns[static_cast<std::size_t>(column)].tableIndex;
    // tableIndex 0 is the row number counted from 1, 1 is the local time, and from 2 on it is
    // display channel tableIndex - 2; tableIndex 3, for example, reads channel 1.
    if (tableIndex == 0) {
        return std::to_string(row + 1);
    }
    if (tableIndex == 1) {
        return FormatLocalTime(RowTime(row), Text(TextId::ListTimeFormat));
    }
    return FormatCell(tableIndex - 2, RowValues(row), m_context);
}

namespace {

class RecordRowPass : public ListSource::RowPass
{
public:
    RecordRowPass(const RecordTable& table, const DisplayContext& context,
                  std::string_view timeFormat)
        : m_table(table), m_context(context), m_times(timeFormat)
    {
        // Row-number and time columns get 0, which Fill never reads for them.
        for (const ListColumn& column : table.Columns()) {
            m_decimals.push_back(
                column.tableIndex >= 2 ? CellDecimals(column.tableIndex - 2, context) : 0);
        }
    }

    void Fill(int row, std::vector<std::string>& cells) override
    {
        if (row < 0 || row >= m_table.RowCount()) {
            cells.clear();
            return;
        }
        const std::vector<ListColumn>& columns = m_table.Columns();
        // resize keeps the strings already there, and each one is cleared and appended to, so
        // their storage is reused from row to row.
        cells.resize(columns.size());
        // The row's values are computed once and shared by every channel column.
        const DisplayValues values = m_table.RowValues(row);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::string& cell = cells[c];
            cell.clear();
            const int tableIndex = columns[c].tableIndex;
            if (tableIndex == 0) {
                // An int takes at most 11 characters in decimal, so 16 is always enough.
                char digits[16];
                cell.append(digits, std::to_chars(digits, digits + sizeof digits, row + 1).ptr);
            } else if (tableIndex == 1) {
                m_times.Append(cell, m_table.RowTime(row));
            } else {
                AppendCell(cell, tableIndex - 2, values, m_decimals[c]);
            }
        }
    }

private:
    const RecordTable& m_table;
    const DisplayContext& m_context;
    LocalTimeWriter m_times;
    std::vector<int> m_decimals; // per column, worked out once
};

} // namespace

std::unique_ptr<ListSource::RowPass> RecordTable::BeginRows() const
{
    // Uses the list's own time format; the overload below lets an export choose another.
    return BeginRows(Text(TextId::ListTimeFormat));
}

std::unique_ptr<ListSource::RowPass> RecordTable::BeginRows(std::string_view timeFormat) const
{
    return std::make_unique<RecordRowPass>(*this, m_context, timeFormat);
}

std::string ParamTable::Title(int column) const
{
    if (column == 0) {
        return std::string(Text(TextId::HeadRecordParameters));
    }
    // Any column other than 0 and 1 has an empty title.
    return column == 1 ? std::string(Text(TextId::HeadContent)) : std::string();
}

std::string ParamTable::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    const ParamListLine& line = m_lines[static_cast<std::size_t>(row)];
    return column == 0 ? line.name : column == 1 ? line.content : std::string();
}

int CompareListCells(int column, const std::string& a, const std::string& b)
{
    if (column == 0) {
        // Leading digits are parsed as a number, so "9" sorts before "10"; text with no leading
        // digits counts as 0.
        const long x = std::strtol(a.c_str(), nullptr, 10);
        const long y = std::strtol(b.c_str(), nullptr, 10);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = AsciiLower(a[i]);
        const int y = AsciiLower(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // When one cell is a prefix of the other, the shorter sorts first: "ab" before "abc". "Abc"
    // against "abd" returns -1 at the third character.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
