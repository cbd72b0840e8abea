/*
 * Turns several logger records into one comparison on one channel over one period. ComputeStudy
 * checks that each record has the channel in the same unit, or in the other temperature scale, and
 * takes the period from the options or from the records' common overlap. It then cuts each record
 * to that period with SamplesIn, converts temperatures to the first record's scale, and builds
 * per-logger figures with FiguresOf and the cross-logger summary with SummaryOf. WalkLatest is the
 * shared sweep over all loggers' sample times, and both FindMaxSpread and ComputeEnvelope drive it
 * through callbacks. Any failure returns a StudyOutcome with no study, which Message turns into
 * text.
 */
#include "study/Study.h"

#include "analysis/CellNumbers.h"
#include "analysis/RunStats.h"
#include "display/DisplayChannels.h"
#include "display/DisplayValues.h"
#include "model/DeviceModel.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace {

// Only ASCII letters are lowered; every other byte, including those of UTF-8 sequences, passes
// unchanged, so the match ignores case for ASCII titles only.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The last path component; problems and labels name a record by it rather than by its full path.
std::string FileNameOf(const std::string& file)
{
    return std::filesystem::path(file).filename().string();
}

std::string SerialOf(const TestParam& param)
{
    // Converts the whole fixed-size SerialNo array, its size taken with sizeof.
    return BytesToUtf8(param.SerialNo, sizeof param.SerialNo);
}

// The channel a record's list shows under `name`, with its unit.
struct FoundChannel
{
    // -1 means "not found"; callers test channel < 0.
    int channel = -1;
    std::string name;
    std::string unit;
};

// `wanted` is a lower-case list title of the current edition, or the
// column's place among the value columns ("1", "2", ...); empty for the
// temperature, whatever the edition calls it.
FoundChannel FindChannel(const TestRecord& record, const std::string& wanted)
{
    ChannelTexts texts = ChannelTexts::Initial();
    int place = 0;
    for (const ListColumn& column :
         SetValueColumnTitles(record.DeviceType, record.Header.Param, texts)) {
        // Entries with tableIndex below 2 are not value columns; for the rest the channel number
        // is tableIndex - 2 and `place` counts value columns from 1. For tableIndex 0, 1, 2, 3
        // that gives channels 0 and 1 at places 1 and 2.
        if (column.tableIndex < 2) {
            continue;
        }
        ++place;
        auto [name, unit] = SplitColumnTitle(column.title);
        const int channel = column.tableIndex - 2;
        // Without a wanted name only the channel number DisplayTemp matches; otherwise either the
        // lower-cased title or the place number does. The first column that matches is returned.
        if (wanted.empty() ? channel == DisplayTemp
                           : Lower(name) == wanted || std::to_string(place) == wanted) {
            return {channel, name, unit};
        }
    }
    return {};
}

bool IsTemperatureUnit(std::string_view unit)
{
    // Either scale's unit counts, so a Celsius study can take Fahrenheit records and the reverse.
    return unit == TemperatureUnit(false) || unit == TemperatureUnit(true);
}

// A value read in the other scale. Rounded to a millionth so that a cell of
// 77.0 ℉ compares with a limit of 25 ℃ as equal, not as 25.000000000000004.
double ConvertTemperature(double value, bool toFahrenheit)
{
    // NaN, which is an empty cell, and infinities pass through unconverted.
    if (!std::isfinite(value)) {
        return value;
    }
    // For example 25 ℃ gives 25 * 1.8 + 32 = 77, and 77 ℉ gives (77 - 32) / 1.8 = 25.
    const double converted = toFahrenheit ? value * 1.8 + 32 : (value - 32) / 1.8;
    return std::round(converted * 1e6) / 1e6;
}

// Builds an outcome without a study; what record, other and detail hold depends on the problem,
// and Message reads them in that sense.
StudyOutcome Problem(StudyProblem problem, std::string record = {}, std::string other = {},
                     std::string detail = {})
{
    StudyOutcome out;
    out.problem = problem;
    out.record = std::move(record);
    out.other = std::move(other);
    out.detail = std::move(detail);
    return out;
}

