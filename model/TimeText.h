#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CivilTime
{
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Gregorian breakdown with no time-zone adjustment.
CivilTime BreakDownUtc(std::int64_t seconds);
// The computer's local time of a UTC instant; falls back to the UTC
// breakdown where the platform cannot convert.
CivilTime LocalTimeOf(std::int64_t secondsUtc);
// Seconds since 1970 of a local wall-clock time (the inverse of LocalTimeOf).
std::int64_t LocalToUtc(const CivilTime& local);
std::int64_t CivilToSeconds(const CivilTime& t);

// Formats with %Y %y %m %d %H %M %S and %%; anything else is copied.
std::string FormatCivilTime(const CivilTime& t, std::string_view format);
void AppendCivilTime(std::string& out, const CivilTime& t, std::string_view format);
std::string FormatLocalTime(std::int64_t secondsUtc, std::string_view format);

// The one date form of the program's own outputs (reports, CSV, JSON, the
// library, CLI messages): a four-digit year, so a signed record is never
// ambiguous. The instrument's list, text export and workbook keep their own
// forms because stored files and their readers rely on them.
inline constexpr std::string_view kIsoTimeFormat = "%Y-%m-%d %H:%M:%S";
inline constexpr std::string_view kIsoDateFormat = "%Y-%m-%d";

// "2026-12-15 14:03:07": local time, for times shown beside others that
// carry their zone (a report header, a table).
std::string IsoLocalTimeText(std::int64_t secondsUtc);
// "2026-12-15 14:03:07 +01:00": local time with the offset in force then,
// for a time that stands alone (a CLI message, a log line, the caption).
std::string IsoLocalTimeWithOffset(std::int64_t secondsUtc);
// "2026-12-15T14:03:07+01:00": ISO 8601 with the UTC offset in force at that
// instant, as JSON readers take it.
std::string IsoLocalTime(std::int64_t secondsUtc);

// Local times of instants that mostly come in order (a record's samples),
// asking the C library about once per hour of them instead of for each: an
// offset found at both ends of an hour holds in between, as no zone changes
// its offset twice within an hour. Gives what LocalTimeOf gives. Keep one for
// a single pass on one thread: it does not notice a change of the process's
// zone made after it first answered.
class LocalClock
{
public:
    CivilTime At(std::int64_t secondsUtc);
    // The local wall-clock time as seconds since 1970 counted as if it were
    // UTC: BreakDownUtc of it is At(secondsUtc).
    std::int64_t LocalSeconds(std::int64_t secondsUtc);

private:
    std::int64_t m_from = 1; // instants in [m_from, m_to] share m_offset
    std::int64_t m_to = 0;
    std::int64_t m_offset = 0;
};

// Texts of local times in one format (AppendCivilTime's) for instants that
// mostly come in order, as a record's rows do: each local day's text is made
// once, and a later instant of the same day has only its hour, minute and
// second digits written over the last text. Gives what
// AppendCivilTime(out, LocalTimeOf(t), format) gives. Keep one for a single
// pass on one thread, as LocalClock.
class LocalTimeWriter
{
public:
    explicit LocalTimeWriter(std::string_view format);
    void Append(std::string& out, std::int64_t secondsUtc);

private:
    struct ClockField
    {
        std::size_t at = 0; // where its two digits stand in m_text
        char field = 'S';   // 'H', 'M' or 'S'
    };

    std::string m_format;
    LocalClock m_clock;
    std::int64_t m_day = 0; // local day of m_text, days since 1970
    bool m_haveText = false;
    std::string m_text;
    std::vector<ClockField> m_fields;
};
