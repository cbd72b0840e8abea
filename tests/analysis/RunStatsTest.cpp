/*
 * Checks ComputeRunStats against hand-worked answers on small fixture records built by MakeRecord,
 * and checks the tables built from its result by BuildStatsTable, StatsTableTsv, LimitLines and
 * FormatDuration. Alarm limits are written into the header in their stored word form through
 * TempWord and TenthsWord. A sample range is then chosen (StatsOfAll takes every sample), and
 * channel figures, limit excursions, gaps and coverage are read back from the RunStats. The last
 * test compares each channel's count, min, max, mean and sd with ComputeMoments over the record
 * list's own printed cells, so the statistics and the list cannot drift apart.
 */
#include "analysis/RunStats.h"

#include "analysis/StatsTable.h"
#include "model/RecordFile.h"
#include "tests/common/RecordFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Alarm words as the record stores them: temperatures in tenths of a degree
// Celsius above -40, humidity and sound level in tenths.
std::uint16_t TempWord(double celsius)
{
    // Encodes a Celsius limit as the header stores it, offset by 40 and scaled by ten: -10 gives
    // 300 and 8 gives 480. lround keeps values like 7.95 from being truncated by the cast.
    return static_cast<std::uint16_t>(std::lround((celsius + 40) * 10));
}
std::uint16_t TenthsWord(double value)
{
    // Scales a humidity or sound limit to tenths: 30 gives 300 and 85 gives 850.
    return static_cast<std::uint16_t>(std::lround(value * 10));
}

// The range is {first, end} over the whole record, so every sample counts; options default to the
// standard activation energy.
RunStats StatsOfAll(const TestRecord& r, const StatsOptions& options = {})
{
    return ComputeRunStats(r, {0, r.SampleCount()}, options);
}

// Linear search by channel id; returns null when the model lacks that channel, which is why
// callers ASSERT_NE before dereferencing.
const ChannelStats* Find(const RunStats& s, int channel)
{
    for (const ChannelStats& c : s.channels) {
        if (c.channel == channel) {
            return &c;
        }
    }
    return nullptr;
}

// Seven one-minute samples 2, 2, 5, 8, 8, 8, 8 with limits -10 and 8. Mean is 41/7 = 5.857. A
// value at the high limit counts as out, so samples 3 to 6 form one event: 4 samples, 4 × 60 = 240
// s, span {3, 7} with the end exclusive.
TEST(RunStatsTest, KnownAnswersOnARecord)
{
    TestRecord r = MakeRecord(DeviceLQ310B, {Sample(2), Sample(2), Sample(5), Sample(8), Sample(8),
                                             Sample(8), Sample(8)});
    r.Header.Param.AlarmLow = TempWord(-10);
    r.Header.Param.AlarmHigh = TempWord(8);
    const RunStats s = StatsOfAll(r);
    EXPECT_EQ(s.model, "LQ310B");
    EXPECT_EQ(s.samples, 7);
    EXPECT_EQ(s.intervalSeconds, 60);
    EXPECT_EQ(*s.from, 1387620000);
    EXPECT_EQ(*s.to, 1387620000 + 6 * 60);
    EXPECT_DOUBLE_EQ(s.coverage, 1.0);
    EXPECT_TRUE(s.gaps.empty());
    ASSERT_EQ(s.channels.size(), 1u);
    const ChannelStats& t = s.channels[0];
    EXPECT_EQ(t.name, "Temp");
    EXPECT_EQ(t.unit, "℃");
    EXPECT_EQ(t.count, 7);
    EXPECT_EQ(*t.min, 2);
    EXPECT_EQ(*t.minTime, 1387620000);
    EXPECT_EQ(*t.max, 8);
    // The value 8 appears at indexes 3 to 6; the earliest, 3 minutes in, must be reported.
    EXPECT_EQ(*t.maxTime, 1387620000 + 3 * 60) << "first occurrence";
    EXPECT_EQ(t.minText, "2.0");
    EXPECT_NEAR(*t.mean, 5.857, 0.0005);
    EXPECT_NEAR(*t.sd, 2.854, 0.0005);
    // MKT (6.25) sits above the mean (5.857) because the exponential weighting favours the warm
    // samples.
    EXPECT_NEAR(*t.mkt, 6.25, 0.005);

    ASSERT_EQ(t.limits.size(), 2u);
    EXPECT_EQ(t.limits[0].kind, LimitKind::Low);
    EXPECT_EQ(t.limits[0].events, 0);
    EXPECT_FALSE(t.limits[0].firstStart);
    const LimitStats& high = t.limits[1];
    EXPECT_EQ(high.kind, LimitKind::High);
    EXPECT_EQ(high.value, 8);
    EXPECT_EQ(high.events, 1);
    EXPECT_EQ(high.samplesOut, 4);
    EXPECT_EQ(high.secondsOut, 240);
    EXPECT_EQ(high.longestSeconds, 240);
    EXPECT_EQ(*high.firstStart, 1387620000 + 3 * 60);
    EXPECT_EQ(high.spans, (std::vector<std::pair<int, int>>{{3, 7}}));

    // Raising the activation energy above the default must change the result, which proves the
    // option reaches the MKT calculation.
    StatsOptions hotter;
    hotter.activationEnergyKJ = 120;
    EXPECT_GT(*StatsOfAll(r, hotter).channels[0].mkt, *t.mkt) << "the activation energy is used";
}