// Indexes [first, end) of the samples whose times lie in [from, to].
std::pair<int, int> SamplesIn(const TestRecord& record, std::int64_t from, std::int64_t to)
{
    const TestParam& param = record.Header.Param;
    // Two lower-bound binary searches, which rely on SampleTime rising with the index. The first
    // finds the first sample at or after `from`, the second the first after `to`. For times 0, 60,
    // 120, 180 with from 30 and to 120 this gives [1, 3); a period that misses every sample gives
    // first >= end.
    int lo = 0;
    int hi = record.SampleCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (SampleTime(param, mid) < from) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const int first = lo;
    // The second search keeps lo from the first one, since every sample before `first` lies before
    // `from`.
    hi = record.SampleCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (SampleTime(param, mid) <= to) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return {first, lo};
}

LoggerFigures FiguresOf(const StudyRecord& input, const LoggerSeries& series, const Study& study,
                        double activationEnergyKJ, bool fahrenheit)
{
    LoggerFigures f;
    const TestRecord& record = input.record;
    f.label = input.label.empty() ? DefaultLabel(input) : input.label;
    f.file = input.file;
    f.model = IsKnownModel(record.DeviceType) ? std::string(ModelPrefix(record.DeviceType))
                                              : std::string();
    f.serial = SerialOf(record.Header.Param);
    f.intervalSeconds = IntervalSeconds(record.Header.Param);
    const Moments m = ComputeMoments(series.values);
    f.count = m.count;
    if (m.count > 0) {
        f.min = m.min;
        f.max = m.max;
        // times and values are parallel, so the indexes of the extreme values pick their times;
        // with no finite value the times stay empty.
        f.minTime = series.times[static_cast<std::size_t>(m.minIndex)];
        f.maxTime = series.times[static_cast<std::size_t>(m.maxIndex)];
    }
    f.mean = m.mean;
    f.sd = m.sd;
    // MKT is computed only for the temperature channel, in the study's scale after any conversion.
    if (study.channel == DisplayTemp) {
        f.mkt = MeanKineticTemperature(
            series.values, fahrenheit ? TemperatureScale::Fahrenheit : TemperatureScale::Celsius,
            activationEnergyKJ);
    }
    // Strict as the reading display is for CO2, so a study and `stats` count alike.
    const bool strict = study.channel == DisplayCo2;
    // The samples beyond the limit times the interval: three samples out at a 300 s interval give
    // 900. It is set only for a limit that exists, so a missing limit leaves the figure empty.
    auto secondsOut = [&](LimitKind kind, double limit) {
        const LimitRule rule{kind, limit, strict};
        const auto out = std::count_if(series.values.begin(), series.values.end(),
                                       [&rule](double v) { return IsOut(v, rule); });
        return static_cast<std::int64_t>(out) * f.intervalSeconds;
    };
    if (study.low) {
        f.secondsLow = secondsOut(LimitKind::Low, *study.low);
    }
    if (study.high) {
        f.secondsHigh = secondsOut(LimitKind::High, *study.high);
    }
    return f;
}

// A difference of two printed numbers carries no more digits than they do:
// 25.3 - 24.1 is 1.2, not 1.2000000000000028.
double Difference(double d)
{
    // Rounding to 1e-9 also covers the maxSpread and uniformity differences that SummaryOf takes.
    return std::round(d * 1e9) / 1e9;
}

