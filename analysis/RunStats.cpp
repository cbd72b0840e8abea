/*
 * Computes run statistics from the numbers the record list would print. ReadRange formats each
 * value column's cell for every sample in the range and reads it back, and StatsOf turns one
 * column's series into moments, MKT and limit excursions. ComputeRunStats clamps the range, builds
 * the list's columns, reads the range once, then works out coverage, gaps and the per-channel
 * figures. Limits go through the same cell formatting, so a sample and a limit are compared as
 * printed.
 */
#include "analysis/RunStats.h"

#include "analysis/CellNumbers.h"
#include "display/DisplayValues.h"
#include "display/TrendFeed.h"
#include "model/DeviceModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

// The value columns and, per column, the numbers of its cells over the range.
struct RangeValues
{
    // DisplayChannel of each value column in list order; values[c] is the series for channels[c],
    // and times holds one entry per sample.
    std::vector<int> channels;
    std::vector<std::vector<double>> values;
    std::vector<std::int64_t> times;
};

RangeValues ReadRange(const TestRecord& record, SampleRange range,
                      const std::vector<ListColumn>& columns)
{
    RangeValues out;
    for (const ListColumn& column : columns) {
        // Columns below tableIndex 2 carry no channel value; tableIndex 3, for example, maps to
        // channel 1.
        if (column.tableIndex >= 2) {
            out.channels.push_back(column.tableIndex - 2);
        }
    }
    const auto count = static_cast<std::size_t>(range.count);
    out.values.assign(out.channels.size(), std::vector<double>(count));
    out.times.resize(count);
    const DisplayContext context = DisplayContext::Of(record);
    // One CellNumbers per column gives each its own cache. All of them refer to the local context,
    // which outlives this loop, and the reserve spares the vector from relocating the large slot
    // tables as it grows.
    std::vector<CellNumbers> cells;
    cells.reserve(out.channels.size());
    for (const int channel : out.channels) {
        cells.emplace_back(channel, context);
    }
    for (std::size_t n = 0; n < count; ++n) {
        const int index = range.first + static_cast<int>(n);
        // Sample times are derived from the header parameters and the index rather than read from
        // the sample.
        out.times[n] = SampleTime(record.Header.Param, index);
        const DisplayValues values =
            ComputeDisplayValues(context, record.Samples[static_cast<std::size_t>(index)]);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Display values are computed once per sample and shared by every column.
            out.values[c][n] = cells[c].Of(values);
        }
    }
    return out;
}

// A limit as the channel's cells would print it, so that a sample printed as
// 46.4 is at a limit printed as 46.4 whatever float lies behind either.
double LimitAsCell(int channel, float limit, const DisplayContext& context)
{
    // Every other channel stays zero, since a channel's cell depends on its own value alone.
    DisplayValues values{};
    values[static_cast<std::size_t>(channel)] = limit;
    return CellNumber(FormatCell(channel, values, context));
}

std::vector<LimitStats> LimitsOf(int channel, const TestRecord& record,
                                 const std::vector<LimitOverride>& overrides)
{
    std::vector<LimitStats> out;
    const AlarmLimits limits = AlarmLimitsOf(record.Header.Param, record.DeviceType);
    const DisplayContext context = DisplayContext::Of(record);
    // The record's own low and high lines for this channel, low first. A line that is not shown
    // gives no limit.
    for (const ChannelLimitLines& lines : LimitLinesFor(record.DeviceType, limits)) {
        if (lines.channel != channel) {
            continue;
        }
        for (const auto& [kind, line] :
             {std::pair{LimitKind::Low, lines.low}, std::pair{LimitKind::High, lines.high}}) {
            if (!line.shown) {
                continue;
            }
            LimitStats s;
            s.kind = kind;
            s.value = LimitAsCell(channel, line.value, context);
            // For CO2 only values strictly above the limit count as out, as FindExcursions applies
            // it.
            s.strict = channel == DisplayCo2;
            s.colour = line.colour;
            // A limit whose printed form reads back as NaN, an empty cell, is dropped.
            if (std::isfinite(s.value)) {
                out.push_back(s);
            }
        }
    }
    // Overrides take precedence: one replaces the value of the limit of the same kind, or is
    // inserted, low at the front and high at the back, so the order stays low then high. A later
    // override of the same kind wins.
    for (const LimitOverride& given : overrides) {
        if (given.channel != channel || !std::isfinite(given.value)) {
            continue;
        }
        auto same = std::find_if(out.begin(), out.end(),
                                 [&given](const LimitStats& l) { return l.kind == given.kind; });
        if (same == out.end()) {
            LimitStats s;
            s.kind = given.kind;
            s.strict = channel == DisplayCo2;
            s.colour = given.kind == LimitKind::Low ? Rgb{0, 60, 200} : Rgb{210, 0, 0};
            same = out.insert(given.kind == LimitKind::Low ? out.begin() : out.end(), s);
        }
        // The override's value is used exactly as given, without rounding it through the cell
        // format.
        same->value = given.value;
        same->given = true;
    }
    return out;
}

void CountExcursions(LimitStats& limit, std::span<const double> values,
                     std::span<const std::int64_t> times, std::int64_t interval)
{
    const Excursions e = FindExcursions(values, {limit.kind, limit.value, limit.strict});
    limit.events = e.events;
    limit.samplesOut = e.samplesOut;
    // The interval is multiplied by the samples out regardless of gaps, so 3 samples at 60 s give
    // 180 s.
    limit.secondsOut = static_cast<std::int64_t>(e.samplesOut) * interval;
    limit.longestSeconds = static_cast<std::int64_t>(e.longestSamples) * interval;
    if (e.events > 0) {
        // Event start indexes are relative to the range, and so is times.
        limit.firstStart = times[static_cast<std::size_t>(e.firstStart)];
        limit.lastStart = times[static_cast<std::size_t>(e.lastStart)];
    }
    for (std::size_t i = 0; i < e.starts.size(); ++i) {
        // Spans are half-open [start, start + length) indexes into the range, which LimitMarks
        // uses as its rows.
        limit.spans.emplace_back(e.starts[i], e.starts[i] + e.lengths[i]);
    }
}

