/*
 * Prepares everything the trend chart draws for one record's range of samples. ComputeTrendFeed
 * walks the samples once, storing each channel's values and times and keeping each channel's
 * lowest and highest finite value. It then fills non-finite gaps, turns the working ranges and the
 * alarm limits into vertical ranges through RoundRanges, merges the two left-scale channels for
 * models with three or more quantities, settles the dew-point range and enforces a minimum span.
 * ApplyYScales, XZoom and YZoom later derive grid steps and zoomed views from those stored ranges
 * without changing them.
 */
#include "display/TrendFeed.h"

#include "display/DisplayValues.h"
#include "model/ModelTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Multiplies the visible span: entry 0 widens it tenfold, entry 3 (kXZoomRestore) keeps it, and
// entry 6 shows a tenth.
constexpr std::array<double, kXZoomEntries> kXZoomFactors{10, 5, 2, 1, 0.5, 0.2, 0.1};
// Divides the top of a scale; entry 0 (kYZoomRestore) leaves it as it is.
constexpr std::array<float, kYZoomEntries> kYZoomFactors{1.0f, 1.2f, 1.5f, 2.0f, 4.0f, 8.0f, 16.0f};

// trunc toward zero of a value that, after the checks upstream, is finite and
// within the instruments' ranges.
long long Trunc(double v)
{
    return static_cast<long long>(v);
}

float SnapLowerEnd(float min)
{
    // A bottom of 0 or above becomes 0; from -1 to -40 it drops to the next multiple of 10 at or
    // below it (-15 gives -20); anything below -40 gives -50.
    if (min >= 0) {
        return 0;
    }
    if (min >= -10) {
        return -10;
    }
    if (min >= -20) {
        return -20;
    }
    if (min >= -30) {
        return -30;
    }
    if (min >= -40) {
        return -40;
    }
    return -50;
}

void Widen(float& max, float& min, float high, float low)
{
    max = std::max(max, high);
    min = std::min(min, low);
}

// Channels whose working maximum starts at 0, so their scale always shows 0.
bool MaxStartsAtZero(int channel)
{
    return channel == DisplayPressure || channel == DisplayNoise || channel == DisplayCo2;
}

// Fills the gaps a non-finite value leaves: hold the last finite value; the
// samples before the first finite one take that first value.
void BridgeGaps(std::vector<float>& values, const std::vector<bool>& finite)
{
    // `finite` must be as long as `values`. Example: values [nan, 3, nan, 5] with flags [f, t, f,
    // t] become [3, 3, 3, 5]; a channel with no finite value at all becomes all zeros.
    std::size_t firstFinite = values.size();
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (finite[n]) {
            firstFinite = n;
            break;
        }
    }
    if (firstFinite == values.size()) {
        std::fill(values.begin(), values.end(), 0.0f);
        return;
    }
    float last = values[firstFinite];
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (finite[n]) {
            last = values[n];
        } else {
            values[n] = last;
        }
    }
}

} // namespace

XAxis XAxisFor(int shownRecords)
{
    XAxis x;
    // At least 6, so there are six grid steps even for a short run. 100 samples give last 99 and a
    // grid step of (99+5)/6 = 17; a single sample gives last 6 and a step of 1.
    x.last = std::max(shownRecords - 1, 6);
    // Restore (1x) shows the whole run, in six grid steps.
    x.span = x.last;
    x.gridStep = (x.last + 5) / 6;
    return x;
}

AlarmLimits AlarmLimitsOf(const TestParam& param, int deviceType)
{
    AlarmLimits limits;
    // A sound-level meter sets only the noise limits; for any other model the temperature and
    // humidity limits are set, and CO2 only where the model has a CO2 limit. Limits that are not
    // set stay 0.
    if (MeasuresSoundLevel(deviceType)) {
        limits.noiseLow = TenthsFromRaw(param.AlarmLow);
        limits.noiseHigh = TenthsFromRaw(param.AlarmHigh);
        return limits;
    }
    const TempAlarmLimits temp = GetTempAlarmLimits(param);
    limits.tempLow = temp.low;
    limits.tempHigh = temp.high;
    limits.humiLow = TenthsFromRaw(param.HumiAlarmLow);
    limits.humiHigh = TenthsFromRaw(param.HumiAlarmHigh);
    if (HasCo2Limit(deviceType)) {
        limits.co2 = static_cast<float>(Co2AlarmOf(param));
    }
    return limits;
}