// Walks every sample time of any logger in order (each logger's times moved
// by its offset) and calls `at(t, lowest, highest, mean)` of the loggers'
// latest values at or before t, where every logger has one. The extremes
// are kept as values change and rescanned only when a logger leaves one, and
// the next time is found in one flat array, which the compiler scans faster
// for tens of loggers than a heap would keep it.
template <typename At>
void WalkLatest(const std::vector<LoggerSeries>& series, std::span<const std::int64_t> offsets,
                At&& at)
{
    constexpr std::int64_t kEnd = std::numeric_limits<std::int64_t>::max();
    const std::size_t n = series.size();
    // next[i] is logger i's next unread sample, nextTime[i] its time plus the offset, or kEnd once
    // the logger is used up. latest starts as NaN, so a logger counts as absent until its first
    // finite value. offsets must have one entry per series.
    std::vector<std::size_t> next(n, 0);
    std::vector<std::int64_t> nextTime(n, kEnd);
    std::vector<double> latest(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < n; ++i) {
        if (!series[i].times.empty()) {
            nextTime[i] = series[i].times.front() + offsets[i];
        }
    }
    std::size_t present = 0; // loggers with a value
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    double sum = 0;
    // One pass per time: it takes the loggers due now and finds the next time.
    for (std::int64_t t = *std::min_element(nextTime.begin(), nextTime.end()); t != kEnd;) {
        bool stale = false; // a logger left the lowest or highest value
        std::int64_t following = kEnd;
        for (std::size_t i = 0; i < n; ++i) {
            // A logger not due at t only helps find the next time.
            if (nextTime[i] != t) {
                following = std::min(following, nextTime[i]);
                continue;
            }
            const LoggerSeries& s = series[i];
            // Consumes every sample of this logger at t, so when a time repeats only the last
            // value stays as latest.
            while (next[i] < s.times.size() && s.times[next[i]] + offsets[i] == t) {
                const double v = s.values[next[i]++];
                const double old = latest[i];
                // The old value leaves the count and the sum. If it was an extreme, the running
                // min and max cannot be undone, so they are marked for a rescan.
                if (std::isfinite(old)) {
                    --present;
                    sum -= old;
                    stale = stale || old == lowest || old == highest;
                }
                // A NaN value leaves the logger absent, so `at` is not called again until it has a
                // finite value.
                if (std::isfinite(v)) {
                    ++present;
                    sum += v;
                    lowest = std::min(lowest, v);
                    highest = std::max(highest, v);
                }
                latest[i] = v;
            }
            nextTime[i] = next[i] < s.times.size() ? s.times[next[i]] + offsets[i] : kEnd;
            following = std::min(following, nextTime[i]);
        }
        // The rescan rebuilds the extremes and the sum from the latest values alone. For example,
        // A at 0 and 60 with 20 and 21, B at 30 with 22: t=30 gives 20, 22 and mean 21; at t=60
        // A's 20 leaves the lowest, and the rescan gives 21, 22 and mean 21.5.
        if (stale) {
            lowest = std::numeric_limits<double>::infinity();
            highest = -lowest;
            sum = 0;
            for (const double v : latest) {
                if (std::isfinite(v)) {
                    lowest = std::min(lowest, v);
                    highest = std::max(highest, v);
                    sum += v;
                }
            }
        }
        // `at` runs only when every logger has a finite latest value; present then equals n, so
        // sum / n is their mean.
        if (present == n) {
            at(t, lowest, highest, sum / static_cast<double>(n));
        }
        t = following;
    }
}

void FindMaxSpread(const std::vector<LoggerSeries>& series, StudySummary& summary)
{
    // Zero offsets, so the spread is compared at real times.
    const std::vector<std::int64_t> offsets(series.size(), 0);
    WalkLatest(series, offsets, [&summary](std::int64_t t, double lowest, double highest, double) {
        const double spread = highest - lowest;
        // The strict > keeps the earliest time of the largest spread.
        if (!summary.maxSpread || spread > *summary.maxSpread) {
            summary.maxSpread = spread;
            summary.maxSpreadTime = t;
        }
    });
}

StudySummary SummaryOf(const Study& study)
{
    StudySummary s;
    // A mark is replaced only by a strictly better value, so ties keep the earlier logger; a
    // figure without a value is skipped.
    auto consider = [](std::optional<StudyMark>& mark, int logger, const std::optional<double>& v,
                       const std::optional<std::int64_t>& time, bool higher) {
        if (v && (!mark || (higher ? *v > mark->value : *v < mark->value))) {
            mark = StudyMark{logger, *v, time};
        }
    };
    for (std::size_t i = 0; i < study.loggers.size(); ++i) {
        const LoggerFigures& f = study.loggers[i];
        const int logger = static_cast<int>(i);
        consider(s.hot, logger, f.max, f.maxTime, true);
        consider(s.cold, logger, f.min, f.minTime, false);
        consider(s.warmestMean, logger, f.mean, std::nullopt, true);
        consider(s.coolestMean, logger, f.mean, std::nullopt, false);
        consider(s.leastStable, logger, f.sd, std::nullopt, true);
    }
    if (s.warmestMean && s.coolestMean) {
        s.uniformity = Difference(s.warmestMean->value - s.coolestMean->value);
    }
    FindMaxSpread(study.series, s);
    if (s.maxSpread) {
        s.maxSpread = Difference(*s.maxSpread);
    }
    // pass is set only when there is a limit. It is false as soon as any logger has any seconds
    // beyond either limit.
    if (study.low || study.high) {
        s.pass =
            std::none_of(study.loggers.begin(), study.loggers.end(), [](const LoggerFigures& f) {
                return f.secondsLow.value_or(0) > 0 || f.secondsHigh.value_or(0) > 0;
            });
    }
    return s;
}

} // namespace

