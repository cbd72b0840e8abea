/*
 * Turns a record browser and a range's statistics into the report's texts: the page-one header
 * fields, the verdict with the limits it rests on, and the statistics, excursion and parameter
 * tables. BuildReportContent drives everything. It works out the run's first and last sample times
 * and the time-zone text, appends the header fields in print order, takes the verdict from
 * VerdictOf, and then fills each table through a helper in the anonymous namespace. Every time is
 * given as ISO 8601 local time, and every value that is missing becomes the localized "none" text.
 * Each table carries relative column weights for the layout.
 */
#include "report/ReportContent.h"

#include "browser/RecordBrowser.h"
#include "model/DeviceModel.h"
#include "model/ParamRows.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/VisibleText.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>

namespace {

// The localized "none" text, used wherever a value or a time is absent.
std::string None()
{
    return std::string(Text(TextId::StatsNone));
}

std::string ListTime(std::int64_t t)
{
    return IsoLocalTimeText(t);
}

std::string TimeOrNone(const std::optional<std::int64_t>& t)
{
    return t ? ListTime(*t) : None();
}

// Channel name with its unit in parentheses and no space, so name "T" with unit "C" gives "T(C)";
// an empty unit leaves the name alone.
std::string ChannelTitle(const ChannelStats& c)
{
    return c.unit.empty() ? c.name : c.name + "(" + c.unit + ")";
}

// Kind word plus the value at the channel's own decimals; a limit marked as given is further
// wrapped by the ReportGivenLimit format.
std::string LimitText(const ChannelStats& c, const LimitStats& limit)
{
    const std::string_view kind =
        Text(limit.kind == LimitKind::Low ? TextId::StatsLimitLow : TextId::StatsLimitHigh);
    const std::string text = std::string(kind) + " " + FormatFixed(limit.value, c.decimals);
    return limit.given ? FormatPrintf(Text(TextId::ReportGivenLimit).data(), text.c_str()) : text;
}

// One row per limit of each channel, so a channel without limits adds no row. The result is either
// the within-limits text or the out-of-limits format filled with the total time out and the event
// count.
ReportTable VerdictTable(const RunStats& stats)
{
    ReportTable table;
    for (const TextId id :
         {TextId::StatsColumnChannel, TextId::ReportColumnLimit, TextId::ReportColumnResult}) {
        table.header.emplace_back(Text(id));
    }
    table.weights = {3, 4, 5};
    for (const ChannelStats& c : stats.channels) {
        for (const LimitStats& limit : c.limits) {
            const std::string result =
                limit.events == 0
                    ? std::string(Text(TextId::ReportWithinLimits))
                    : FormatPrintf(Text(TextId::ReportOutOfLimits).data(),
                                   FormatDuration(limit.secondsOut).c_str(), limit.events);
            table.rows.push_back({ChannelTitle(c), LimitText(c, limit), result});
        }
    }
    return table;
}

std::string ModelText(int deviceType)
{
    const std::string_view prefix = ModelPrefix(deviceType);
    return prefix.empty() ? std::string(Text(TextId::ReportUnknownModel)) : std::string(prefix);
}

// The value keeps its time in parentheses; without a time the whole cell becomes "none", even when
// the value text exists.
std::string Extreme(const std::string& cell, const std::optional<std::int64_t>& time)
{
    return time ? cell + " (" + ListTime(*time) + ")" : None();
}

ReportTable StatisticsTable(const RunStats& stats)
{
    StatsTable table = BuildStatsTable(stats);
    // The extremes carry their times, which a signed report gives in ISO 8601.
    for (std::size_t i = 0; i < table.rows.size() && i < stats.channels.size(); ++i) {
        const ChannelStats& c = stats.channels[i];
        if (table.rows[i].size() > 3) {
            table.rows[i][2] = Extreme(c.minText, c.minTime);
            table.rows[i][3] = Extreme(c.maxText, c.maxTime);
        }
    }
    return {table.header, table.rows, {14, 7, 20, 20, 8, 8, 8, 7, 10}};
}

// Seven columns with one row per limit: counts and durations come from the limit, and first and
// last excursion starts are ISO times or "none".
ReportTable ExcursionTable(const RunStats& stats)
{
    ReportTable table;
    for (const TextId id :
         {TextId::StatsColumnChannel, TextId::ReportColumnLimit, TextId::StatsColumnEvents,
          TextId::StatsColumnTimeOut, TextId::ReportColumnLongest, TextId::ReportColumnFirst,
          TextId::ReportColumnLast}) {
        table.header.emplace_back(Text(id));
    }
    table.weights = {14, 14, 7, 11, 9, 18, 18};
    for (const ChannelStats& c : stats.channels) {
        for (const LimitStats& limit : c.limits) {
            table.rows.push_back({ChannelTitle(c), LimitText(c, limit),
                                  std::to_string(limit.events), FormatDuration(limit.secondsOut),
                                  FormatDuration(limit.longestSeconds),
                                  TimeOrNone(limit.firstStart), TimeOrNone(limit.lastStart)});
        }
    }
    return table;
}

// Two columns whose titles come from the browser's parameter table; each value cell passes through
// `iso` before it is stored.
ReportTable ParameterTable(const RecordBrowser& browser)
{
    const ParamTable& params = browser.Params();
    ReportTable table;
    table.header = {params.Title(0), params.Title(1)};
    table.weights = {2, 3};
    const TestRecord* record = browser.Record();
    const ParamTexts& texts = browser.ParamTextsOfRecord();
    // The list keeps the instrument's date form; a signed report gives the
    // same two times in ISO 8601.
    auto iso = [record, &texts](const std::string& cell) {
        if (record == nullptr || cell.empty()) {
            return cell;
        }
        const TestParam& p = record->Header.Param;
        // Cells are matched by their text, not by row: whichever value equals the browser's
        // setting-time or start-time text is replaced. A start time of 0 keeps its list form.
        if (cell == texts.SettingTimeText) {
            return IsoLocalTimeText(p.SettingTime);
        }
        if (cell == texts.StartTimeText && p.StartTime != 0) {
            return IsoLocalTimeText(p.StartTime);
        }
        return cell;
    };
    for (int row = 0; row < params.RowCount(); ++row) {
        table.rows.push_back({params.Cell(row, 0), iso(params.Cell(row, 1))});
    }
    return table;
}

} // namespace

