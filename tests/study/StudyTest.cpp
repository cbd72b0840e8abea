/*
 * Tests ComputeStudy, which compares several loggers' records of one channel over the period they
 * all cover, giving figures for each logger and a summary, as well as ComputeEnvelope,
 * CommonChannels and label fallback. Logger builds temperature-only LQ310B records with a chosen
 * start, interval and values. ThreeLoggers is the hand-checked set most tests use, and the
 * expected numbers are traced from the table in its comment.
 */
#include "study/Study.h"

#include "analysis/RunStats.h"
#include "display/DisplayChannels.h"
#include "tests/common/RecordFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr std::int64_t kT0 = 1387620000; // MakeRecord's start

// A temperature-only logger with its own start, interval (seconds) and °C
// values; `fahrenheit` makes the record list print them in ℉.
StudyRecord Logger(std::string file, std::int64_t start, int interval, std::vector<float> celsius,
                   bool fahrenheit = false, std::string label = {})
{
    // The record starts empty and the third argument selects ℉ storage; samples are appended
    // below.
    TestRecord r = MakeRecord(DeviceLQ310B, {}, fahrenheit ? 1 : 0);
    r.Header.Param.StartTime = static_cast<std::uint32_t>(start);
    r.Header.Param.Interval = static_cast<std::uint16_t>(interval);
    // With unit 0 the interval is taken in seconds, as the times in ThreeLoggers assume.
    r.Header.Param.IntervalUnit = 0;
    for (const float c : celsius) {
        r.Samples.push_back(Sample(c));
    }
    // TestRec is set after the samples are added, so the announced count matches them.
    r.Header.Param.TestRec = static_cast<std::uint16_t>(r.Samples.size());
    return {std::move(file), std::move(label), std::move(r)};
}

// Three loggers with different intervals and starts, the third in ℉:
//   a.LQRec  every 60 s from T0:      2 4 6 8
//   b.LQRec  every 60 s from T0+30:   3 5 9 1
//   c.LQRec  every 90 s from T0:      41 50 59 ℉ (5 10 15 ℃)
// The overlap runs from T0+30 (b's start) to T0+180 (a's end).
std::vector<StudyRecord> ThreeLoggers()
{
    return {Logger("/x/a.LQRec", kT0, 60, {2, 4, 6, 8}, false, "Door"),
            Logger("/x/b.LQRec", kT0 + 30, 60, {3, 5, 9, 1}),
            Logger("/x/c.LQRec", kT0, 90, {5, 10, 15}, true)};
}