ValueRange TenRounding(float max, float min)
{
    ValueRange r;
    // Max 23.4 gives Trunc(33.3)=33, then 30; min -3.2 gives Trunc(-13.1)=-13, then -10 (the
    // integer division truncates toward zero). Max 5 with min 2 gives 10 and 0.
    r.max = static_cast<float>(10 * (Trunc(static_cast<double>(max) + 9.9) / 10));
    r.min = static_cast<float>(10 * (Trunc(static_cast<double>(min) - 9.9) / 10));
    // A spread of 10 or less is widened to exactly 10 above the rounded bottom.
    if (r.max - r.min <= 10) {
        r.max = r.min + 10;
    }
    r.min = SnapLowerEnd(r.min);
    return r;
}

ValueRange StepRounding(float max, float min, int step)
{
    ValueRange r;
    // With step 100, max 1013 gives Trunc(1112.9)=1112, so 1100; min 990 gives Trunc(890.1)=890,
    // so 800.
    r.max = static_cast<float>(step * (Trunc(static_cast<double>(max) + step - 0.1) / step));
    r.min = static_cast<float>(step * (Trunc(static_cast<double>(min) - step + 0.1) / step));
    if (r.max - r.min <= static_cast<float>(step)) {
        r.max = r.min + static_cast<float>(step);
    }
    return r;
}

std::array<ValueRange, kDisplayChannels>
RoundRanges(const std::array<WorkingRange, kDisplayChannels>& work, const AlarmLimits& limits,
            int deviceType, const RecordUnits& units)
{
    std::array<ValueRange, kDisplayChannels> out{};
    auto hi = [&](int c) { return work[static_cast<std::size_t>(c)].hi; };
    auto lo = [&](int c) { return work[static_cast<std::size_t>(c)].lo; };

    // Working range 0 is widened by the dew point, when any finite one came, and by the
    // temperature limits. A model whose temperature limits stay 0 therefore always has 0 on this
    // scale.
    float max = hi(0);
    float min = lo(0);
    if (work[DisplayDewPoint].any) {
        Widen(max, min, hi(DisplayDewPoint), lo(DisplayDewPoint));
    }
    Widen(max, min, limits.tempHigh, limits.tempLow);
    out[DisplayTemp] = TenRounding(max, min);

    max = hi(1);
    min = lo(1);
    Widen(max, min, limits.humiHigh, limits.humiLow);
    out[DisplayHumi] = TenRounding(max, min);

    // The pressure step is 10 when the pressure unit code is 2, and 100 otherwise.
    out[DisplayPressure] = StepRounding(hi(3), lo(3), units.pressureCode == 2 ? 10 : 100);

    // The CO2 top reaches at least the CO2 alarm limit, so the limit line stays on the scale.
    out[DisplayCo2] = StepRounding(std::max(hi(7), limits.co2), lo(7), 100);

    // The differential pressure, the flow and the sound level off the
    // sound-level meter have no rounding rule: their scale spans the samples.
    out[DisplayDiffP] = {lo(4), hi(4)};
    out[DisplayFlow] = {lo(6), hi(6)};
    max = hi(5);
    min = lo(5);
    if (MeasuresSoundLevel(deviceType)) {
        Widen(max, min, limits.noiseHigh, limits.noiseLow);
    }
    out[DisplayNoise] = {min, max};

    // A default only; ComputeTrendFeed replaces the dew-point range once it has merged the scales.
    out[DisplayDewPoint] = out[DisplayTemp];
    return out;
}

ScaleChoice ChooseScales(int deviceType)
{
    // One quantity gives a single left scale on channel 0. Two give channels 0 and 1 on their own
    // scales. Three or more put CO2, or pressure when there is no CO2, on the right, so channels 0
    // and 1 share the left scale.
    const int quantities = MeasuredQuantityCount(deviceType);
    if (quantities == 1) {
        return {false, 0, 1};
    }
    if (quantities == 2) {
        return {true, 0, 1};
    }
    return {true, 0, HasChannel(deviceType, ChannelCo2) ? DisplayCo2 : DisplayPressure};
}

