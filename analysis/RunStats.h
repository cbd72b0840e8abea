#pragma once

#include "analysis/SeriesStats.h"
#include "display/DisplayChannels.h"
#include "display/RecordTable.h"
#include "model/TestRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The statistics of one record over a range of its samples, per value column
// of the record list (dew point and the other derived columns included).
// Every figure is computed from the numbers the list prints: a cell's decimal
// text read back as a number, never the float behind it. Values are in the
// record's units, times in seconds since 1970 UTC.

// A limit a reader sets for one computation (a report judged against a
// customer's limits): it replaces the record's limit of the same kind on the
// channel, or adds one where the record has none. In the channel's units.
struct LimitOverride
{
    int channel = 0; // DisplayChannel
    LimitKind kind = LimitKind::High;
    double value = 0;
};

struct StatsOptions
{
    double activationEnergyKJ = kDefaultActivationEnergyKJ; // for the MKT, kJ/mol
    std::vector<LimitOverride> limits;
};

// One limit of the run on the channel it names, and its excursions.
struct LimitStats
{
    LimitKind kind = LimitKind::High;
    double value = 0; // as the channel's cells print it
    bool strict = false;
    bool given = false; // set by the reader (LimitOverride), not the record's own
    Rgb colour;         // the colour of the limit's line on the chart
    int events = 0;
    int samplesOut = 0;
    std::int64_t secondsOut = 0; // samples out times the interval
    std::int64_t longestSeconds = 0;
    std::optional<std::int64_t> firstStart; // time the first event starts
    std::optional<std::int64_t> lastStart;
    // Every event as [start, end) indexes into the range, for marking them.
    std::vector<std::pair<int, int>> spans;
};

struct ChannelStats
{
    int channel = 0;  // DisplayChannel
    std::string name; // the column title before the parenthesis
    std::string unit; // inside it
    int count = 0;    // cells with a value
    int missing = 0;  // empty cells (no finite value) left out
    double coverage = 0;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<std::int64_t> minTime; // first occurrence
    std::optional<std::int64_t> maxTime;
    std::string minText; // the cells as printed
    std::string maxText;
    int decimals = 0; // digits after the point in the cells
    std::optional<double> mean;
    std::optional<double> sd;
    std::optional<double> mkt; // measured temperature only
    std::vector<LimitStats> limits;
};

struct GapStats
{
    std::int64_t after = 0; // time of the sample before the gap
    std::int64_t seconds = 0;
};

struct RunStats
{
    int deviceType = 0;
    std::string model;                // "LQ310"; empty for an unknown model
    int samples = 0;                  // samples in range
    std::optional<std::int64_t> from; // first and last sample time in range
    std::optional<std::int64_t> to;
    std::int64_t intervalSeconds = 0;
    double coverage = 0;
    std::vector<GapStats> gaps;
    std::vector<ChannelStats> channels; // list order; none for an empty range
};

// The range is clamped to the record's samples. A record of an unknown model
// has no value columns and so no channels.
RunStats ComputeRunStats(const TestRecord& record, SampleRange range,
                         const StatsOptions& options = {});

// The list's column title split at its parenthesis: "Temp(℃)" -> "Temp", "℃".
std::pair<std::string, std::string> SplitColumnTitle(const std::string& title);
