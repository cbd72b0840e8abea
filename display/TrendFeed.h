#pragma once

#include "display/DisplayChannels.h"
#include "display/RecordTable.h"
#include "model/TestRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Horizontal geometry of the chart, in samples.
struct XAxis
{
    int last = 6; // the scrollable range is 0..last
    int span = 6; // visible span at 1x: the whole range
    int gridStep = 1;
    bool operator==(const XAxis&) const = default;
};
XAxis XAxisFor(int shownRecords);

struct ValueRange
{
    float min = 0;
    float max = 0;
    bool operator==(const ValueRange&) const = default;
};

// Alarm limits of a run in display units (temperature in the run's unit).
struct AlarmLimits
{
    float tempLow = 0;
    float tempHigh = 0;
    float humiLow = 0;
    float humiHigh = 0;
    float noiseLow = 0;
    float noiseHigh = 0;
    float co2 = 0;
};
AlarmLimits AlarmLimitsOf(const TestParam& param, int deviceType);

// Lowest and highest finite value of a channel over the samples in range.
struct WorkingRange
{
    float lo = 0;
    float hi = 0;
    bool any = false;
};

// "Ten-rounding" of temperature and humidity ranges, and the s-step rounding
// of pressure and CO2 ranges.
ValueRange TenRounding(float max, float min);
ValueRange StepRounding(float max, float min, int step);
// The vertical range of every channel from its working range, before the
// scale union and the minimum span.
std::array<ValueRange, kDisplayChannels>
RoundRanges(const std::array<WorkingRange, kDisplayChannels>& work, const AlarmLimits& limits,
            int deviceType, const RecordUnits& units);

struct ScaleChoice
{
    bool dual = true;
    int left = 0;
    int right = 1;
    bool operator==(const ScaleChoice&) const = default;
};
ScaleChoice ChooseScales(int deviceType);

struct LimitLine
{
    float value = 0;
    Rgb colour;
    PenStyle pen = PenStyle::Dash;
    bool shown = true;
};
struct ChannelLimitLines
{
    int channel = 0;
    LimitLine low;
    LimitLine high;
};
std::vector<ChannelLimitLines> LimitLinesFor(int deviceType, const AlarmLimits& limits);

// Everything the chart is given for the samples in range. Values are finite:
// a sample without a finite value (the dew point of 0 %RH) repeats the last
// finite value of its channel, or the first one when none came before, so
// the line runs flat across the gap.
struct TrendFeed
{
    int sampleCount = 0;
    std::array<std::vector<float>, kDisplayChannels> values;
    std::vector<std::int64_t> times;
    std::array<std::string, kDisplayChannels> names;
    std::array<std::string, kDisplayChannels> units;
    std::array<int, kDisplayChannels> decimals{}; // the list's, for the read-out
    XAxis x;
    std::array<ValueRange, kDisplayChannels> ranges{};
    ScaleChoice scales;
    std::vector<ChannelLimitLines> limits;
};

// The fill of the chart for a range; `ranges` carries in the stored ranges of
// the previous fill, which an empty range leaves as they were.
TrendFeed ComputeTrendFeed(const TestRecord& record, SampleRange range, const ChannelTexts& texts,
                           const std::array<ValueRange, kDisplayChannels>& previousRanges = {});

// Vertical scale of one channel as the chart is given it.
struct YScale
{
    int channel = 0;
    float min = 0;
    float max = 0;
    float gridStep = 0;
    bool operator==(const YScale&) const = default;
};
// The stored ranges with grid steps for d divisions, every channel.
std::array<YScale, kDisplayChannels>
ApplyYScales(const std::array<ValueRange, kDisplayChannels>& ranges, int divisions);

// Zoom selectors: entry indexes of the X list (0 = "Zoom Out 10X" ..
// 6 = "Zoom In 10X") and of the Y list (0 = "Restore(1x)" .. 6 = "Zoom In 16X").
inline constexpr int kXZoomEntries = 7;
inline constexpr int kYZoomEntries = 7;
inline constexpr int kXZoomRestore = 3;
inline constexpr int kYZoomRestore = 0;
struct XView
{
    int span = 1;
    int gridStep = 1;
    bool operator==(const XView&) const = default;
};
XView XZoom(int xSpan, int entry);
// New scales of channels 0, 1 and 2; the stored ranges stay as they are.
std::array<YScale, 3> YZoom(const std::array<ValueRange, kDisplayChannels>& ranges, int entry);
