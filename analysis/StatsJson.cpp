#include "analysis/StatsJson.h"

#include "model/TextFormat.h"
#include "model/TimeText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// A small writer for the one shape we emit: it tracks only whether a comma is
// due before the next member or element.
class JsonWriter
{
public:
    void Open(char bracket)
    {
        Separate();
        m_out += bracket;
        m_first = true;
    }
    void Close(char bracket)
    {
        m_out += bracket;
        m_first = false;
    }
    void Key(std::string_view key)
    {
        Separate();
        String(key);
        m_out += ": ";
        m_first = true; // the value follows without a comma
    }
    void Value(std::string_view text)
    {
        Separate();
        String(text);
    }
    void Value(std::int64_t n)
    {
        Separate();
        m_out += std::to_string(n);
    }
    void Value(double x)
    {
        Separate();
        if (!std::isfinite(x)) {
            m_out += "null";
            return;
        }
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
        const std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
        m_out += text;
        // Keep a real number recognisable as one: 1.0 rather than 1.
        if (text.find_first_of(".e") == std::string_view::npos) {
            m_out += ".0";
        }
    }
    void Null()
    {
        Separate();
        m_out += "null";
    }
    template <typename T> void Optional(const std::optional<T>& value)
    {
        if (value) {
            Value(*value);
        } else {
            Null();
        }
    }
    void OptionalTime(const std::optional<std::int64_t>& t)
    {
        if (t) {
            Value(IsoLocalTime(*t));
        } else {
            Null();
        }
    }
    const std::string& Text() const { return m_out; }

private:
    void Separate()
    {
        if (!m_first) {
            m_out += ", ";
        }
        m_first = false;
    }
    void String(std::string_view s)
    {
        m_out += '"';
        for (const char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                m_out += '\\';
                m_out += c;
            } else if (u < 0x20) {
                m_out += FormatPrintf("\\u%04x", u);
            } else {
                m_out += c;
            }
        }
        m_out += '"';
    }

    std::string m_out;
    bool m_first = true;
};

void WriteLimit(JsonWriter& w, const LimitStats& limit)
{
    w.Open('{');
    w.Key("kind");
    w.Value(limit.kind == LimitKind::Low ? "low" : "high");
    w.Key("value");
    w.Value(limit.value);
    w.Key("events");
    w.Value(static_cast<std::int64_t>(limit.events));
    w.Key("seconds_out");
    w.Value(limit.secondsOut);
    w.Key("longest_s");
    w.Value(limit.longestSeconds);
    w.Key("first");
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
    return w.Text();
}