// The offset is taken at `atUtc` itself, so daylight saving at that instant counts. An offset of
// -16200 s gives minutes 270 and "UTC-04:30". A TZ of ":Asia/Tokyo" drops its leading colon; an
// empty TZ falls back to the system zone id.
std::string TimeZoneText(std::int64_t atUtc)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(atUtc, Qt::UTC);
    const int offset = zone.offsetFromUtc(at);
    const int minutes = std::abs(offset) / 60;
    const char* tz = std::getenv("TZ");
    std::string name = tz != nullptr && *tz != '\0' ? std::string(tz[0] == ':' ? tz + 1 : tz)
                                                    : zone.id().toStdString();
    return name + ", " +
           FormatPrintf("UTC%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

// The checks run in order: no samples wins over everything, the first limit with any event returns
// Fail at once, and Pass needs at least one limit to exist.
ReportVerdict VerdictOf(const RunStats& stats)
{
    if (stats.samples == 0) {
        return ReportVerdict::NoSamples;
    }
    bool any = false;
    for (const ChannelStats& c : stats.channels) {
        for (const LimitStats& limit : c.limits) {
            if (limit.events > 0) {
                return ReportVerdict::Fail;
            }
            any = true;
        }
    }
    return any ? ReportVerdict::Pass : ReportVerdict::NoLimits;
}

ReportContent BuildReportContent(const RecordBrowser& browser, const RunStats& stats,
                                 const ReportSource& source)
{
    ReportContent content;
    content.title = std::string(Text(TextId::ReportTitle));
    const TestRecord* record = browser.Record();
    const ParamTexts& texts = browser.ParamTextsOfRecord();
    // With no record the sample count is 0 and every run time below becomes "none".
    const int samples = record != nullptr ? record->SampleCount() : 0;
    // The run start is the first sample's time, or the report's making time when there are no
    // samples; the time zone is judged at the range start when the statistics have one.
    const std::int64_t runStart = samples > 0 ? SampleTime(record->Header.Param, 0) : source.madeAt;
    content.timeZone = TimeZoneText(stats.from.value_or(runStart));

    auto add = [&content](TextId label, std::string value) {
        content.header.push_back({std::string(Text(label)), std::move(value)});
    };
    add(TextId::ReportProgram, std::string(Text(TextId::AppTitle)) + " " + source.programVersion);
    add(TextId::ReportModel, ModelText(browser.DeviceType()));
    add(TextId::ReportSerial, texts.SerialText);
    add(TextId::ReportTestName, texts.NameText);
    add(TextId::ReportAddress, texts.AddressText);
    add(TextId::ReportRunStart, samples > 0 ? ListTime(runStart) : None());
    add(TextId::ReportRunEnd,
        samples > 0 ? ListTime(SampleTime(record->Header.Param, samples - 1)) : None());
    add(TextId::ReportInterval,
        record != nullptr ? FormatPrintf(Text(TextId::ReportIntervalSeconds).data(),
                                         static_cast<int>(IntervalSeconds(record->Header.Param)))
                          : None());
    add(TextId::ReportSampleCount, std::to_string(samples));
    add(TextId::ReportDownloadTime,
        record != nullptr ? ListTime(record->Header.DownloadTime) : None());
    add(TextId::ReportTimeZone, content.timeZone);
    add(TextId::ReportRecordFile, VisibleText(source.fileName));
    add(TextId::ReportSha256, source.sha256);
    // Filled with the browser's range text, the samples in the range, and the record's total
    // sample count.
    add(TextId::ReportRange, FormatPrintf(Text(TextId::ReportRangeSamples).data(),
                                          browser.RangeText().c_str(), stats.samples, samples));

    content.verdict = VerdictOf(stats);
    switch (content.verdict) {
    case ReportVerdict::Pass:
        content.verdictText = Text(TextId::ReportPass);
        break;
    case ReportVerdict::Fail:
        content.verdictText = Text(TextId::ReportFail);
        break;
    case ReportVerdict::NoLimits:
        content.verdictText = Text(TextId::ReportNoVerdict);
        break;
    case ReportVerdict::NoSamples:
        content.verdictText = Text(TextId::ReportRangeEmpty);
        break;
    }
    content.verdictTable = VerdictTable(stats);
    // True when any limit of any channel is marked as given; this picks which basis text is shown.
    bool given = false;
    for (const ChannelStats& c : stats.channels) {
        for (const LimitStats& limit : c.limits) {
            given = given || limit.given;
        }
    }
    // The basis is written only when at least one limit produced a verdict row.
    if (!content.verdictTable.rows.empty()) {
        content.verdictBasis =
            Text(given ? TextId::ReportVerdictGivenBasis : TextId::ReportVerdictBasis);
    }
    content.statistics = StatisticsTable(stats);
    content.excursions = ExcursionTable(stats);
    content.parameters = ParameterTable(browser);
    return content;
}