TEST(StudyTest, ThreeLoggersByHand)
{
    const std::vector<StudyRecord> records = ThreeLoggers();
    StudyOptions options;
    options.low = 4;
    options.high = 9;
    // Each sample in the period counts its own interval: a's 4 at the low limit gives 60 s, b's 3
    // below and 9 at the high limit give 60 s each, and c's 10 and 15 give 2 × 90 = 180 s.
    const StudyOutcome outcome = ComputeStudy(records, options);
    ASSERT_TRUE(outcome.study) << outcome.Message();
    const Study& s = *outcome.study;
    EXPECT_EQ(s.channelName, "Temp");
    EXPECT_EQ(s.unit, "℃");
    EXPECT_EQ(s.from, kT0 + 30);
    EXPECT_EQ(s.to, kT0 + 180);
    ASSERT_EQ(s.loggers.size(), 3u);

    struct Expected
    {
        const char* label;
        int count;
        double min;
        std::int64_t minTime;
        double max;
        std::int64_t maxTime;
        double mean;
        std::optional<double> sd;
        std::int64_t secondsLow;
        std::int64_t secondsHigh;
    };
    const Expected expected[] = {
        {"Door", 3, 4, kT0 + 60, 8, kT0 + 180, 6, 2, 60, 0},
        {"b.LQRec", 3, 3, kT0 + 30, 9, kT0 + 150, 17.0 / 3, std::sqrt(28.0 / 3), 60, 60},
        {"c.LQRec", 2, 10, kT0 + 90, 15, kT0 + 180, 12.5, std::sqrt(12.5), 0, 180},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LoggerFigures& f = s.loggers[i];
        const Expected& e = expected[i];
        EXPECT_EQ(f.label, e.label);
        EXPECT_EQ(f.model, "LQ310B");
        EXPECT_EQ(f.count, e.count);
        EXPECT_DOUBLE_EQ(*f.min, e.min);
        EXPECT_EQ(*f.minTime, e.minTime);
        EXPECT_DOUBLE_EQ(*f.max, e.max);
        EXPECT_EQ(*f.maxTime, e.maxTime);
        EXPECT_NEAR(*f.mean, e.mean, 1e-12);
        EXPECT_NEAR(*f.sd, *e.sd, 1e-12);
        EXPECT_EQ(*f.secondsLow, e.secondsLow);
        EXPECT_EQ(*f.secondsHigh, e.secondsHigh);
    }
    // c is stored in ℉ while the study is in ℃, so its figures are converted.
    EXPECT_TRUE(s.loggers[2].converted);
    const std::vector<double> c = {10, 15};
    EXPECT_NEAR(*s.loggers[2].mkt, *MeanKineticTemperature(c, TemperatureScale::Celsius), 1e-12);

    const StudySummary& sum = s.summary;
    EXPECT_EQ(sum.hot->logger, 2);
    EXPECT_EQ(sum.hot->value, 15);
    EXPECT_EQ(*sum.hot->time, kT0 + 180);
    EXPECT_EQ(sum.cold->logger, 1);
    EXPECT_EQ(sum.cold->value, 3);
    EXPECT_EQ(*sum.cold->time, kT0 + 30);
    EXPECT_EQ(sum.warmestMean->logger, 2);
    EXPECT_EQ(sum.coolestMean->logger, 1);
    // Uniformity is the warmest mean minus the coolest: c's 12.5 minus b's 17/3.
    EXPECT_NEAR(*sum.uniformity, 12.5 - 17.0 / 3, 1e-9);
    // Where all three have a value (from T0+90): spreads 6, 5, 4, 7.
    EXPECT_DOUBLE_EQ(*sum.maxSpread, 7);
    EXPECT_EQ(*sum.maxSpreadTime, kT0 + 180);
    // c has the largest sd, √12.5 ≈ 3.54 against b's ≈ 3.06.
    EXPECT_EQ(sum.leastStable->logger, 2);
    EXPECT_EQ(sum.pass, false);

    options.low = 2;
    options.high = 16;
    EXPECT_EQ(ComputeStudy(records, options).study->summary.pass, true);
    // Without any limits the summary also reports a fail.
    EXPECT_FALSE(ComputeStudy(records, {}).study->summary.pass);
}

