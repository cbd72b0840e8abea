/*
 * Sets up a TrendChart for the browser and fills it. SetUpChart gives all display channels names,
 * colours, pens and default scales over an empty data set. ApplyTrendFeed then loads a prepared
 * feed of values, times, limit lines and scales, and the smaller Apply functions change only the
 * scales, the visibility or the zoom window afterwards. Functions that change several settings
 * hold a RefreshOff while they run. The zoom functions instead edit a copy of the current Window()
 * and hand it back in one ShowWindow call.
 */
#include "browser/ChartFeed.h"

#include "chart/TrendChart.h"
#include "model/Texts.h"

namespace {

// Default top of each display channel's scale, indexed by channel.
constexpr std::array<float, kDisplayChannels> kDefaultTop{100, 100, 100, 1500, 8, 150, 10, 10000};
// Each step is one tenth of the matching top, so the default scale shows ten grid divisions (for
// example, 1500 with 150).
constexpr std::array<float, kDisplayChannels> kDefaultStep{10, 10, 10, 150, 0.8f, 15, 1, 1000};
constexpr ChartColor kBlack = ChartRgb(0, 0, 0);

ChartColor ToChart(Rgb c)
{
    return ChartRgb(c.r, c.g, c.b);
}

// Any pen style not listed here is drawn solid.
int ToChart(PenStyle pen)
{
    switch (pen) {
    case PenStyle::Dash:
        return static_cast<int>(ChartPenStyle::Dash);
    case PenStyle::DashDotDot:
        return static_cast<int>(ChartPenStyle::DashDotDot);
    case PenStyle::Solid:
        break;
    }
    return static_cast<int>(ChartPenStyle::Solid);
}

// Turns chart refresh off for the guard's lifetime and back on when it is destroyed, including on
// early returns such as an empty feed. It is not copyable, so each guard re-enables refresh
// exactly once.
class RefreshOff
{
public:
    explicit RefreshOff(TrendChart& chart) : m_chart(chart) { m_chart.EnableRefresh(false); }
    ~RefreshOff() { m_chart.EnableRefresh(true); }
    RefreshOff(const RefreshOff&) = delete;
    RefreshOff& operator=(const RefreshOff&) = delete;

private:
    TrendChart& m_chart;
};

void SetNames(TrendChart& chart, const std::array<std::string, kDisplayChannels>& names,
              const std::array<std::string, kDisplayChannels>& units)
{
    for (int c = 0; c < kDisplayChannels; ++c) {
        const auto i = static_cast<std::size_t>(c);
        chart.SetChannelName(c, names[i].c_str(), units[i].c_str());
    }
}

// The caller must already hold a RefreshOff. The global ApplyYScales yields one scale per channel,
// and each scale is applied right after its channel is selected.
void SetScalesUnlocked(TrendChart& chart, const std::array<ValueRange, kDisplayChannels>& ranges,
                       const ChannelList& channels, int divisions)
{
    chart.SetPlotBkColor(kBlack);
    for (const YScale& s : ::ApplyYScales(ranges, divisions)) {
        chart.SetChannelBkColor(s.channel, kBlack);
        chart.SelectChannel(s.channel);
        chart.SetYRange(s.channel, s.min, s.max);
        chart.SetYGridStep(s.channel, s.gridStep);
    }
    if (channels.count == 1) {
        // The one curve reads against the shared scale: it gets the curve's
        // grid, as its own pane has when stacked, not a fixed 20 units.
        const auto only = static_cast<std::size_t>(channels.channel[0]);
        chart.SetDefaultYRange(ranges[only].min, ranges[only].max);
        chart.SetDefaultYGridStep(::ApplyYScales(ranges, divisions)[only].gridStep);
    }
}

// Visibility is keyed by list position: boxes[k] governs channels.channel[k]. For example,
// channels {3, 5} with boxes {true, false} shows only channel 3. Any channel not in the first
// channels.count entries is hidden.
void SetVisibilityUnlocked(TrendChart& chart, const ChannelList& channels,
                           const std::array<bool, kDisplayChannels>& boxes)
{
    for (int c = 0; c < kDisplayChannels; ++c) {
        bool shown = false;
        for (int k = 0; k < channels.count; ++k) {
            shown = shown || (boxes[static_cast<std::size_t>(k)] &&
                              channels.channel[static_cast<std::size_t>(k)] == c);
        }
        chart.SetChannelVisible(c, shown);
    }
}

} // namespace