std::vector<std::string> CommonChannels(std::span<const StudyRecord> records)
{
    std::vector<std::string> names;
    if (records.empty()) {
        return names;
    }
    // Columns come from the first record. A title is kept when FindChannel finds its lower-cased
    // form in every record. An empty span gives an empty list.
    const TestRecord& first = records.front().record;
    ChannelTexts texts = ChannelTexts::Initial();
    for (const ListColumn& column :
         SetValueColumnTitles(first.DeviceType, first.Header.Param, texts)) {
        if (column.tableIndex < 2) {
            continue;
        }
        const std::string name = SplitColumnTitle(column.title).first;
        const std::string wanted = Lower(name);
        if (std::all_of(records.begin(), records.end(), [&wanted](const StudyRecord& r) {
                return FindChannel(r.record, wanted).channel >= 0;
            })) {
            names.push_back(name);
        }
    }
    return names;
}

std::string DefaultLabel(const StudyRecord& record)
{
    const std::u16string name = TestNameOf(record.record.Header.Param);
    std::string text = Utf16ToUtf8(name.data(), name.size());
    // A test name that is empty or all spaces falls back to the file name; any other name is
    // returned as it stands, spaces included.
    const auto blank = text.find_first_not_of(' ');
    return blank == std::string::npos ? FileNameOf(record.file) : text;
}

