/*
 * Builds, from a run's statistics, a grid of small indexes with one per list cell, each naming the
 * limit the cell is out of, plus one LimitMark per limit with its colour and tip. The constructor
 * finds each channel's list column and then paints every excursion span of that channel's limits
 * into the column. At and IndexAt read the grid back with bounds checks.
 */
#include "analysis/LimitMarks.h"

#include "display/ColourContrast.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

namespace {

constexpr Rgb kListBackground{255, 255, 255};

} // namespace

LimitMarks::LimitMarks(const RunStats& stats, const std::vector<ListColumn>& columns)
    : m_rows(stats.samples), m_columns(static_cast<int>(columns.size()))
{
    m_cells.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns), -1);
    for (const ChannelStats& channel : stats.channels) {
        int column = -1;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Value columns sit at tableIndex channel + 2, the same offset ReadRange uses. If
            // several columns match, the last one wins.
            if (columns[i].tableIndex == channel.channel + 2) {
                column = static_cast<int>(i);
            }
        }
        if (column < 0) {
            continue;
        }
        for (const LimitStats& limit : channel.limits) {
            const std::string kind(Text(limit.kind == LimitKind::Low ? TextId::StatsLimitLow
                                                                     : TextId::StatsLimitHigh));
            const std::string value = FormatFixed(limit.value, channel.decimals) + channel.unit;
            const auto index = static_cast<std::int8_t>(m_marks.size());
            m_marks.push_back({ReadableOn(limit.colour, kListBackground),
                               FormatPrintf(Text(TextId::StatsOutOfLimitTip).data(), kind.c_str(),
                                            value.c_str())});
            for (const auto& [start, end] : limit.spans) {
                // Span ends are clamped to the grid, so a span reaching past the range's rows is
                // cut off.
                for (int row = std::max(start, 0); row < std::min(end, m_rows); ++row) {
                    std::int8_t& cell = m_cells[static_cast<std::size_t>(row) *
                                                    static_cast<std::size_t>(m_columns) +
                                                static_cast<std::size_t>(column)];
                    // A cell covered by two limits keeps the earlier limit and counts only once in
                    // m_marked.
                    if (cell < 0) {
                        cell = index;
                        ++m_marked;
                    }
                }
            }
        }
    }
}

int LimitMarks::IndexAt(int row, int column) const
{
    // Outside the grid, and for a default-constructed LimitMarks with 0 rows, this gives -1, so At
    // returns null.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) {
        return -1;
    }
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                   static_cast<std::size_t>(column)];
}

const LimitMark* LimitMarks::At(int row, int column) const
{
    const int index = IndexAt(row, column);
    return index < 0 ? nullptr : &m_marks[static_cast<std::size_t>(index)];
}