TEST(StudyTest, EnvelopeByClockAndByRunStart)
{
    const Study s = *ComputeStudy(ThreeLoggers(), {}).study;
    struct Case
    {
        bool fromEachStart;
        std::vector<std::int64_t> times;
        std::vector<double> min;
        std::vector<double> max;
    };
    // By run start, each logger's first sample in the period is aligned to 0. At offset 90, a
    // holds 6, b holds 5 and c has 15, giving 5 and 15.
    const Case cases[] = {
        // By the clock the band starts once c.LQRec has a value.
        {false, {kT0 + 90, kT0 + 120, kT0 + 150, kT0 + 180}, {4, 5, 6, 8}, {10, 10, 10, 15}},
        // From each run's start: a from 60, b from 30, c from 90.
        {true, {0, 60, 90, 120}, {3, 5, 5, 8}, {10, 10, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromEachStart);
        const StudyEnvelope e = ComputeEnvelope(s, c.fromEachStart);
        EXPECT_EQ(e.times, c.times);
        EXPECT_EQ(e.min, c.min);
        EXPECT_EQ(e.max, c.max);
    }
    // At T0+90 the loggers hold 4, 5 and 10, and the envelope mean is their plain average.
    EXPECT_DOUBLE_EQ(ComputeEnvelope(s, false).mean[0], (4.0 + 5 + 10) / 3);
}

TEST(StudyTest, FahrenheitFirstConvertsTheOthers)
{
    // The unit is the first record's: a ℃ logger joins a ℉ study.
    const std::vector<StudyRecord> records = {Logger("f", kT0, 60, {25, 30}, true),
                                              Logger("c", kT0, 60, {20, 25})};
    StudyOptions options;
    options.high = 77; // 25 ℃ exactly: at the limit counts
    const Study s = *ComputeStudy(records, options).study;
    EXPECT_EQ(s.unit, "℉");
    // The ℃ logger's 20 and 25 become 68 and 77 ℉. Both samples of the first logger reach 77, so
    // it has 120 s high, and the spread is 9 at both times.
    EXPECT_DOUBLE_EQ(*s.loggers[1].min, 68);
    EXPECT_DOUBLE_EQ(*s.loggers[1].max, 77);
    EXPECT_EQ(*s.loggers[1].secondsHigh, 60);
    EXPECT_EQ(*s.loggers[0].secondsHigh, 120);
    EXPECT_DOUBLE_EQ(*s.summary.maxSpread, 9);
}

TEST(StudyTest, TiesGoToTheEarlierLogger)
{
    // Both loggers share hot 5, cold 1, means, sds and the spread of 4 at both times, so every
    // pick falls to index 0 and the earlier time.
    const std::vector<StudyRecord> records = {Logger("a", kT0, 60, {1, 5}),
                                              Logger("b", kT0, 60, {5, 1})};
    const StudySummary s = ComputeStudy(records, {}).study->summary;
    EXPECT_EQ(s.hot->logger, 0);
    EXPECT_EQ(s.cold->logger, 0);
    EXPECT_EQ(s.warmestMean->logger, 0);
    EXPECT_EQ(s.coolestMean->logger, 0);
    EXPECT_EQ(s.leastStable->logger, 0);
    EXPECT_EQ(*s.uniformity, 0);
    EXPECT_EQ(*s.maxSpreadTime, kT0);
}

TEST(StudyTest, OneLoggerAgreesWithItsStatistics)
{
    TestRecord r = MakeRecord(DeviceLQ310, {Sample(21.34f, 40.06f), Sample(22.76f, 55.5f),
                                            Sample(19.95f, 61.2f), Sample(23.05f, 38.9f)});
    // With a single logger the study figures must equal ComputeRunStats over the whole run,
    // channel by channel, and the spread between loggers is 0.
    const RunStats stats = ComputeRunStats(r, {0, r.SampleCount()});
    for (const ChannelStats& c : stats.channels) {
        SCOPED_TRACE(c.name);
        StudyOptions options;
        options.channel = c.name;
        const StudyOutcome outcome = ComputeStudy(std::vector{StudyRecord{"r", {}, r}}, options);
        ASSERT_TRUE(outcome.study) << outcome.Message();
        const LoggerFigures& f = outcome.study->loggers[0];
        EXPECT_EQ(outcome.study->unit, c.unit);
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.min, c.min);
        EXPECT_EQ(f.max, c.max);
        EXPECT_EQ(f.minTime, c.minTime);
        EXPECT_EQ(f.mean, c.mean);
        EXPECT_EQ(f.sd, c.sd);
        EXPECT_EQ(f.mkt, c.mkt);
        EXPECT_EQ(outcome.study->summary.maxSpread, 0.0);
    }
}

TEST(StudyTest, PeriodGivenByTheUser)
{
    StudyOptions options;
    // Both ends are inclusive: a keeps 4 at T0+60 and 6 at T0+120, while b and c each have only
    // their T0+90 sample.
    options.from = kT0 + 60;
    options.to = kT0 + 120;
    const Study s = *ComputeStudy(ThreeLoggers(), options).study;
    EXPECT_EQ(s.loggers[0].count, 2); // 4 and 6
    EXPECT_EQ(s.loggers[1].count, 1); // 5 at T0+90
    EXPECT_EQ(s.loggers[2].count, 1); // 10 at T0+90
}

