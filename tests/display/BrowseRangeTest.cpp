/*
 * Tests the browse ranges that pick which samples of a record a RecordBrowser shows: days or
 * months back from now, whole local days between two dates, or everything. Local converts a civil
 * time in the zone set by ScopedTimeZone to UTC seconds, so expected bounds can be written as
 * wall-clock times. Further checks cover inclusive range ends, day bounds on clock-change days,
 * the span of a record, and the text shown when a range holds no samples.
 */
#include "display/BrowseRange.h"

#include "browser/RecordBrowser.h"
#include "model/TimeText.h"
#include "tests/common/RecordFixture.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

std::int64_t Local(int y, int mo, int d, int h, int mi, int s)
{
    return LocalToUtc(CivilTime{y, mo, d, h, mi, s});
}

TEST(BrowseRangeTest, ForwardDaysMonthsAndWholeDays)
{
    ScopedTimeZone zone("Asia/Shanghai");
    // Shanghai keeps no daylight saving, so three days back is exactly 3 * 86400 seconds.
    const std::int64_t now = Local(2023, 5, 31, 10, 0, 0);

    const BrowseRange days = BrowseForwardDays(now, 3);
    EXPECT_EQ(days.from, now - 3 * 86400);
    EXPECT_EQ(days.to, now);
    EXPECT_EQ(days.text, "Current date[2023-05-31],forward 3 days");

    // 31 April does not exist: it rolls over to 1 May, same time of day.
    const BrowseRange months = BrowseForwardMonths(now, 1);
    EXPECT_EQ(months.from, Local(2023, 5, 1, 10, 0, 0));
    EXPECT_EQ(months.text, "Current date[2023-05-31],forward 1 months");
    // Fourteen months back from 2024-01-15 crosses two year boundaries and lands on 2022-11-15 at
    // the same time of day.
    EXPECT_EQ(BrowseForwardMonths(Local(2024, 1, 15, 8, 0, 0), 14).from,
              Local(2022, 11, 15, 8, 0, 0));

    // The start is later than the end, yet the range still covers that one day from its first
    // second to its last.
    const BrowseRange day =
        BrowseFromTo(Local(2013, 12, 21, 15, 30, 0), Local(2013, 12, 21, 9, 0, 0));
    EXPECT_EQ(day.from, Local(2013, 12, 21, 0, 0, 0));
    EXPECT_EQ(day.to, Local(2013, 12, 21, 23, 59, 59));
    EXPECT_EQ(day.text, "Date from[2013-12-21] to [2013-12-21]");

    EXPECT_EQ(BrowseAll().from, -1);
    EXPECT_EQ(BrowseAll().text, "All");
}

TEST(BrowseRangeTest, RowsOfARangeNumberFromOneAndEndsAreInclusive)
{
    ScopedTimeZone zone("UTC");
    // The four samples are one minute apart from t0, which is 10:00 UTC on 2013-12-21, as the
    // first row shown below confirms.
    const TestRecord r =
        MakeRecord(3, {Sample(20.0f), Sample(21.0f), Sample(22.0f), Sample(23.0f)});
    const std::int64_t t0 = r.Header.Param.StartTime;
    RecordBrowser b;
    b.LoadRecord(&r);
    EXPECT_EQ(b.ShownRecords(), 4);

    // Both ends are inclusive, so t0+60 and t0+120 give two rows, numbered from 1 even though they
    // are the second and third samples.
    b.FillRecords(t0 + 60, t0 + 120);
    EXPECT_EQ(b.ShownRecords(), 2);
    EXPECT_EQ(b.Data().RowCells(0), (std::vector<std::string>{"1", "12-21-13 10:01:00", "21.0"}));
    EXPECT_EQ(b.Data().RowCells(1)[2], "22.0");
    EXPECT_EQ(b.Feed().values[0], (std::vector<float>{21.0f, 22.0f}));

    // first is the index of the first sample at or after the start, so t0+61 skips t0+60 and gives
    // 2. An end of t0+59 leaves only the sample at t0, and a start past the last sample at t0+180
    // leaves none.
    EXPECT_EQ(SelectSamples(r, t0 + 61, kOpenEnd).first, 2);
    EXPECT_EQ(SelectSamples(r, kOpenEnd, t0 + 59).count, 1);
    EXPECT_EQ(SelectSamples(r, t0 + 500, kOpenEnd).count, 0);

    BrowseInput input;
    input.mode = BrowseMode::FromTo;
    // The start lies five hours after the end, yet both fall on 2013-12-21 in UTC, so the whole
    // day and all four samples are shown.
    input.rangeStart = t0 + 3600 * 5;
    input.rangeEnd = t0;
    b.Browse(input, t0);
    EXPECT_EQ(b.ShownRecords(), 4);
    EXPECT_EQ(b.StatusText(), "SN: Test Name:  Total Records:4 Browse:Date from[2013-12-21] to "
                              "[2013-12-21] Records:4");
}

