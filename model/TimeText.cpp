/*
 * Converts between seconds since 1970 and calendar dates, either by pure arithmetic with no time
 * zone or through the C library's local time, and writes them with a small set of % conversions.
 * LocalClock caches a local offset over an hour of instants, and LocalTimeWriter uses it to build
 * each local day's text once and then overwrite only the clock digits. Both keep state between
 * calls, so each serves one pass on one thread.
 */
#include "model/TimeText.h"

#include <ctime>

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's method).
void CivilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    // Counts from a March-based start, so a leap day falls at the end of a counted year; e.g. day
    // 0 gives era 4, yoe 369, doy 306 and mp 10, that is 1970-01-01.
    z += 719468;
    // Floor division, so days before the era start land in the previous 400-year era of 146097
    // days.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

std::int64_t DaysFromCivil(int y, int m, int d)
{
    // January and February count as the last months of the previous year, matching CivilFromDays.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy =
        (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Zero-padded decimal digits; called six times per time in every list and
// export row, so without printf's format parsing, and two digits at a time.
void AppendNumber(std::string& out, int value, int width)
{
    // Fast path for the usual two-digit fields.
    if (width == 2 && value >= 0 && value < 100) {
        const char pair[2] = {static_cast<char>('0' + value / 10),
                              static_cast<char>('0' + value % 10)};
        out.append(pair, 2);
        return;
    }
    char digits[16];
    int n = 0;
    // Negated as unsigned so the most negative int has a magnitude too.
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && n < 15);
    if (value < 0) {
        out += '-';
        // The minus sign counts toward the width: -5 at width 4 gives "-005".
        --width;
    }
    for (int pad = width - n; pad > 0; --pad) {
        out += '0';
    }
    while (n > 0) {
        out += digits[--n];
    }
}

} // namespace