std::string CellText(const TestRecord& record, int channel, int sample)
{
    const DisplayContext context = DisplayContext::Of(record);
    // Reformats a single sample, which is used only for the min and max cells of each channel.
    return FormatCell(
        channel, ComputeDisplayValues(context, record.Samples[static_cast<std::size_t>(sample)]),
        context);
}

// Digits after the decimal point of a cell, which the figures derived from
// the cells keep one more of.
int DecimalsOf(const std::string& cell)
{
    // For "46.40℃" the point is at 2 and the digits end at 5, which gives 2; "12" gives 0.
    const std::size_t point = cell.find('.');
    if (point == std::string::npos) {
        return 0;
    }
    const std::size_t end = cell.find_first_not_of("0123456789", point + 1);
    return static_cast<int>((end == std::string::npos ? cell.size() : end) - point - 1);
}

ChannelStats StatsOf(int channel, const std::vector<ListColumn>& columns,
                     std::span<const double> values, const RangeValues& range, int first,
                     const TestRecord& record, std::int64_t interval, const StatsOptions& options)
{
    ChannelStats s;
    s.channel = channel;
    for (const ListColumn& column : columns) {
        // The column's title supplies the name and unit; if several columns match, the last one
        // wins.
        if (column.tableIndex == channel + 2) {
            std::tie(s.name, s.unit) = SplitColumnTitle(column.title);
        }
    }
    const Moments m = ComputeMoments(values);
    s.count = m.count;
    s.missing = m.missing;
    // Only this column's finite cells count as present, so empty cells lower its coverage below
    // the run's.
    s.coverage = Coverage(m.count, range.times, interval);
    if (m.count > 0) {
        s.min = m.min;
        s.max = m.max;
        s.minTime = range.times[static_cast<std::size_t>(m.minIndex)];
        s.maxTime = range.times[static_cast<std::size_t>(m.maxIndex)];
        // minIndex is relative to the range, so first is added to reach the record's sample.
        s.minText = CellText(record, channel, first + m.minIndex);
        s.maxText = CellText(record, channel, first + m.maxIndex);
        s.decimals = std::max(DecimalsOf(s.minText), DecimalsOf(s.maxText));
    }
    s.mean = m.mean;
    s.sd = m.sd;
    if (channel == DisplayTemp) {
        // The scale comes from the record's units, so MKT converts Fahrenheit values to kelvin
        // correctly.
        const bool fahrenheit = UnitsOf(record.Header.Param, record.DeviceType).fahrenheit;
        s.mkt = MeanKineticTemperature(
            values, fahrenheit ? TemperatureScale::Fahrenheit : TemperatureScale::Celsius,
            options.activationEnergyKJ);
    }
    s.limits = LimitsOf(channel, record, options.limits);
    for (LimitStats& limit : s.limits) {
        CountExcursions(limit, values, range.times, interval);
    }
    return s;
}

} // namespace

std::pair<std::string, std::string> SplitColumnTitle(const std::string& title)
{
    // Without a parenthesis the whole title is the name and the unit is empty. A missing ")"
    // leaves the rest of the title as the unit.
    const std::size_t open = title.find('(');
    if (open == std::string::npos) {
        return {title, {}};
    }
    std::string unit = title.substr(open + 1);
    if (!unit.empty() && unit.back() == ')') {
        unit.pop_back();
    }
    return {title.substr(0, open), unit};
}

RunStats ComputeRunStats(const TestRecord& record, SampleRange range, const StatsOptions& options)
{
    RunStats stats;
    stats.deviceType = record.DeviceType;
    stats.model = IsKnownModel(record.DeviceType) ? std::string(ModelPrefix(record.DeviceType))
                                                  : std::string();
    stats.intervalSeconds = IntervalSeconds(record.Header.Param);
    // With 100 samples, {90, 50} clamps to first 90 and count 10, and {120, 5} clamps to first 100
    // and count 0.
    const int first = std::clamp(range.first, 0, record.SampleCount());
    const int count = std::clamp(range.count, 0, record.SampleCount() - first);
    stats.samples = count;
    // An empty range returns with no channels, no from and to, and zero coverage.
    if (count == 0) {
        return stats;
    }
    // The columns come from the default channel texts, and these decide which channels get
    // statistics and in what order.
    ChannelTexts texts = ChannelTexts::Initial();
    const std::vector<ListColumn> columns =
        SetValueColumnTitles(record.DeviceType, record.Header.Param, texts);
    const RangeValues values = ReadRange(record, {first, count}, columns);
    stats.from = values.times.front();
    stats.to = values.times.back();
    stats.coverage = Coverage(count, values.times, stats.intervalSeconds);
    for (const TimeGap& gap : FindGaps(values.times, stats.intervalSeconds)) {
        // The gap's index into the range becomes the time of the sample before it.
        stats.gaps.push_back({values.times[static_cast<std::size_t>(gap.after)], gap.seconds});
    }
    for (std::size_t c = 0; c < values.channels.size(); ++c) {
        stats.channels.push_back(StatsOf(values.channels[c], columns, values.values[c], values,
                                         first, record, stats.intervalSeconds, options));
    }
    return stats;
}
