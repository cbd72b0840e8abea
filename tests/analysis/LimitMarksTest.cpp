#include "analysis/LimitMarks.h"

#include "display/ColourContrast.h"
#include "model/RecordFile.h"
#include "tests/common/RecordFixture.h"

#include <gtest/gtest.h>

namespace {

int ColumnOf(const std::vector<ListColumn>& columns, int channel)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].tableIndex == channel + 2) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(LimitMarksTest, MarksFollowTheRangeTheColumnAndTheComparison)
{
    ScopedTimeZone zone("UTC");
    // CO2 is out only above its limit; humidity at or beyond.
    TestRecord r = MakeRecord(DeviceLQ6000,
                              {Sample(20, 50, 0, 0, 0, 0, 900), Sample(20, 70, 0, 0, 0, 0, 1000),
                               Sample(20, 75, 0, 0, 0, 0, 1001), Sample(20, 0, 0, 0, 0, 0, 1200)});
    r.Header.Param.AlarmLow = 0;
    r.Header.Param.AlarmHigh = 1000;
    r.Header.Param.HumiAlarmLow = 300;
    r.Header.Param.HumiAlarmHigh = 700;
    SetCo2Alarm(r.Header.Param, 1000);
    ChannelTexts texts = ChannelTexts::Initial();
    const std::vector<ListColumn> columns =
        SetValueColumnTitles(r.DeviceType, r.Header.Param, texts);
    const int humi = ColumnOf(columns, DisplayHumi);
    const int co2 = ColumnOf(columns, DisplayCo2);
    ASSERT_GE(humi, 0);
    ASSERT_GE(co2, 0);

    // Rows count from the range's first sample.
    const LimitMarks marks(ComputeRunStats(r, {1, 3}), columns);
    struct Case
    {
        int row;
        int column;
        bool marked;
    };
    const Case cases[] = {
        {0, humi, true}, {1, humi, true},   {2, humi, true}, // 70, 75; 0 %RH is under 30 %RH
        {0, co2, false}, {1, co2, true},    {2, co2, true},  // 1000 is not above 1000
        {0, 0, false},   {-1, humi, false}, {3, humi, false}, {0, 99, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(marks.At(c.row, c.column) != nullptr, c.marked) << c.row << "," << c.column;
    }
    EXPECT_EQ(marks.MarkedCells(), 5);
    EXPECT_EQ(marks.At(0, humi)->tip, "Out of the high limit (70.0%RH)");
    EXPECT_EQ(marks.At(2, humi)->tip, "Out of the low limit (30.0%RH)");
    // The humidity high line is gold; its mark is darkened until it reads on the list's white.
    for (const LimitMark& mark : marks.Kinds()) {
        EXPECT_GE(ContrastRatio(mark.colour, {255, 255, 255}), 4.5) << mark.tip;
    }

    EXPECT_EQ(LimitMarks().At(0, 0), nullptr);
}

TEST(ColourContrastTest, RatiosAndReadableLegendNames)
{
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({120, 30, 200}, {120, 30, 200}), 1.0, 1e-9);
    EXPECT_EQ(ReadableOn({0, 0, 128}, {220, 220, 220}), (Rgb{0, 0, 128})); // already readable

    // Every legend name on both of its grey bands; "High Alarm(RH)" gold fails as drawn.
    const auto rows = LegendRows(ChannelTexts::Initial());
    EXPECT_LT(ContrastRatio(rows[kLegendHighAlarmRH].colour, {220, 220, 220}), 4.5);
    for (const LegendRow& row : rows) {
        for (const Rgb band : {Rgb{200, 200, 200}, Rgb{220, 220, 220}}) {
            const Rgb text = ReadableOn(row.colour, band);
            EXPECT_GE(ContrastRatio(text, band), 4.5) << row.name;
        }
    }
}

} // namespace