std::vector<ChannelLimitLines> LimitLinesFor(int deviceType, const AlarmLimits& limits)
{
    // Colours and pens come from the legend rows built from the initial channel texts.
    const auto rows = LegendRows(ChannelTexts::Initial());
    auto line = [&rows](float value, int row) {
        const LegendRow& r = rows[static_cast<std::size_t>(row)];
        return LimitLine{value, r.colour, r.pen, true};
    };
    std::vector<ChannelLimitLines> lines;
    if (MeasuresSoundLevel(deviceType)) {
        lines.push_back({DisplayNoise, line(limits.noiseLow, kLegendLowAlarmDb),
                         line(limits.noiseHigh, kLegendHighAlarmDb)});
        return lines;
    }
    lines.push_back({DisplayTemp, line(limits.tempLow, kLegendLowAlarmT),
                     line(limits.tempHigh, kLegendHighAlarmT)});
    if (MeasuredQuantityCount(deviceType) > 1) {
        lines.push_back({DisplayHumi, line(limits.humiLow, kLegendLowAlarmRH),
                         line(limits.humiHigh, kLegendHighAlarmRH)});
    }
    if (HasCo2Limit(deviceType)) {
        const Rgb co2 = rows[kLegendCo2Alarm].colour;
        // The CO2 low line sits at 0 and is not shown; only the high limit is drawn.
        lines.push_back({DisplayCo2, LimitLine{0.0f, co2, PenStyle::Dash, false},
                         LimitLine{limits.co2, co2, PenStyle::DashDotDot, true}});
    }
    return lines;
}

TrendFeed ComputeTrendFeed(const TestRecord& record, SampleRange range, const ChannelTexts& texts,
                           const std::array<ValueRange, kDisplayChannels>& previousRanges)
{
    TrendFeed feed;
    const int deviceType = record.DeviceType;
    feed.names = texts.name;
    feed.units = texts.unit;
    const DisplayContext cells = DisplayContext::Of(record);
    for (int c = 0; c < kDisplayChannels; ++c) {
        feed.decimals[static_cast<std::size_t>(c)] = CellDecimals(c, cells);
    }
    feed.ranges = previousRanges;
    feed.scales = ChooseScales(deviceType);
    const AlarmLimits limits = AlarmLimitsOf(record.Header.Param, deviceType);
    feed.limits = LimitLinesFor(deviceType, limits);
    // A first beyond the samples is clamped to their count, and the count to what remains: 50
    // samples with first 40 and count 20 give 10 samples.
    const int first = std::clamp(range.first, 0, record.SampleCount());
    feed.sampleCount = std::clamp(range.count, 0, record.SampleCount() - first);
    if (feed.sampleCount == 0) {
        // An empty range returns the previous ranges as they were, with a default X axis and no
        // values.
        return feed;
    }
    feed.x = XAxisFor(feed.sampleCount);

    const auto count = static_cast<std::size_t>(feed.sampleCount);
    for (auto& channel : feed.values) {
        channel.resize(count);
    }
    feed.times.resize(count);
    std::array<std::vector<bool>, kDisplayChannels> finite;
    for (auto& f : finite) {
        f.assign(count, true);
    }
    // Gap bridging runs only when some value was not finite.
    bool anyGap = false;
    std::array<WorkingRange, kDisplayChannels> work{};

    const DisplayContext context = DisplayContext::Of(record);
    const TestParam& param = record.Header.Param;
    for (std::size_t n = 0; n < count; ++n) {
        const int i = first + static_cast<int>(n);
        const DisplayValues v =
            ComputeDisplayValues(context, record.Samples[static_cast<std::size_t>(i)]);
        for (std::size_t c = 0; c < kDisplayChannels; ++c) {
            const float value = v[c];
            feed.values[c][n] = value;
            if (!std::isfinite(value)) {
                finite[c][n] = false;
                anyGap = true;
                continue;
            }
            WorkingRange& w = work[c];
            // The first finite value seeds the channel. For pressure, noise and CO2 the top starts
            // at no less than 0, so a run of all-negative values still keeps 0 on its scale.
            if (!w.any) {
                w.lo = value;
                w.hi = MaxStartsAtZero(static_cast<int>(c)) ? std::max(0.0f, value) : value;
                w.any = true;
            } else {
                w.hi = std::max(w.hi, value);
                w.lo = std::min(w.lo, value);
            }
        }
        feed.times[n] = SampleTime(param, i);
    }
    if (anyGap) {
        for (std::size_t c = 0; c < kDisplayChannels; ++c) {
            BridgeGaps(feed.values[c], finite[c]);
        }
    }

    feed.ranges = RoundRanges(work, limits, deviceType, UnitsOf(param, deviceType));
    // Channels 0 and 1 share the left scale here, so both take the union: temperature 0..30 with
    // humidity 20..70 gives 0..70 for both.
    if (MeasuredQuantityCount(deviceType) >= 3) {
        const ValueRange both{std::min(feed.ranges[0].min, feed.ranges[1].min),
                              std::max(feed.ranges[0].max, feed.ranges[1].max)};
        feed.ranges[0] = both;
        feed.ranges[1] = both;
    }
    if (ModelRowOf(deviceType).airDensity && work[DisplayDewPoint].any) {
        // Air density (about 1.2 kg/m3) would lie flat along a temperature
        // scale: it gets a scale of its own, spanning its samples.
        feed.ranges[DisplayDewPoint] = {work[DisplayDewPoint].lo, work[DisplayDewPoint].hi};
    } else {
        // The dew point is drawn against the left scale, so it takes that
        // scale's range as the axis shows it, after any merging.
        feed.ranges[DisplayDewPoint] = feed.ranges[DisplayTemp];
    }
    for (ValueRange& r : feed.ranges) {
        // A flat channel, or one with no finite sample (0..0), gets a span of 1 so the axis still
        // has a height.
        if (r.max - r.min < 0.005f) {
            r.max = r.min + 1;
        }
    }
    return feed;
}