// On a clock-change day 00:00 or 23:59:59 happens twice or not at all; "From/To"
// still takes every sample of the day, as many as the day has minutes.
TEST(BrowseRangeTest, AWholeDayKeepsEveryMinuteOnClockChangeDays)
{
    struct Day
    {
        const char* zone;
        int year, month, day;
        int minutes;
        int firstHour; // local hour of the day's first sample
    };
    const Day days[] = {
        {"America/Havana", 2026, 11, 1, 1500, 0},  {"America/Havana", 2026, 3, 8, 1380, 1},
        {"America/Santiago", 2026, 4, 4, 1500, 0}, {"America/Santiago", 2026, 9, 6, 1380, 1},
        {"Asia/Beirut", 2026, 10, 24, 1500, 0},    {"Asia/Beirut", 2026, 3, 29, 1380, 1},
        {"Africa/Cairo", 2026, 10, 29, 1500, 0},   {"Africa/Cairo", 2026, 4, 24, 1380, 1},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(std::string(d.zone) + " " + std::to_string(d.month) + "-" +
                     std::to_string(d.day));
        ScopedTimeZone zone(d.zone);
        // The 2400 samples, one a minute, cover 40 hours starting 16 hours before noon, so the
        // whole local day lies inside the record whichever way the clocks moved.
        const std::int64_t noon = Local(d.year, d.month, d.day, 12, 0, 0);
        // One-minute samples from 16 hours before the day's noon to 24 hours after.
        TestRecord r = MakeRecord(1, {});
        r.Samples.assign(2400, Sample(20.0f));
        r.Header.Param.TestRec = 2400;
        r.Header.Param.TotalRec = 2400;
        r.Header.Param.StartTime = static_cast<std::uint32_t>(noon - 16 * 3600);

        RecordBrowser b;
        b.LoadRecord(&r);
        BrowseInput input;
        input.mode = BrowseMode::FromTo;
        input.rangeStart = noon;
        input.rangeEnd = noon;
        const BrowseRange range = b.Browse(input, noon);
        // A 25-hour day gives 1500 rows and a 23-hour day gives 1380; the range spans that many
        // minutes in seconds, counting both ends.
        EXPECT_EQ(b.ShownRecords(), d.minutes);
        EXPECT_EQ(range.to - range.from + 1, d.minutes * 60);
        const CivilTime first = LocalTimeOf(range.from);
        // On days when the clocks go forward, local midnight does not exist, so the day begins at
        // 01:00.
        EXPECT_EQ((std::array{first.day, first.hour, first.minute}),
                  (std::array{d.day, d.firstHour, 0}));
        const CivilTime last = LocalTimeOf(range.to);
        EXPECT_EQ((std::array{last.day, last.hour, last.minute, last.second}),
                  (std::array{d.day, 23, 59, 59}));
        // The seconds just before and just after the range belong to other days, so the range is
        // the whole day and no more.
        EXPECT_NE(LocalTimeOf(range.from - 1).day, d.day);
        EXPECT_NE(LocalTimeOf(range.to + 1).day, d.day);
    }
}

// A record of last week opens with From/To on its own days, so "From" finds
// it; a range that misses it says where the record lies.
TEST(BrowseRangeTest, PickersStartOnTheRecordAndAnEmptyRangeSaysWhereItLies)
{
    ScopedTimeZone zone("Asia/Shanghai");
    TestRecord r = MakeRecord(1, {});
    // With Interval 60 the samples are an hour apart: 72 of them starting at 18:00 on the 21st end
    // 71 hours later at 17:00 on the 24th, the values RecordDaysOf returns as first and last.
    r.Samples.assign(3 * 24, Sample(20.0f, 50.0f)); // hourly, three days
    r.Header.Param.Interval = 60;
    r.Header.Param.TestRec = static_cast<std::uint16_t>(r.Samples.size());
    const std::int64_t now = Local(2013, 12, 30, 9, 0, 0);
    const RecordDays days = RecordDaysOf(r, now);
    EXPECT_EQ(days.first, Local(2013, 12, 21, 18, 0, 0));
    EXPECT_EQ(days.last, Local(2013, 12, 24, 17, 0, 0));

    RecordBrowser b;
    b.LoadRecord(&r);
    // No text is shown while rows are shown.
    EXPECT_EQ(b.EmptyRangeText(), "");
    BrowseInput input{.mode = BrowseMode::FromTo, .rangeStart = days.first, .rangeEnd = days.last};
    b.Browse(input, now);
    EXPECT_EQ(b.ShownRecords(), 72) << "the whole record";
    EXPECT_EQ(b.EmptyRangeText(), "");

    // A single day at now, the 30th, lies after the record ends, so no rows are shown and the text
    // gives the record's first and last sample times.
    input.rangeStart = input.rangeEnd = now;
    b.Browse(input, now);
    EXPECT_EQ(b.ShownRecords(), 0);
    EXPECT_EQ(b.EmptyRangeText(), "No records in the chosen range.\nThe record runs from "
                                  "2013-12-21 18:00:00\nto 2013-12-24 17:00:00.");
    {
        // The Chinese edition gives the same message in Chinese.
        ScopedEdition zh(Edition::Chinese);
        EXPECT_EQ(b.EmptyRangeText(),
                  "所选范围内没有记录.\n本记录从2013-12-21 18:00:00\n到2013-12-24 17:00:00.");
    }

    const TestRecord none = MakeRecord(1, {});
    // A record without samples gives now for both ends, and the browser then says the record holds
    // no samples.
    EXPECT_EQ(RecordDaysOf(none, now).first, now);
    EXPECT_EQ(RecordDaysOf(none, now).last, now);
    b.LoadRecord(&none);
    EXPECT_EQ(b.EmptyRangeText(), "The record holds no samples.");
    RecordBrowser nothing;
    EXPECT_EQ(nothing.EmptyRangeText(), "") << "no record shown: nothing to say";
}

} // namespace