std::string StudyOutcome::Message() const
{
    switch (problem) {
    case StudyProblem::None:
        return {};
    case StudyProblem::NoRecords:
        return std::string(Text(TextId::StudyNoRecords));
    case StudyProblem::MissingChannel:
        // The argument order must match the format text: the record's file name, then the channel
        // asked for.
        return FormatPrintf(Text(TextId::StudyMissingChannel).data(), record.c_str(),
                            detail.c_str());
    case StudyProblem::UnitMismatch:
        // The record, then its own unit (detail), then the study's unit (other).
        return FormatPrintf(Text(TextId::StudyUnitMismatch).data(), record.c_str(), detail.c_str(),
                            other.c_str());
    case StudyProblem::NoOverlap:
        return FormatPrintf(Text(TextId::StudyNoOverlap).data(), record.c_str(), other.c_str());
    case StudyProblem::NoSampleInPeriod:
        return FormatPrintf(Text(TextId::StudyNoSampleInPeriod).data(), record.c_str());
    case StudyProblem::BadPeriod:
        return std::string(Text(TextId::StudyBadPeriod));
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

StudyOutcome ComputeStudy(std::span<const StudyRecord> records, const StudyOptions& options)
{
    if (records.empty()) {
        return Problem(StudyProblem::NoRecords);
    }
    // FindChannel expects a lower-cased title or a place number, so the option is lowered once
    // here.
    const std::string wanted = Lower(options.channel);
    Study study;
    std::vector<FoundChannel> found;
    for (const StudyRecord& r : records) {
        FoundChannel c = FindChannel(r.record, wanted);
        if (c.channel < 0) {
            // Names the file and the channel asked for; when none was given, the temperature
            // channel's initial title stands in.
            return Problem(StudyProblem::MissingChannel, FileNameOf(r.file), {},
                           options.channel.empty() ? ChannelTexts::Initial().name[DisplayTemp]
                                                   : options.channel);
        }
        found.push_back(std::move(c));
    }
    // The first record fixes the channel number, its title and the unit that every other record is
    // checked against.
    study.channel = found.front().channel;
    study.channelName = found.front().name;
    study.unit = found.front().unit;
    study.temperature = IsTemperatureUnit(study.unit);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool sameUnit = found[i].unit == study.unit;
        const bool convertible = study.temperature && IsTemperatureUnit(found[i].unit);
        // Every record must map to the same channel number and either share the unit or, for a
        // temperature, use the other scale. The first record passes trivially.
        if (found[i].channel != study.channel || (!sameUnit && !convertible)) {
            return Problem(StudyProblem::UnitMismatch, FileNameOf(records[i].file), study.unit,
                           found[i].unit);
        }
    }
    const DisplayContext firstContext = DisplayContext::Of(records.front().record);
    study.decimals = CellDecimals(study.channel, firstContext);

    // The period: the given ends, else the common overlap.
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    std::int64_t to = std::numeric_limits<std::int64_t>::max();
    // latestStart and earliestEnd remember which records set the overlap, so NoOverlap can name
    // both; the strict comparisons keep the earlier record on a tie.
    std::size_t latestStart = 0;
    std::size_t earliestEnd = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TestRecord& r = records[i].record;
        // A record with no samples fails here, before any period is settled.
        if (r.SampleCount() == 0) {
            return Problem(StudyProblem::NoSampleInPeriod, FileNameOf(records[i].file));
        }
        const std::int64_t first = SampleTime(r.Header.Param, 0);
        const std::int64_t last = SampleTime(r.Header.Param, r.SampleCount() - 1);
        if (first > from) {
            from = first;
            latestStart = i;
        }
        if (last < to) {
            to = last;
            earliestEnd = i;
        }
    }
    // The overlap is checked only when neither end is given. With one end given, the other comes
    // from the overlap, and a reversed result is caught as BadPeriod.
    if (!options.from && !options.to && from > to) {
        return Problem(StudyProblem::NoOverlap, FileNameOf(records[latestStart].file),
                       FileNameOf(records[earliestEnd].file));
    }
    study.from = options.from.value_or(from);
    study.to = options.to.value_or(to);
    if (study.from > study.to) {
        return Problem(StudyProblem::BadPeriod);
    }
    study.low = options.low;
    study.high = options.high;

    // The study's scale is the first record's unit, and the other records are converted into it.
    const bool fahrenheit = study.unit == TemperatureUnit(true);
    for (const StudyRecord& input : records) {
        const TestRecord& r = input.record;
        // Each record must have at least one sample in the period, or the study fails with that
        // record named.
        const auto [first, end] = SamplesIn(r, study.from, study.to);
        if (first >= end) {
            return Problem(StudyProblem::NoSampleInPeriod, FileNameOf(input.file));
        }
        LoggerSeries series;
        series.values = ChannelCellNumbers(r, study.channel, first, end - first);
        series.times.reserve(series.values.size());
        for (int i = first; i < end; ++i) {
            series.times.push_back(SampleTime(r.Header.Param, i));
        }
        // Conversion happens when the record's own scale differs from the study's, and only for a
        // temperature study.
        const bool converted =
            study.temperature && UnitsOf(r.Header.Param, r.DeviceType).fahrenheit != fahrenheit;
        if (converted) {
            for (double& v : series.values) {
                v = ConvertTemperature(v, fahrenheit);
            }
        }
        study.series.push_back(std::move(series));
        // series.back() is the series just stored, so the figures read the same values that the
        // walk over study.series will use.
        LoggerFigures f =
            FiguresOf(input, study.series.back(), study, options.activationEnergyKJ, fahrenheit);
        f.converted = converted;
        study.loggers.push_back(std::move(f));
    }
    // The summary needs every logger's figures and series, so it runs last.
    study.summary = SummaryOf(study);
    StudyOutcome out;
    out.study = std::move(study);
    return out;
}

StudyEnvelope ComputeEnvelope(const Study& study, bool fromEachStart)
{
    std::vector<std::int64_t> offsets;
    for (const LoggerSeries& s : study.series) {
        // With fromEachStart each logger is shifted so that its first sample in the period lands
        // at 0. Starts at 1000 and 1300 both become 0, and the envelope's times are then seconds
        // since each start.
        offsets.push_back(fromEachStart && !s.times.empty() ? -s.times.front() : 0);
    }
    StudyEnvelope e;
    WalkLatest(study.series, offsets,
               [&e](std::int64_t t, double lowest, double highest, double mean) {
                   e.times.push_back(t);
                   e.min.push_back(lowest);
                   e.max.push_back(highest);
                   e.mean.push_back(mean);
               });
    return e;
}
