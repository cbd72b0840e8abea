/*
 * Turns RunStats into display text: BuildStatsTable makes a header from the catalogue's column
 * texts and one row per channel through RowOf, StatsTableTsv joins such a table into tab-separated
 * lines, and LimitLines writes one catalogue-formatted line per limit. Absent figures become the
 * catalogue's none text through None, Number, Extreme and TimeOrNone, and durations go through
 * FormatDuration.
 */
#include "analysis/StatsTable.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <cstdlib>

namespace {

std::string None()
{
    return std::string(Text(TextId::StatsNone));
}

std::string ListTime(std::int64_t t)
{
    return IsoLocalTimeText(t);
}

std::string Number(const std::optional<double>& value, int decimals)
{
    return value ? FormatFixed(*value, decimals) : None();
}

// The min or max cell gets its time in parentheses; with no time the whole cell is the none text,
// even when a value text exists.
std::string Extreme(const std::string& cell, const std::optional<std::int64_t>& time)
{
    return time ? cell + " (" + ListTime(*time) + ")" : None();
}

std::vector<std::string> RowOf(const ChannelStats& c)
{
    // Events and seconds out are summed over all limits of the channel; a channel with no limits
    // shows the none text in both columns rather than 0.
    int events = 0;
    std::int64_t secondsOut = 0;
    for (const LimitStats& limit : c.limits) {
        events += limit.events;
        secondsOut += limit.secondsOut;
    }
    const bool limited = !c.limits.empty();
    // Mean, standard deviation and MKT get one decimal more than the channel's own values, so a
    // channel of 2 decimals shows them with 3.
    const int decimals = c.decimals + 1;
    return {c.name + "(" + c.unit + ")",
            std::to_string(c.count),
            Extreme(c.minText, c.minTime),
            Extreme(c.maxText, c.maxTime),
            Number(c.mean, decimals),
            Number(c.sd, decimals),
            Number(c.mkt, decimals),
            limited ? std::to_string(events) : None(),
            limited ? FormatDuration(secondsOut) : None()};
}

std::string TimeOrNone(const std::optional<std::int64_t>& t)
{
    return t ? ListTime(*t) : None();
}

} // namespace

StatsTable BuildStatsTable(const RunStats& stats)
{
    StatsTable table;
    for (const TextId id :
         {TextId::StatsColumnChannel, TextId::StatsColumnCount, TextId::StatsColumnMin,
          TextId::StatsColumnMax, TextId::StatsColumnMean, TextId::StatsColumnSd,
          TextId::StatsColumnMkt, TextId::StatsColumnEvents, TextId::StatsColumnTimeOut}) {
        table.header.emplace_back(Text(id));
    }
    for (const ChannelStats& channel : stats.channels) {
        table.rows.push_back(RowOf(channel));
    }
    return table;
}

std::string StatsTableTsv(const StatsTable& table)
{
    std::string out;
    // Cells are joined by tabs with none before the first, and every line, the header included,
    // ends in a newline; an empty row gives a bare newline.
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out += (i == 0 ? "" : "\t") + cells[i];
        }
        out += '\n';
    };
    line(table.header);
    for (const auto& row : table.rows) {
        line(row);
    }
    return out;
}

std::vector<std::string> LimitLines(const RunStats& stats)
{
    std::vector<std::string> lines;
    for (const ChannelStats& c : stats.channels) {
        const std::string title = c.name + "(" + c.unit + ")";
        for (const LimitStats& limit : c.limits) {
            const std::string_view kind =
                Text(limit.kind == LimitKind::Low ? TextId::StatsLimitLow : TextId::StatsLimitHigh);
            // The catalogue's format string takes, in this order, the title, the low or high word,
            // the limit at the channel's decimals, the event count, the time out, the longest
            // event, and the first and last start.
            lines.push_back(FormatPrintf(
                Text(TextId::StatsLimitLine).data(), title.c_str(), std::string(kind).c_str(),
                FormatFixed(limit.value, c.decimals).c_str(), limit.events,
                FormatDuration(limit.secondsOut).c_str(),
                FormatDuration(limit.longestSeconds).c_str(), TimeOrNone(limit.firstStart).c_str(),
                TimeOrNone(limit.lastStart).c_str()));
        }
    }
    return lines;
}

std::string FormatDuration(std::int64_t seconds)
{
    // The sign is taken off first so hours, minutes and seconds come out non-negative: 3725 gives
    // "1:02:05" and -90 gives "-0:01:30".
    const std::int64_t s = std::llabs(seconds);
    return FormatPrintf("%s%lld:%02d:%02d", seconds < 0 ? "-" : "",
                        static_cast<long long>(s / 3600), static_cast<int>(s / 60 % 60),
                        static_cast<int>(s % 60));
}