// The list prints 20.04 as 20.0: the figures are those of the printed cells.
TEST(RunStatsTest, FiguresComeFromTheCellsAsPrinted)
{
    // 20.04 prints as 20.0 and 68.46 as 68.5, so min, max and mean must use those printed figures.
    const TestRecord r = MakeRecord(DeviceLQ310B, {Sample(20.04f), Sample(20.04f), Sample(68.46f)});
    const RunStats stats = StatsOfAll(r);
    const ChannelStats& t = stats.channels.at(0);
    EXPECT_EQ(*t.min, 20.0);
    EXPECT_EQ(*t.max, 68.5);
    EXPECT_DOUBLE_EQ(*t.mean, (20.0 + 20.0 + 68.5) / 3);

    // 8 °C is 46.4 °F both as limit and as sample once printed; as floats the
    // two differ in the last bits and a float comparison would miss it.
    TestRecord f = MakeRecord(DeviceLQ310B, {Sample(8), Sample(7.9f)}, 0x01);
    // This record reports in ℉, as the unit check shows. The 8 ℃ limit becomes 46.4, and 7.9 ℃
    // prints as 46.2. Only the first sample is out, which gives one event.
    f.Header.Param.AlarmHigh = TempWord(8);
    const RunStats fahrenheit = StatsOfAll(f);
    const ChannelStats& tf = fahrenheit.channels.at(0);
    EXPECT_EQ(tf.unit, "℉");
    EXPECT_EQ(tf.limits.at(1).value, 46.4);
    EXPECT_EQ(tf.limits.at(1).events, 1);
    ASSERT_TRUE(tf.mkt);
    EXPECT_GT(*tf.mkt, 46.2) << "the MKT is in the channel's unit";
    EXPECT_LT(*tf.mkt, 46.4);
}

