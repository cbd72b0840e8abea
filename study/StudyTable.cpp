/*
 * Turns a computed Study into text. BuildLoggerTable gives one row per logger and
 * BuildSummaryTable one row per summary item. StudyCsv writes both as CSV, with CRLF line ends and
 * a blank line between the two tables. Every value goes through StudyValueText at the study's
 * decimals plus an extra number of digits, and a missing figure shows the StatsNone text.
 * StudyHeaderLine, StudyLimitsLine and StudyVerdictText give the lines around the tables.
 */
#include "study/StudyTable.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <filesystem>

namespace {

std::string None()
{
    return std::string(Text(TextId::StatsNone));
}

std::string Value(const Study& study, const std::optional<double>& v, int extra)
{
    return v ? StudyValueText(study, *v, extra) : None();
}

std::string ValueAt(const Study& study, const std::optional<double>& v,
                    const std::optional<std::int64_t>& t, int extra)
{
    // A value without its time, or a time without its value, shows as none.
    if (!v || !t) {
        return None();
    }
    return FormatPrintf(Text(TextId::StudyValueAt).data(), StudyValueText(study, *v, extra).c_str(),
                        IsoLocalTimeText(*t).c_str());
}

std::string Seconds(const std::optional<std::int64_t>& s)
{
    return s ? FormatDuration(*s) : None();
}

// One logger can hold both the highest max and the lowest min; the two texts are then joined by a
// comma.
std::string Spot(const Study& study, int logger)
{
    const StudySummary& s = study.summary;
    std::string out;
    if (s.hot && s.hot->logger == logger) {
        out = Text(TextId::StudyHotSpot);
    }
    if (s.cold && s.cold->logger == logger) {
        out += (out.empty() ? "" : ", ") + std::string(Text(TextId::StudyColdSpot));
    }
    return out;
}

std::string Mark(const Study& study, const std::optional<StudyMark>& mark, int extra)
{
    if (!mark) {
        return None();
    }
    const std::string& label = study.loggers[static_cast<std::size_t>(mark->logger)].label;
    const std::string value = StudyValueText(study, mark->value, extra);
    if (mark->time) {
        return FormatPrintf(Text(TextId::StudyMarkAt).data(), label.c_str(), value.c_str(),
                            IsoLocalTimeText(*mark->time).c_str());
    }
    return FormatPrintf(Text(TextId::StudyMarkOf).data(), label.c_str(), value.c_str());
}

std::string CsvField(const std::string& text)
{
    // A field is quoted only when it holds a comma, a quote, a CR or an LF, and inner quotes are
    // doubled: a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

void AppendCsv(std::string& out, const StatsTable& table)
{
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out += (i > 0 ? "," : "") + CsvField(cells[i]);
        }
        out += "\r\n";
    };
    line(table.header);
    for (const auto& row : table.rows) {
        line(row);
    }
}

} // namespace

std::string StudyCsv(const Study& study)
{
    std::string out;
    AppendCsv(out, BuildLoggerTable(study));
    out += "\r\n";
    AppendCsv(out, BuildSummaryTable(study));
    return out;
}

std::string StudyValueText(const Study& study, double value, int extra)
{
    // extra adds digits to the list's precision: with 1 decimal and extra 1, a mean prints with 2
    // digits.
    return FormatFixed(value, study.decimals + extra);
}

StatsTable BuildLoggerTable(const Study& study)
{
    StatsTable table;
    table.header = {
        std::string(Text(TextId::StudyColumnLabel)), std::string(Text(TextId::StudyColumnFile)),
        std::string(Text(TextId::StudyColumnModel)), std::string(Text(TextId::StudyColumnSerial)),
        std::string(Text(TextId::StatsColumnCount)), std::string(Text(TextId::StatsColumnMin)),
        std::string(Text(TextId::StatsColumnMax)),   std::string(Text(TextId::StatsColumnMean)),
        std::string(Text(TextId::StatsColumnSd)),    std::string(Text(TextId::StatsColumnMkt))};
    // The limit columns are added to the header and to every row under the same test, so the
    // columns stay aligned.
    const bool limited = study.low || study.high;
    if (limited) {
        table.header.emplace_back(Text(TextId::StudyColumnLow));
        table.header.emplace_back(Text(TextId::StudyColumnHigh));
    }
    table.header.emplace_back(Text(TextId::StudyColumnSpot));
    for (std::size_t i = 0; i < study.loggers.size(); ++i) {
        const LoggerFigures& f = study.loggers[i];
        // A converted value is no longer a printed cell: one more digit keeps it honest.
        const int extremes = f.converted ? 1 : 0;
        std::vector<std::string> row = {f.label,
                                        std::filesystem::path(f.file).filename().string(),
                                        f.model.empty() ? None() : f.model,
                                        f.serial,
                                        std::to_string(f.count),
                                        ValueAt(study, f.min, f.minTime, extremes),
                                        ValueAt(study, f.max, f.maxTime, extremes),
                                        Value(study, f.mean, 1),
                                        Value(study, f.sd, 1),
                                        Value(study, f.mkt, 1)};
        if (limited) {
            row.push_back(Seconds(f.secondsLow));
            row.push_back(Seconds(f.secondsHigh));
        }
        row.push_back(Spot(study, static_cast<int>(i)));
        table.rows.push_back(std::move(row));
    }
    return table;
}

StatsTable BuildSummaryTable(const Study& study)
{
    const StudySummary& s = study.summary;
    StatsTable table;
    table.header = {std::string(Text(TextId::StudySummaryItem)),
                    std::string(Text(TextId::StudySummaryValue))};
    auto row = [&table](TextId id, std::string value) {
        table.rows.push_back({std::string(Text(id)), std::move(value)});
    };
    row(TextId::StudySummaryHot, Mark(study, s.hot, 0));
    row(TextId::StudySummaryCold, Mark(study, s.cold, 0));
    // The means and the least stable sd get one extra digit, like their columns in the logger
    // table.
    row(TextId::StudySummaryWarmest, Mark(study, s.warmestMean, 1));
    row(TextId::StudySummaryCoolest, Mark(study, s.coolestMean, 1));
    row(TextId::StudySummaryUniformity, Value(study, s.uniformity, 1));
    // The spread is a difference of cells after Difference's rounding, so it prints at cell
    // precision.
    row(TextId::StudySummarySpread, ValueAt(study, s.maxSpread, s.maxSpreadTime, 0));
    row(TextId::StudySummaryLeastStable, Mark(study, s.leastStable, 1));
    row(TextId::StudySummaryVerdict, StudyVerdictText(study));
    return table;
}

std::string StudyHeaderLine(const Study& study)
{
    return FormatPrintf(Text(TextId::StudyHeaderLine).data(), study.channelName.c_str(),
                        study.unit.c_str(), static_cast<int>(study.loggers.size()),
                        IsoLocalTimeWithOffset(study.from).c_str(),
                        IsoLocalTimeWithOffset(study.to).c_str());
}

std::string StudyLimitsLine(const Study& study)
{
    // Without limits the line is empty.
    if (!study.low && !study.high) {
        return {};
    }
    return FormatPrintf(Text(TextId::StudyLimitsLine).data(), Value(study, study.low, 0).c_str(),
                        Value(study, study.high, 0).c_str());
}

std::string StudyVerdictText(const Study& study)
{
    // pass is empty only when the study had no limits.
    if (!study.summary.pass) {
        return std::string(Text(TextId::StudyNoLimits));
    }
    return std::string(Text(*study.summary.pass ? TextId::StudyPass : TextId::StudyFail));
}
