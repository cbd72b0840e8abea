/*
 * Writes a Study as one JSON object through a sequence of JsonWriter calls, so each Open must be
 * matched by a Close in order. Logger entries come from WriteLogger, and summary marks from
 * WriteMark, which names a logger by its label. Missing figures, absent marks, no spread and no
 * verdict are written as null, so every key is always present.
 */
#include "study/StudyJson.h"

#include "analysis/JsonWriter.h"

namespace {

std::string LabelOf(const Study& study, const StudyMark& mark)
{
    // mark.logger is the logger's index in study.loggers, as SummaryOf sets it.
    return study.loggers[static_cast<std::size_t>(mark.logger)].label;
}

// {"label", "value"} and, for a mark that has one, "time".
void WriteMark(JsonWriter& w, const Study& study, const std::optional<StudyMark>& mark,
               bool withTime)
{
    // An absent mark is written as null, so its key still has a value.
    if (!mark) {
        w.Null();
        return;
    }
    w.Open('{');
    w.Key("label");
    w.Value(LabelOf(study, *mark));
    w.Key("value");
    w.Value(mark->value);
    // Only hot and cold are written with a time, and a mark without a time gives the OptionalTime
    // result for an empty value.
    if (withTime) {
        w.Key("time");
        w.OptionalTime(mark->time);
    }
    w.Close('}');
}

void WriteLogger(JsonWriter& w, const LoggerFigures& f)
{
    w.Open('{');
    w.Key("label");
    w.Value(f.label);
    w.Key("file");
    w.Value(f.file);
    w.Key("model");
    w.Value(f.model);
    w.Key("serial");
    w.Value(f.serial);
    w.Key("count");
    // count is cast to std::int64_t before it is written.
    w.Value(static_cast<std::int64_t>(f.count));
    w.Key("min");
    w.Optional(f.min);
    w.Key("min_time");
    w.OptionalTime(f.minTime);
    w.Key("max");
    w.Optional(f.max);
    w.Key("max_time");
    w.OptionalTime(f.maxTime);
    w.Key("mean");
    w.Optional(f.mean);
    w.Key("sd");
    w.Optional(f.sd);
    w.Key("mkt");
    w.Optional(f.mkt);
    w.Key("seconds_low");
    w.Optional(f.secondsLow);
    w.Key("seconds_high");
    w.Optional(f.secondsHigh);
    w.Close('}');
}

} // namespace

std::string StudyToJson(const Study& study)
{
    JsonWriter w;
    w.Open('{');
    w.Key("channel");
    w.Value(study.channelName);
    w.Key("unit");
    w.Value(study.unit);
    w.Key("from");
    // The period's ends are written through IsoLocalTime.
    w.Value(IsoLocalTime(study.from));
    w.Key("to");
    w.Value(IsoLocalTime(study.to));
    w.Key("limits");
    w.Open('{');
    w.Key("low");
    w.Optional(study.low);
    w.Key("high");
    w.Optional(study.high);
    w.Close('}');
    w.Key("loggers");
    w.Open('[');
    for (const LoggerFigures& f : study.loggers) {
        WriteLogger(w, f);
    }
    w.Close(']');
    const StudySummary& s = study.summary;
    w.Key("summary");
    w.Open('{');
    w.Key("hot");
    WriteMark(w, study, s.hot, true);
    w.Key("cold");
    WriteMark(w, study, s.cold, true);
    w.Key("warmest_mean");
    WriteMark(w, study, s.warmestMean, false);
    w.Key("coolest_mean");
    WriteMark(w, study, s.coolestMean, false);
    w.Key("uniformity");
    w.Optional(s.uniformity);
    w.Key("max_spread");
    // The spread becomes an object with its value and time, or null when no moment had every
    // logger present.
    if (s.maxSpread) {
        w.Open('{');
        w.Key("value");
        w.Value(*s.maxSpread);
        w.Key("time");
        w.OptionalTime(s.maxSpreadTime);
        w.Close('}');
    } else {
        w.Null();
    }
    w.Key("least_stable");
    WriteMark(w, study, s.leastStable, false);
    w.Key("pass");
    // Without limits pass is empty and is written as null rather than false.
    if (s.pass) {
        w.Bool(*s.pass);
    } else {
        w.Null();
    }
    w.Close('}');
    w.Close('}');
    return w.Text();
}