// For each model, lists the (channel, kind) pairs of its limits in order. Only the CO2 limit is
// strict, meaning out only above. A model of DeviceNone has no limits at all.
TEST(RunStatsTest, LimitsOnTheChannelsTheyName)
{
    struct Case
    {
        int model;
        std::vector<std::pair<int, LimitKind>> limits; // channel, kind in order
    };
    const std::vector<Case> cases{
        {DeviceLQ310,
         {{DisplayTemp, LimitKind::Low},
          {DisplayTemp, LimitKind::High},
          {DisplayHumi, LimitKind::Low},
          {DisplayHumi, LimitKind::High}}},
        {DeviceLQ310B, {{DisplayTemp, LimitKind::Low}, {DisplayTemp, LimitKind::High}}},
        {DeviceLQ4720,
         {{DisplayTemp, LimitKind::Low},
          {DisplayTemp, LimitKind::High},
          {DisplayHumi, LimitKind::Low},
          {DisplayHumi, LimitKind::High}}},
        {DeviceLQ535, {{DisplayNoise, LimitKind::Low}, {DisplayNoise, LimitKind::High}}},
        {DeviceLQ6000,
         {{DisplayTemp, LimitKind::Low},
          {DisplayTemp, LimitKind::High},
          {DisplayHumi, LimitKind::Low},
          {DisplayHumi, LimitKind::High},
          {DisplayCo2, LimitKind::High}}},
        {DeviceNone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const TestRecord r = MakeRecord(c.model, {Sample(20, 50, 1000, 1, 60, 2, 800)});
        std::vector<std::pair<int, LimitKind>> seen;
        for (const ChannelStats& channel : StatsOfAll(r).channels) {
            for (const LimitStats& limit : channel.limits) {
                seen.emplace_back(channel.channel, limit.kind);
                EXPECT_EQ(limit.strict, channel.channel == DisplayCo2);
            }
        }
        EXPECT_EQ(seen, c.limits);
    }
}

TEST(RunStatsTest, ExcursionsOfHumiditySoundAndCo2)
{
    TestRecord humi = MakeRecord(DeviceLQ310, {Sample(20, 30), Sample(20, 30.1f), Sample(20, 80),
                                               Sample(20, 85), Sample(20, 79.9f)});
    humi.Header.Param.HumiAlarmLow = TenthsWord(30);
    humi.Header.Param.HumiAlarmHigh = TenthsWord(80);
    const RunStats humiStats = StatsOfAll(humi);
    const ChannelStats* h = Find(humiStats, DisplayHumi);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->limits.at(0).events, 1);
    EXPECT_EQ(h->limits.at(0).samplesOut, 1);
    EXPECT_EQ(h->limits.at(1).samplesOut, 2);
    EXPECT_EQ(h->limits.at(1).longestSeconds, 120);
    const ChannelStats* dp = Find(humiStats, DisplayDewPoint);
    ASSERT_NE(dp, nullptr);
    EXPECT_TRUE(dp->limits.empty()) << "derived channels carry no limit";
    EXPECT_FALSE(dp->mkt) << "the MKT is of the measured temperature only";

    TestRecord sound = MakeRecord(DeviceLQ535, {Sample(0, 0, 0, 0, 40), Sample(0, 0, 0, 0, 90)});
    sound.Header.Param.AlarmLow = TenthsWord(40);
    sound.Header.Param.AlarmHigh = TenthsWord(85);
    const RunStats s = StatsOfAll(sound);
    ASSERT_EQ(s.channels.size(), 1u);
    EXPECT_EQ(s.channels[0].limits.at(0).events, 1);
    EXPECT_EQ(s.channels[0].limits.at(1).events, 1);
    EXPECT_FALSE(s.channels[0].mkt);

    TestRecord co2 = MakeRecord(
        DeviceLQ6000, {Sample(20, 50, 0, 0, 0, 0, 1000), Sample(20, 50, 0, 0, 0, 0, 1001)});
    SetCo2Alarm(co2.Header.Param, 1000);
    const RunStats co2Stats = StatsOfAll(co2);
    const ChannelStats* c = Find(co2Stats, DisplayCo2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->limits.at(0).samplesOut, 1) << "only strictly above";
    EXPECT_EQ(*c->limits.at(0).firstStart, 1387620000 + 60);
}

