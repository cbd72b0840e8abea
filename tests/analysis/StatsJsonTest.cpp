/*
 * Checks StatsToJson's text for a RunStats and the ISO local-time strings it writes. Comparing
 * whole strings fixes the key order, the spacing, the number forms (7.0 rather than 7,
 * full-precision doubles) and null for absent figures. Times take the offset of the zone set by
 * ScopedTimeZone, including half-hour zones and summer time.
 */
#include "analysis/StatsJson.h"

#include "model/TimeText.h"
#include "tests/common/RecordFixture.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(IsoLocalTimeTest, LocalTimeWithItsOffset)
{
    {
        ScopedTimeZone tz("Europe/Berlin");
        EXPECT_EQ(IsoLocalTime(1765057600), "2025-12-06T22:46:40+01:00");
        EXPECT_EQ(IsoLocalTime(1751328000), "2025-07-01T02:00:00+02:00") << "summer time";
    }
    {
        ScopedTimeZone tz("America/St_Johns");
        EXPECT_EQ(IsoLocalTime(1765057600), "2025-12-06T18:16:40-03:30");
        // The offset form uses spaces instead of the T and writes the offset apart.
        EXPECT_EQ(IsoLocalTimeWithOffset(1765057600), "2025-12-06 18:16:40 -03:30");
    }
    ScopedTimeZone tz("UTC");
    EXPECT_EQ(IsoLocalTime(0), "1970-01-01T00:00:00+00:00");
}

TEST(StatsJsonTest, TheIssuedShape)
{
    ScopedTimeZone tz("UTC");
    TestRecord r = MakeRecord(DeviceLQ310B, {Sample(7), Sample(8), Sample(9), Sample(7)});
    // The stored words 300 and 480 decode to -10 ℃ and 8 ℃.
    r.Header.Param.AlarmLow = 300;  // -10 ℃
    r.Header.Param.AlarmHigh = 480; // 8 ℃
    const std::string json = StatsToJson(ComputeRunStats(r, {0, 4}));
    EXPECT_EQ(json, R"({"model": "LQ310B", "samples": 4, "from": "2013-12-21T10:00:00+00:00", )"
                    R"("to": "2013-12-21T10:03:00+00:00", "interval_s": 60, "coverage": 1.0, )"
                    R"("gaps": [], "channels": [{"name": "Temp", "unit": "℃", "count": 4, )"
                    R"("min": 7.0, "min_time": "2013-12-21T10:00:00+00:00", "max": 9.0, )"
                    R"("max_time": "2013-12-21T10:02:00+00:00", "mean": 7.75, )"
                    R"("sd": 0.9574271077563381, "mkt": 7.7916889576280255, )"
                    R"("limits": [{"kind": "low", "value": -10.0, "events": 0, )"
                    R"("seconds_out": 0, "longest_s": 0, "first": null, "last": null}, )"
                    R"({"kind": "high", "value": 8.0, "events": 1, "seconds_out": 120, )"
                    R"("longest_s": 120, "first": "2013-12-21T10:01:00+00:00", )"
                    R"("last": "2013-12-21T10:01:00+00:00"}]}]})");
}

// A NaN temperature at 0 %RH leaves the dew point empty; every missing figure must print as null
// and never as nan or inf.
TEST(StatsJsonTest, AbsentFiguresAreNullNeverNaN)
{
    ScopedTimeZone tz("UTC");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TestRecord r = MakeRecord(DeviceLQ310, {Sample(nan, 0)});
    const std::string json = StatsToJson(ComputeRunStats(r, {0, 1}));
    EXPECT_EQ(json.find("nan"), std::string::npos) << json;
    EXPECT_EQ(json.find("inf"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("name": "DP", "unit": "℃", "count": 0, "min": null, "min_time": null, )"
                        R"("max": null, "max_time": null, "mean": null, "sd": null, "mkt": null, )"
                        R"("limits": []})"),
              std::string::npos)
        << json;

    // For an empty range, from and to are null and there are no channels, yet the interval still
    // comes from the header.
    EXPECT_EQ(StatsToJson(ComputeRunStats(r, {0, 0})),
              R"({"model": "LQ310", "samples": 0, "from": null, "to": null, "interval_s": 60, )"
              R"("coverage": 0.0, "gaps": [], "channels": []})");
}

TEST(StatsJsonTest, TextsAreEscaped)
{
    RunStats s;
    s.model = "a\"b\\c\n";
    EXPECT_EQ(StatsToJson(s).substr(0, 25), R"({"model": "a\"b\\c\u000a")");
}

} // namespace
