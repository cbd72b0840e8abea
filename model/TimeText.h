#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
std::string FormatLocalTime(std::int64_t secondsUtc, std::string_view format);
