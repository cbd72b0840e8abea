#include "model/TimeZoneText.h"

#include "model/TimeText.h"
#include "tests/common/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

TEST(TimeZoneTextTest, OffsetsEastAndWestOfUtc)
{
    const struct
    {
        long seconds;
        const char* text;
    } cases[] = {{0, "UTC+00:00"},     {8 * 3600, "UTC+08:00"}, {-5 * 3600, "UTC-05:00"},
                 {19800, "UTC+05:30"}, {-12600, "UTC-03:30"},   {14 * 3600, "UTC+14:00"},
                 {20700, "UTC+05:45"}};
    for (const auto& c : cases) {
        EXPECT_EQ(UtcOffsetText(c.seconds), c.text) << c.seconds;
    }
}

// The offset is the one in force at the given instant, on both sides of a
// summer-time change; the name is the zone's, however TZ spells it.
TEST(TimeZoneTextTest, NameAndOffsetAtTheInstant)
{
    constexpr std::int64_t kJanuary = 1704067200; // 2024-01-01 00:00 UTC
    constexpr std::int64_t kJuly = 1719792000;    // 2024-07-01 00:00 UTC
    const struct
    {
        const char* tz;
        std::int64_t at;
        const char* text;
    } cases[] = {
        {"Europe/Berlin", kJanuary, "Europe/Berlin, UTC+01:00"},
        {"Europe/Berlin", kJuly, "Europe/Berlin, UTC+02:00"},
        {":America/Sao_Paulo", kJuly, "America/Sao_Paulo, UTC-03:00"},
        {"/usr/share/zoneinfo/Asia/Shanghai", kJuly, "Asia/Shanghai, UTC+08:00"},
        {"UTC", kJuly, "UTC, UTC+00:00"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.tz);
        EXPECT_EQ(LocalTimeZoneText(c.at), c.text) << c.tz;
    }
}

// The remembered offset, and the time texts that reuse a day's text, give
// the C library's answer to the second through summer-time changes of a whole
// and of a half hour (one of them at midnight, turning the day back), for
// times in order, going back, and jumping, including times that skip a change
// entirely.
TEST(TimeZoneTextTest, LocalClockAndTimeTextsAgreeWithTheLibraryAcrossChanges)
{
    const struct
    {
        const char* tz;
        std::int64_t change; // an instant of a change in that zone
    } cases[] = {
        {"Europe/Berlin", 1711846800},       // 2024-03-31 01:00 UTC, +1 h
        {"Europe/Berlin", 1729990800},       // 2024-10-27 01:00 UTC, -1 h
        {"Australia/Lord_Howe", 1712415600}, // 2024-04-06 15:00 UTC, -30 min
        {"America/Sao_Paulo", 1550372400},   // 2019-02-17 03:00 UTC, -1 h at midnight
        {"UTC", 1711843200},                 // a midnight
    };
    const std::string_view formats[] = {"%m-%d-%y %H:%M:%S", kIsoTimeFormat, "%H%H:%M %d/%Y %%S%"};
    for (const auto& c : cases) {
        const ScopedTimeZone zone(c.tz);
        for (const std::int64_t step : {1, 7, 599, 3600, 5401, -13}) {
            LocalClock clock;
            std::vector<LocalTimeWriter> writers(std::begin(formats), std::end(formats));
            const std::int64_t first = step > 0 ? c.change - 4 * 3600 : c.change + 4 * 3600;
            for (std::int64_t t = first; t >= c.change - 4 * 3600 && t <= c.change + 4 * 3600;
                 t += step) {
                const CivilTime want = LocalTimeOf(t);
                const CivilTime got = clock.At(t);
                ASSERT_EQ(
                    std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second),
                    std::tie(want.year, want.month, want.day, want.hour, want.minute, want.second))
                    << c.tz << " at " << t << ", step " << step;
                for (std::size_t f = 0; f < writers.size(); ++f) {
                    std::string text = "x";
                    writers[f].Append(text, t);
                    ASSERT_EQ(text, "x" + FormatCivilTime(want, formats[f]))
                        << c.tz << " at " << t << ", step " << step;
                }
            }
        }
    }
}

} // namespace