// Sizes the chart to one sample so the per-channel settings apply to data. It writes a placeholder
// value 0 at x = now, then drops the size to zero before turning on the dual scale with channels 0
// and 1.
void SetUpChart(TrendChart& chart, const ChannelTexts& texts, std::int64_t now)
{
    RefreshOff off(chart);
    const std::array<int, kDisplayChannels> floats{ChartTypeFloat, ChartTypeFloat, ChartTypeFloat,
                                                   ChartTypeFloat, ChartTypeFloat, ChartTypeFloat,
                                                   ChartTypeFloat, ChartTypeFloat};
    chart.SetDataSize(kDisplayChannels, 1, floats.data());
    chart.SetXRange(0, 1);
    chart.SetXSpan(1);
    chart.SetXGridStep(1.0f / 6.0f);
    chart.SetChannelName(-1, "", nullptr);
    chart.SetReadoutDecimals(-1, 1);
    chart.SetFixedReadoutWidths(true);
    chart.SetStacked(false);
    chart.SetTextFont(7, 14);
    const std::array<int, TrendChart::ReadoutWidthCount> widths{18, 8, 8, 7, 10, 10, 8, 8, 8};
    chart.SetReadoutWidths(static_cast<int>(widths.size()), widths.data());
    chart.SetTimeFormat(true, Text(TextId::ListTimeFormat));
    chart.SetTimeLabelLines(2);
    chart.SetReadoutDecimals(-1, 0);
    chart.SetPlotBkColor(kBlack);
    const auto legend = LegendRows(texts);
    for (int c = 0; c < kDisplayChannels; ++c) {
        const auto i = static_cast<std::size_t>(c);
        chart.SelectChannel(c);
        chart.SetChannelPen(2, static_cast<int>(ChartPenStyle::Solid));
        chart.SetChannelName(c, texts.name[i].c_str(), texts.unit[i].c_str());
        chart.SetChannelColor(c, ToChart(legend[i].colour));
        // The CO2 read-out gets no decimals and the others get one. ApplyTrendFeed later replaces
        // these with the feed's own decimals.
        chart.SetReadoutDecimals(c, c == DisplayCo2 ? 0 : 1);
        chart.SetScaleDecimals(c, 0);
        chart.SetYRange(c, 0, kDefaultTop[i]);
        chart.SetYGridStep(c, kDefaultStep[i]);
        chart.SetYMinSpan(c, 1.0f);
    }
    chart.SetNodeTagSize(0);
    chart.SetValue(0, 0.0f);
    chart.SetXValue(0, now);
    chart.SetDataSize(kDisplayChannels, 0, nullptr);
    chart.SetDualScale(true);
    chart.SetScaleChannel(0, 0);
    chart.SetScaleChannel(1, 1);
    chart.ShowAxisTitles(false);
    chart.EnableSampleSelect(true);
}

void ApplyTrendFeed(TrendChart& chart, const TrendFeed& feed, const ChannelList& channels,
                    const std::array<bool, kDisplayChannels>& boxes, int divisions)
{
    RefreshOff off(chart);
    // The size and the names are set before the empty-feed return, so a feed with no samples still
    // leaves the chart at zero samples with the feed's labels.
    chart.SetDataSize(kDisplayChannels, feed.sampleCount, nullptr);
    SetNames(chart, feed.names, feed.units);
    if (feed.sampleCount == 0) {
        return;
    }
    chart.SetXRange(0, static_cast<float>(feed.x.last));
    chart.SetXSpan(feed.x.span);
    chart.SetXGridStep(static_cast<float>(feed.x.gridStep));
    for (int c = 0; c < kDisplayChannels; ++c) {
        // The read-out shows what the list shows ("1.204 kg/m3", not "1.2").
        chart.SetReadoutDecimals(c, feed.decimals[static_cast<std::size_t>(c)]);
        chart.SelectChannel(c);
        const std::vector<float>& values = feed.values[static_cast<std::size_t>(c)];
        // Each channel's values, and times below, must hold at least sampleCount entries, because
        // they are read by index without a check.
        for (int n = 0; n < feed.sampleCount; ++n) {
            chart.SetValue(n, values[static_cast<std::size_t>(n)]);
        }
    }
    for (int n = 0; n < feed.sampleCount; ++n) {
        chart.SetXValue(n, feed.times[static_cast<std::size_t>(n)]);
    }
    chart.SetDualScale(feed.scales.dual);
    // Left and right scale channels are assigned only in dual mode. Otherwise the previous
    // assignments stay as they are.
    if (feed.scales.dual) {
        chart.SetScaleChannel(0, feed.scales.left);
        chart.SetScaleChannel(1, feed.scales.right);
    }
    for (const ChannelLimitLines& lines : feed.limits) {
        // Index 0 carries the low line and index 1 the high line, in values, colours and styles
        // alike.
        const float values[2] = {lines.low.value, lines.high.value};
        const ChartColor colours[2] = {ToChart(lines.low.colour), ToChart(lines.high.colour)};
        const int styles[2] = {ToChart(lines.low.pen), ToChart(lines.high.pen)};
        chart.SetLimitLines(lines.channel, values, colours, styles);
        chart.ShowLimitLines(lines.channel, lines.low.shown, lines.high.shown);
    }
    SetScalesUnlocked(chart, feed.ranges, channels, divisions);
    chart.SetYMinSpan(0, 1.0f);
    SetVisibilityUnlocked(chart, channels, boxes);
}

// Public form of the scale update: it wraps the shared helper in a refresh guard so the chart
// redraws once.
void ApplyYScales(TrendChart& chart, const std::array<ValueRange, kDisplayChannels>& ranges,
                  const ChannelList& channels, int divisions)
{
    RefreshOff off(chart);
    SetScalesUnlocked(chart, ranges, channels, divisions);
}

void ApplyChannelBoxes(TrendChart& chart, const ChannelList& channels,
                       const std::array<bool, kDisplayChannels>& boxes)
{
    RefreshOff off(chart);
    SetVisibilityUnlocked(chart, channels, boxes);
}

// Only the span and the x grid step change. The other window fields keep the chart's current
// values.
void ApplyXZoom(TrendChart& chart, const XView& view)
{
    ChartWindow window = chart.Window();
    window.span = view.span;
    window.xGridStep = static_cast<float>(view.gridStep);
    chart.ShowWindow(window);
}

// Each given scale overwrites the y window of its own channel. Channels not named in the three
// scales keep their current window.
void ApplyYZoom(TrendChart& chart, const std::array<YScale, 3>& scales)
{
    ChartWindow window = chart.Window();
    for (const YScale& s : scales) {
        window.channels[static_cast<std::size_t>(s.channel)] = {s.min, s.max, s.gridStep};
    }
    chart.ShowWindow(window);
}
