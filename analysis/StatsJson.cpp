/*
 * Serialises RunStats with JsonWriter as one object. It holds the run's own fields, a gaps array,
 * and a channels array whose objects each carry their figures and a limits array. Absent optional
 * figures become null, and times are written as local ISO text.
 */
#include "analysis/StatsJson.h"

#include "analysis/JsonWriter.h"
#include "model/TimeText.h"

namespace {

void WriteLimit(JsonWriter& w, const LimitStats& limit)
{
    w.Open('{');
    w.Key("kind");
    w.Value(limit.kind == LimitKind::Low ? "low" : "high");
    w.Key("value");
    w.Value(limit.value);
    w.Key("events");
    // Without the cast an int would fit the int64_t and double overloads equally well, and the
    // call would be ambiguous.
    w.Value(static_cast<std::int64_t>(limit.events));
    w.Key("seconds_out");
    w.Value(limit.secondsOut);
    w.Key("longest_s");
    w.Value(limit.longestSeconds);
    w.Key("first");
    // Empty when the limit has no events, so first and last are written as null.
    w.OptionalTime(limit.firstStart);
    w.Key("last");
    w.OptionalTime(limit.lastStart);
    w.Close('}');
}

void WriteChannel(JsonWriter& w, const ChannelStats& c)
{
    w.Open('{');
    w.Key("name");
    w.Value(c.name);
    w.Key("unit");
    w.Value(c.unit);
    w.Key("count");
    w.Value(static_cast<std::int64_t>(c.count));
    w.Key("min");
    w.Optional(c.min);
    w.Key("min_time");
    w.OptionalTime(c.minTime);
    w.Key("max");
    w.Optional(c.max);
    w.Key("max_time");
    w.OptionalTime(c.maxTime);
    w.Key("mean");
    w.Optional(c.mean);
    w.Key("sd");
    w.Optional(c.sd);
    w.Key("mkt");
    // Null for every channel but measured temperature, and also when the MKT could not be
    // computed.
    w.Optional(c.mkt);
    w.Key("limits");
    w.Open('[');
    for (const LimitStats& limit : c.limits) {
        WriteLimit(w, limit);
    }
    w.Close(']');
    w.Close('}');
}

} // namespace

std::string StatsToJson(const RunStats& stats)
{
    JsonWriter w;
    w.Open('{');
    w.Key("model");
    w.Value(stats.model);
    w.Key("samples");
    w.Value(static_cast<std::int64_t>(stats.samples));
    w.Key("from");
    w.OptionalTime(stats.from);
    w.Key("to");
    w.OptionalTime(stats.to);
    w.Key("interval_s");
    w.Value(stats.intervalSeconds);
    w.Key("coverage");
    w.Value(stats.coverage);
    w.Key("gaps");
    w.Open('[');
    for (const GapStats& gap : stats.gaps) {
        w.Open('{');
        w.Key("after");
        // Gap times are always present, so they are written directly rather than through
        // OptionalTime.
        w.Value(IsoLocalTime(gap.after));
        w.Key("seconds");
        w.Value(gap.seconds);
        w.Close('}');
    }
    w.Close(']');
    w.Key("channels");
    w.Open('[');
    for (const ChannelStats& channel : stats.channels) {
        WriteChannel(w, channel);
    }
    w.Close(']');
    w.Close('}');
    // The object is complete only because every Open above has a matching Close in the same order.
    return w.Text();
}
