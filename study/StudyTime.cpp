/*
 * Turns a period end typed by the user into UTC seconds. Fixed-position checks read the date, then
 * an optional minutes-or-seconds time, into a CivilTime. LocalToUtc then converts it from the
 * computer's local time.
 */
#include "study/StudyTime.h"

#include "model/TimeText.h"

#include <charconv>

namespace {

// Reads exactly `length` characters at `at` as one number. It fails when the text is too short,
// when they are not a number, or when the number stops early, so "1x" in a two-digit field fails
// rather than reading 1.
bool Number(std::string_view text, std::size_t at, std::size_t length, int& value)
{
    if (at + length > text.size()) {
        return false;
    }
    const char* first = text.data() + at;
    const auto r = std::from_chars(first, first + length, value);
    return r.ec == std::errc() && r.ptr == first + length;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not. The caller checks the month is
    // 1..12 before this index is used.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

std::optional<std::int64_t> ParseStudyTime(std::string_view text, bool endOfDay)
{
    CivilTime t;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !Number(text, 0, 4, t.year) ||
        !Number(text, 5, 2, t.month) || !Number(text, 8, 2, t.day) || t.month < 1 || t.month > 12 ||
        t.day < 1 || t.day > DaysInMonth(t.year, t.month)) {
        return std::nullopt;
    }
    // A date alone is midnight, or 23:59:59 with endOfDay.
    if (text.size() == 10) {
        if (endOfDay) {
            t.hour = 23;
            t.minute = 59;
            t.second = 59;
        }
        return LocalToUtc(t);
    }
    // Past the date, only length 16 ("YYYY-MM-DD HH:MM") or 19 (with ":SS") is accepted; any other
    // length is rejected.
    const bool minutes = text.size() == 16;
    const bool seconds = text.size() == 19;
    if ((!minutes && !seconds) || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' ||
        !Number(text, 11, 2, t.hour) || !Number(text, 14, 2, t.minute) || t.hour > 23 ||
        t.minute > 59) {
        return std::nullopt;
    }
    if (seconds && (text[16] != ':' || !Number(text, 17, 2, t.second) || t.second > 59)) {
        return std::nullopt;
    }
    return LocalToUtc(t);
}
