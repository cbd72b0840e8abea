#include "model/TimeZoneText.h"

#include "tests/common/ScopedEnvironment.h"

#include <gtest/gtest.h>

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

} // namespace