// Edge inputs must give empty optionals or zero counts rather than NaN or a crash.
TEST(RunStatsTest, BadInputGivesClearResults)
{
    // A single sample: no standard deviation.
    const RunStats one = StatsOfAll(MakeRecord(DeviceLQ310B, {Sample(21)}));
    EXPECT_EQ(one.channels.at(0).count, 1);
    EXPECT_FALSE(one.channels.at(0).sd);
    // With a single value the MKT equals that value.
    EXPECT_EQ(*one.channels.at(0).mkt, 21);

    // An empty range, and one past the end.
    const TestRecord r = MakeRecord(DeviceLQ310, {Sample(20, 50), Sample(21, 50)});
    // An empty range, an inverted one and one with a negative start all give zero samples, no
    // channels, no time span and zero coverage.
    for (const SampleRange range : {SampleRange{0, 0}, SampleRange{5, 3}, SampleRange{-4, 0}}) {
        const RunStats s = ComputeRunStats(r, range);
        EXPECT_EQ(s.samples, 0);
        EXPECT_TRUE(s.channels.empty());
        EXPECT_FALSE(s.from);
        EXPECT_EQ(s.coverage, 0);
    }
    // The end is clamped to the record's 2 samples, so {1, 100} keeps only sample 1.
    EXPECT_EQ(ComputeRunStats(r, {1, 100}).samples, 1) << "clamped to the record";

    // A dew point at 0 %RH is empty throughout.
    const RunStats dry = StatsOfAll(MakeRecord(DeviceLQ310, {Sample(20, 0), Sample(21, 0)}));
    // At 0 %RH the dew point has no value, so both samples count as missing and every figure stays
    // empty.
    const ChannelStats* dp = Find(dry, DisplayDewPoint);
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(dp->count, 0);
    EXPECT_EQ(dp->missing, 2);
    EXPECT_EQ(dp->coverage, 0);
    EXPECT_FALSE(dp->min);
    EXPECT_FALSE(dp->mean);
    EXPECT_FALSE(dp->minTime);

    // Model 0: no columns, no channels, no limits.
    const RunStats none = StatsOfAll(MakeRecord(DeviceNone, {Sample(20)}));
    EXPECT_EQ(none.samples, 1);
    EXPECT_TRUE(none.channels.empty());
    EXPECT_EQ(none.model, "");

    // Non-finite values are left out and counted.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TestRecord oddRecord =
        MakeRecord(DeviceLQ310B, {Sample(nan), Sample(20), Sample(inf), Sample(-inf)});
    oddRecord.Header.Param.AlarmLow = TempWord(0);
    oddRecord.Header.Param.AlarmHigh = TempWord(30);
    // NaN and both infinities are treated as empty cells: one value (20) remains, and empty cells
    // never break a limit.
    const RunStats odd = StatsOfAll(oddRecord);
    const ChannelStats& t = odd.channels.at(0);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.missing, 3);
    EXPECT_EQ(*t.mean, 20);
    EXPECT_EQ(*t.mkt, 20);
    EXPECT_EQ(t.limits.at(0).events + t.limits.at(1).events, 0) << "never out: empty cells";

    // Limits left at zero still count: they are the run's limits (-40 ℃).
    EXPECT_EQ(StatsOfAll(MakeRecord(DeviceLQ310B, {Sample(20)})).channels[0].limits[1].events, 1);
}

// The header claims 10 samples, but the image is cut to 4 whole samples plus one stray byte. Only
// the whole samples may be read, and each channel must account for all 4 as either counted or
// missing.
TEST(RunStatsTest, TruncatedRecordGivesTheSamplesItHolds)
{
    const int model = DeviceLQ310;
    RawRecord image(kRecordHeaderSize + 10 * BytesPerSample(model));
    for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 13 % 251);
    }
    RecordHeader h{};
    h.Param.TestRec = 10;
    h.Param.Interval = 5;
    StoreHeader(image, h);
    image.resize(kRecordHeaderSize + 4 * BytesPerSample(model) + 1);
    const TestRecord r = DecodeRecord(image, model);
    const RunStats s = StatsOfAll(r);
    EXPECT_EQ(s.samples, 4);
    EXPECT_EQ(s.intervalSeconds, 5);
    for (const ChannelStats& c : s.channels) {
        EXPECT_EQ(c.count + c.missing, 4);
    }
}