TEST(StudyTest, RefusedStudiesNameTheRecord)
{
    ScopedEdition english(Edition::English);
    TestRecord humid = MakeRecord(DeviceLQ310, {Sample(20, 50)});
    TestRecord pressure1 = MakeRecord(DeviceLQ313, {Sample(20, 50, 1013)});
    // Flag bit 4 stores pressure in hPa instead of mbar, so the two units differ.
    TestRecord pressure2 = MakeRecord(DeviceLQ313, {Sample(20, 50, 1013)}, 1 << 4);
    StudyOptions humi;
    humi.channel = "HUMI";
    StudyOptions ap;
    ap.channel = "4"; // by its place: Temp, Humi, DP, AP
    StudyOptions late;
    late.from = kT0 + 10000;
    late.to = kT0 + 20000;
    struct Case
    {
        const char* what;
        std::vector<StudyRecord> records;
        StudyOptions options;
        StudyProblem problem;
        std::string message;
    };
    const Case cases[] = {
        {"no records", {}, {}, StudyProblem::NoRecords, "No record file was given for the study."},
        {"missing channel",
         {{"/d/h.LQRec", {}, humid}, Logger("/d/t.LQRec", kT0, 60, {1})},
         humi,
         StudyProblem::MissingChannel,
         "t.LQRec has no channel \"HUMI\"."},
        {"units differ",
         {{"/d/mbar.LQRec", {}, pressure1}, {"/d/hpa.LQRec", {}, pressure2}},
         ap,
         StudyProblem::UnitMismatch,
         "hpa.LQRec records in hPa, the first record in mbar."},
        {"no overlap: the latest start and the earliest end",
         {Logger("mid", kT0 + 100, 60, {1, 2, 3}), Logger("early", kT0, 60, {1, 2}),
          Logger("late", kT0 + 500, 60, {1})},
         {},
         StudyProblem::NoOverlap,
         "The records do not overlap: late starts after early ends."},
        {"no sample in the given period",
         {Logger("long", kT0, 60, std::vector<float>(400, 1.0f)), Logger("short", kT0, 60, {1})},
         late,
         StudyProblem::NoSampleInPeriod,
         "short has no sample in the period."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StudyOutcome outcome = ComputeStudy(c.records, c.options);
        EXPECT_FALSE(outcome.study);
        EXPECT_EQ(outcome.problem, c.problem);
        EXPECT_EQ(outcome.Message(), c.message);
    }
}

TEST(StudyTest, CommonChannelsAreThoseEveryRecordHas)
{
    const std::vector<StudyRecord> records = {
        {"a", {}, MakeRecord(DeviceLQ6000, {Sample(20, 50, 0, 0, 0, 0, 400)})},
        {"b", {}, MakeRecord(DeviceLQ313, {Sample(20, 50, 1000)})}};
    // The common channels follow the first record's order, and a single record gives all its own
    // channels.
    EXPECT_EQ(CommonChannels(records), (std::vector<std::string>{"Temp", "Humi", "DP"}));
    EXPECT_EQ(CommonChannels(std::span(records).first(1)),
              (std::vector<std::string>{"Temp", "Humi", "DP", "CO2"}));
}

TEST(StudyTest, LabelFallsBackToTestNameThenFileName)
{
    StudyRecord named = Logger("/d/n.LQRec", kT0, 60, {1});
    SetTestName(named.record.Header.Param, u"Kühlraum 3");
    const StudyRecord unnamed = Logger("/d/u.LQRec", kT0, 60, {1});
    StudyRecord given = named;
    given.label = "Shelf \"A\", top";
    // An empty label falls back to the record's test name, then to the file name, while a given
    // label is used unchanged.
    const Study s = *ComputeStudy(std::vector{named, unnamed, given}, {}).study;
    EXPECT_EQ(s.loggers[0].label, "Kühlraum 3");
    EXPECT_EQ(s.loggers[1].label, "u.LQRec");
    EXPECT_EQ(s.loggers[2].label, "Shelf \"A\", top");
}

} // namespace
