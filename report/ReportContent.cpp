#include "report/ReportContent.h"

#include "browser/RecordBrowser.h"
#include "model/DeviceModel.h"
#include "model/ParamRows.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>

namespace {

std::string None()
{
    return std::string(Text(TextId::StatsNone));
}

std::string ListTime(std::int64_t t)
{
    return FormatLocalTime(t, Text(TextId::ListTimeFormat));
}

std::string TimeOrNone(const std::optional<std::int64_t>& t)
{
    return t ? ListTime(*t) : None();
}

std::string ModelText(int deviceType)
{
    const std::string_view prefix = ModelPrefix(deviceType);
    return prefix.empty() ? std::string(Text(TextId::ReportUnknownModel)) : std::string(prefix);
}

ReportTable StatisticsTable(const RunStats& stats)
{
    const StatsTable table = BuildStatsTable(stats);
    return {table.header, table.rows, {14, 7, 20, 20, 8, 8, 8, 7, 10}};
}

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
            const std::string_view kind =
                Text(limit.kind == LimitKind::Low ? TextId::StatsLimitLow : TextId::StatsLimitHigh);
            table.rows.push_back({c.name + "(" + c.unit + ")",
                                  std::string(kind) + " " + FormatFixed(limit.value, c.decimals),
                                  std::to_string(limit.events), FormatDuration(limit.secondsOut),
                                  FormatDuration(limit.longestSeconds),
                                  TimeOrNone(limit.firstStart), TimeOrNone(limit.lastStart)});
        }
    }
    return table;
}

ReportTable ParameterTable(const RecordBrowser& browser)
{
    const ParamTable& params = browser.Params();
    ReportTable table;
    table.header = {params.Title(0), params.Title(1)};
    table.weights = {2, 3};
    for (int row = 0; row < params.RowCount(); ++row) {
        table.rows.push_back({params.Cell(row, 0), params.Cell(row, 1)});
    }
    return table;
}

} // namespace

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

ReportContent BuildReportContent(const RecordBrowser& browser, const RunStats& stats,
                                 const ReportSource& source)
{
    ReportContent content;
    content.title = std::string(Text(TextId::ReportTitle));
    const TestRecord* record = browser.Record();
    const ParamTexts& texts = browser.ParamTextsOfRecord();
    const int samples = record != nullptr ? record->SampleCount() : 0;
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
    add(TextId::ReportRecordFile, source.fileName);
    add(TextId::ReportSha256, source.sha256);
    add(TextId::ReportRange, FormatPrintf(Text(TextId::ReportRangeSamples).data(),
                                          browser.RangeText().c_str(), stats.samples, samples));

    content.statistics = StatisticsTable(stats);
    content.excursions = ExcursionTable(stats);
    content.parameters = ParameterTable(browser);
    return content;
}