// Samples 7, 8, 9, 7 with high limit 8: samples 1 and 2 form one event lasting 0:02:00. Mean 7.75,
// sd 0.96 and MKT 7.79 appear as the printed cells. The Chinese edition translates names but keeps
// the same date form.
TEST(StatsTableTest, RowsTsvAndBothEditions)
{
    ScopedTimeZone tz("UTC");
    TestRecord r = MakeRecord(DeviceLQ310B, {Sample(7), Sample(8), Sample(9), Sample(7)});
    r.Header.Param.AlarmLow = TempWord(-10);
    r.Header.Param.AlarmHigh = TempWord(8);
    const StatsTable en = BuildStatsTable(StatsOfAll(r));
    ASSERT_EQ(en.rows.size(), 1u);
    EXPECT_EQ(en.header.front(), "Channel");
    EXPECT_EQ(en.rows[0], (std::vector<std::string>{"Temp(℃)", "4", "7.0 (2013-12-21 10:00:00)",
                                                    "9.0 (2013-12-21 10:02:00)", "7.75", "0.96",
                                                    "7.79", "1", "0:02:00"}));
    EXPECT_EQ(StatsTableTsv(en).substr(0, 14), "Channel\tCount\t");
    EXPECT_EQ(LimitLines(StatsOfAll(r)).at(1),
              "Temp(℃) high limit 8.0: 1 events, 0:02:00 out, longest 0:02:00, first 2013-12-21 "
              "10:01:00, last 2013-12-21 10:01:00");

    ScopedEdition zh(Edition::Chinese);
    const StatsTable cn = BuildStatsTable(StatsOfAll(r));
    EXPECT_EQ(cn.header.front(), "通道");
    EXPECT_EQ(cn.rows[0][0], "温度(℃)");
    EXPECT_EQ(cn.rows[0][2], "7.0 (2013-12-21 10:00:00)") << "one date form in both editions";
}

TEST(StatsTableTest, DurationsAndAbsentFigures)
{
    EXPECT_EQ(FormatDuration(0), "0:00:00");
    // Hours do not wrap into days: 3 days plus 61 s prints as 72:01:01.
    EXPECT_EQ(FormatDuration(3 * 86400 + 61), "72:01:01");
    const StatsTable t = BuildStatsTable(StatsOfAll(MakeRecord(DeviceLQ310, {Sample(20, 0)})));
    // The third row is the dew point, empty at 0 %RH, so its figures print as "-".
    const auto& dp = t.rows.at(2);
    EXPECT_EQ(dp[1], "0");
    EXPECT_EQ(dp[2], "-");
    EXPECT_EQ(dp[4], "-");
    EXPECT_EQ(dp[7], "-") << "no limit: no events to show";
}

} // namespace

namespace {

// Every figure against the record list's own cells, over enough distinct
// values that no shortcut in reading the cells can hide a wrong one.
TEST(RunStatsTest, AgreesWithTheRecordListCells)
{
    // Generates 5000 distinct samples for each of three models and takes samples 100 to 4799.
    // Equality is exact, so any difference between how the statistics and the list read the cells
    // would show up.
    for (const int model : {DeviceLQ310, DeviceLQ4720, DeviceLQ6000}) {
        SCOPED_TRACE(model);
        TestRecord r = MakeRecord(model, {}, 0x10);
        for (int i = 0; i < 5000; ++i) {
            const float f = static_cast<float>(i);
            r.Samples.push_back(Sample(-20 + f * 0.0137f, std::fmod(f * 0.731f, 100),
                                       900 + f * 0.05f, f * 0.001f, 30 + f * 0.01f, f * 0.003f,
                                       400 + f));
        }
        // Sets the header's sample count to match the samples pushed above.
        r.Header.Param.TestRec = 5000;
        const RunStats stats = ComputeRunStats(r, {100, 4800});
        ChannelTexts texts = ChannelTexts::Initial();
        const RecordTable table(&r, {100, 4800},
                                SetValueColumnTitles(model, r.Header.Param, texts));
        ASSERT_EQ(static_cast<int>(stats.channels.size()), table.ColumnCount() - 2);
        for (int column = 2; column < table.ColumnCount(); ++column) {
            const ChannelStats& c = stats.channels[static_cast<std::size_t>(column - 2)];
            EXPECT_EQ(c.name + "(" + c.unit + ")", table.Title(column));
            std::vector<double> cells;
            for (int row = 0; row < table.RowCount(); ++row) {
                const std::string cell = table.Cell(row, column);
                // An empty cell becomes NaN, which ComputeMoments counts as missing, just as the
                // statistics do.
                cells.push_back(cell.empty() ? std::nan("") : std::stod(cell));
            }
            const Moments m = ComputeMoments(cells);
            EXPECT_EQ(c.count, m.count);
            EXPECT_EQ(c.min, m.min);
            EXPECT_EQ(c.max, m.max);
            EXPECT_EQ(c.mean, m.mean);
            EXPECT_EQ(c.sd, m.sd);
        }
    }
}

} // namespace