std::array<YScale, kDisplayChannels>
ApplyYScales(const std::array<ValueRange, kDisplayChannels>& ranges, int divisions)
{
    std::array<YScale, kDisplayChannels> scales{};
    const int d = std::max(divisions, 1);
    for (int c = 0; c < kDisplayChannels; ++c) {
        const ValueRange& r = ranges[static_cast<std::size_t>(c)];
        // Divisions below 1 count as 1. A step above 20 is truncated to a multiple of d: range
        // 0..1234 with d=10 gives 123.4 and then 120.
        float step = (r.max - r.min) / static_cast<float>(d);
        if (step > 20) {
            step = static_cast<float>(d * Trunc(step / static_cast<float>(d)));
        }
        scales[static_cast<std::size_t>(c)] = {c, r.min, r.max, step};
    }
    return scales;
}

XView XZoom(int xSpan, int entry)
{
    const double factor =
        kXZoomFactors[static_cast<std::size_t>(std::clamp(entry, 0, kXZoomEntries - 1))];
    // xSpan 99 at entry 0 gives 990 and a grid step of Trunc(165.5)=165; at entry 6 it gives 9.9,
    // which becomes span 9 with a grid step of 2. A span below 1 is raised to 1.
    double span = xSpan * factor;
    if (span < 1) {
        span = 1;
    }
    XView view;
    view.span = static_cast<int>(span);
    view.gridStep = std::max(1, static_cast<int>(span / 6 + 0.5));
    return view;
}

std::array<YScale, 3> YZoom(const std::array<ValueRange, kDisplayChannels>& ranges, int entry)
{
    const float f =
        kYZoomFactors[static_cast<std::size_t>(std::clamp(entry, 0, kYZoomEntries - 1))];
    std::array<YScale, 3> scales{};
    for (int c = 0; c < 3; ++c) {
        const ValueRange& r = ranges[static_cast<std::size_t>(c)];
        // A scale of its own (air density) need not start near zero: dividing
        // its top would put it below its bottom, so its span is divided.
        const bool own = c == DisplayDewPoint && !(r == ranges[DisplayTemp]);
        // The bottom stays put and the grid has ten divisions: 0..70 at entry 3 (factor 2) gives
        // 0..35 with a step of 3.5. An own-scale range of 1.1..1.3 at the same entry gives a top
        // of 1.2.
        const float top = own ? r.min + (r.max - r.min) / f : r.max / f;
        scales[static_cast<std::size_t>(c)] = {c, r.min, top, (top - r.min) / 10.0f};
    }
    return scales;
}