CivilTime BreakDownUtc(std::int64_t seconds)
{
    // Division truncates toward zero, so a negative remainder borrows a day: -1 gives day -1 at
    // 86399 seconds, 1969-12-31 23:59:59.
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

CivilTime LocalTimeOf(std::int64_t secondsUtc)
{
    const auto tt = static_cast<std::time_t>(secondsUtc);
    std::tm tm{};
    // localtime_r returns null when it cannot convert; the UTC breakdown is used then.
    if (localtime_r(&tt, &tm) == nullptr) {
        return BreakDownUtc(secondsUtc);
    }
    CivilTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

std::int64_t CivilToSeconds(const CivilTime& t)
{
    // Fields are summed linearly with no zone, so an hour of 25 runs into the next day.
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::int64_t LocalToUtc(const CivilTime& local)
{
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // -1 lets mktime decide whether daylight saving applies; a result of -1 means it failed, and
    // the time is then taken as UTC.
    tm.tm_isdst = -1;
    const std::time_t tt = std::mktime(&tm);
    if (tt == static_cast<std::time_t>(-1)) {
        return CivilToSeconds(local);
    }
    return static_cast<std::int64_t>(tt);
}

std::string FormatCivilTime(const CivilTime& t, std::string_view format)
{
    std::string out;
    AppendCivilTime(out, t, format);
    return out;
}

void AppendCivilTime(std::string& out, const CivilTime& t, std::string_view format)
{
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A trailing lone % is copied as it stands.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        switch (format[++i]) {
        case 'Y':
            AppendNumber(out, t.year, 4);
            break;
        case 'y':
            // Kept in 0..99 for negative years: -1 gives 99.
            AppendNumber(out, ((t.year % 100) + 100) % 100, 2);
            break;
        case 'm':
            AppendNumber(out, t.month, 2);
            break;
        case 'd':
            AppendNumber(out, t.day, 2);
            break;
        case 'H':
            AppendNumber(out, t.hour, 2);
            break;
        case 'M':
            AppendNumber(out, t.minute, 2);
            break;
        case 'S':
            AppendNumber(out, t.second, 2);
            break;
        case '%':
            out += '%';
            break;
        default:
            // An unknown conversion is copied with its %.
            out += '%';
            out += format[i];
            break;
        }
    }
}

std::string FormatLocalTime(std::int64_t secondsUtc, std::string_view format)
{
    return FormatCivilTime(LocalTimeOf(secondsUtc), format);
}

namespace {

// "+01:00" for a local breakdown of an instant, so a caller that has one
// converts the instant once.
std::string OffsetOf(const CivilTime& local, std::int64_t secondsUtc)
{
    // Local wall-clock seconds minus UTC: 15:03:07 local for 14:03:07 UTC gives 3600, "+01:00";
    // leftover seconds of an offset are dropped.
    const std::int64_t offset = CivilToSeconds(local) - secondsUtc;
    const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    std::string out(1, offset < 0 ? '-' : '+');
    AppendNumber(out, static_cast<int>(minutes / 60), 2);
    out += ':';
    AppendNumber(out, static_cast<int>(minutes % 60), 2);
    return out;
}

} // namespace

std::string IsoLocalTimeText(std::int64_t secondsUtc)
{
    return FormatLocalTime(secondsUtc, kIsoTimeFormat);
}

std::string IsoLocalTimeWithOffset(std::int64_t secondsUtc)
{
    const CivilTime local = LocalTimeOf(secondsUtc);
    return FormatCivilTime(local, kIsoTimeFormat) + ' ' + OffsetOf(local, secondsUtc);
}

std::string IsoLocalTime(std::int64_t secondsUtc)
{
    const CivilTime local = LocalTimeOf(secondsUtc);
    // ISO 8601 joins date and time with T and puts the offset right after the seconds.
    return FormatCivilTime(local, "%Y-%m-%dT%H:%M:%S") + OffsetOf(local, secondsUtc);
}

CivilTime LocalClock::At(std::int64_t secondsUtc)
{
    return BreakDownUtc(LocalSeconds(secondsUtc));
}

std::int64_t LocalClock::LocalSeconds(std::int64_t secondsUtc)
{
    // Cache hit: the instant lies in an hour whose offset was confirmed at both ends.
    if (secondsUtc >= m_from && secondsUtc <= m_to) {
        return secondsUtc + m_offset;
    }
    constexpr std::int64_t kHour = 3600;
    const std::int64_t offset = CivilToSeconds(LocalTimeOf(secondsUtc)) - secondsUtc;
    const std::int64_t end = secondsUtc + kHour;
    // The offset is cached only if it is the same an hour later; otherwise m_from > m_to empties
    // the range so the next call asks again. Only the hour after the asked instant is cached, so
    // an earlier instant asks again.
    if (CivilToSeconds(LocalTimeOf(end)) - end == offset) {
        m_from = secondsUtc;
        m_to = end;
        m_offset = offset;
    } else {
        m_from = 1;
        m_to = 0;
    }
    return secondsUtc + offset;
}

// m_format is a std::string copy, so the caller's text need not outlive the writer.
LocalTimeWriter::LocalTimeWriter(std::string_view format) : m_format(format) {}

void LocalTimeWriter::Append(std::string& out, std::int64_t secondsUtc)
{
    const std::int64_t local = m_clock.LocalSeconds(secondsUtc);
    // The same floor split as BreakDownUtc, applied to local seconds.
    std::int64_t day = local / 86400;
    std::int64_t rest = local % 86400;
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    // Rebuilt on the first call and whenever the local day changes; otherwise only the clock
    // digits are rewritten.
    if (!m_haveText || day != m_day) {
        // A new day: the whole text, noting where the clock's digits fall.
        const CivilTime t = BreakDownUtc(local);
        m_text.clear();
        m_fields.clear();
        for (std::size_t i = 0; i < m_format.size(); ++i) {
            const char next = i + 1 < m_format.size() ? m_format[i + 1] : '\0';
            // Hours, minutes and seconds get a "00" placeholder, and their position is kept for
            // overwriting.
            if (m_format[i] == '%' && (next == 'H' || next == 'M' || next == 'S')) {
                m_fields.push_back({m_text.size(), next});
                m_text += "00";
                ++i;
            } else if (m_format[i] == '%' && next != '\0') {
                // Other conversions depend only on the day, so they are formatted once from this
                // day's breakdown.
                AppendCivilTime(m_text, t, m_format.substr(i, 2));
                ++i;
            } else {
                m_text += m_format[i];
            }
        }
        m_day = day;
        m_haveText = true;
    }
    // Each value is below 100, so two digits always fit the placeholder.
    const int clock[3] = {static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                          static_cast<int>(rest % 60)};
    for (const ClockField& f : m_fields) {
        const int value = clock[f.field == 'H' ? 0 : f.field == 'M' ? 1 : 2];
        m_text[f.at] = static_cast<char>('0' + value / 10);
        m_text[f.at + 1] = static_cast<char>('0' + value % 10);
    }
    // m_text is kept for the next call of the same day.
    out += m_text;
}
