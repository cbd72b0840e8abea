/*
 * Tests how records become table columns and cells. BuildChannelList picks the channels of each
 * model number, and a RecordBrowser loaded with a record titles its columns and formats each
 * sample's values in the record's units. Titles and ValueCells read the browser's table;
 * ValueCells leaves out the record number and time cells. The checks cover unit flags, dew point
 * and air density, values with no result, the decimal point under another locale, and Chinese
 * titles.
 */
#include "display/DisplayValues.h"

#include "browser/RecordBrowser.h"
#include "display/DisplayChannels.h"
#include "model/TextFormat.h"
#include "tests/common/RecordFixture.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> Titles(const RecordBrowser& b)
{
    std::vector<std::string> titles;
    for (int c = 0; c < b.Data().ColumnCount(); ++c) {
        titles.push_back(b.Data().Title(c));
    }
    return titles;
}

std::vector<std::string> ValueCells(const RecordBrowser& b, int row = 0)
{
    std::vector<std::string> cells = b.Data().RowCells(row);
    // Cells 0 and 1 are the record number and the time.
    cells.erase(cells.begin(), cells.begin() + 2);
    return cells;
}

TEST(ChannelListTest, EveryModel)
{
    // Each model number maps to its channel indices; model 9 gives only channel 0, like models 0
    // and 3.
    const std::vector<std::pair<int, std::vector<int>>> cases{
        {0, {0}}, {1, {0, 1, 2}},    {2, {0, 1, 2}},
        {3, {0}}, {4, {0, 1, 2, 3}}, {5, {0, 1, 2, 3, 4, 5, 6}},
        {6, {5}}, {7, {0, 1, 2, 7}}, {9, {0}}};
    for (const auto& [model, channels] : cases) {
        const ChannelList list = BuildChannelList(model);
        EXPECT_EQ(std::vector<int>(list.Entries().begin(), list.Entries().end()), channels)
            << model;
    }
    EXPECT_TRUE(InitialColumns(0).empty());

    EXPECT_TRUE(LegendRowsDrawn(0).empty());
    // Drawn legend rows can go beyond the channel list: model 6 draws rows 12 and 13 as well as
    // channel 5.
    EXPECT_EQ(LegendRowsDrawn(6), (std::vector<int>{5, 12, 13}));
    EXPECT_EQ(LegendRowsDrawn(7), (std::vector<int>{0, 1, 2, 7, 8, 9, 10, 11, 14}));
    EXPECT_EQ(LegendRowsDrawn(5), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11}));
}

TEST(DisplayValuesTest, TemperatureHumidityAndDewPointInBothUnits)
{
    const TestRecord celsius = MakeRecord(1, {Sample(25.0f, 50.0f)});
    RecordBrowser b;
    b.LoadRecord(&celsius);
    EXPECT_EQ(Titles(b),
              (std::vector<std::string>{"Record", "Time", "Temp(℃)", "Humi(%RH)", "DP(℃)"}));
    // 25.0 ℃ at 50 %RH gives a dew point of 13.9 ℃.
    EXPECT_EQ(ValueCells(b), (std::vector<std::string>{"25.0", "50.0", "13.9"}));

    // The dew point is worked out in Celsius, then converted.
    const TestRecord fahrenheit = MakeRecord(1, {Sample(25.0f, 50.0f)}, 0x01);
    b.LoadRecord(&fahrenheit);
    EXPECT_EQ(Titles(b)[2], "Temp(℉)");
    EXPECT_EQ(Titles(b)[4], "DP(℉)");
    EXPECT_EQ(ValueCells(b), (std::vector<std::string>{"77.0", "50.0", "56.9"}));
}

TEST(DisplayValuesTest, PressureUnitsAndTheSixChannelModel)
{
    // Flag 2 << 4 selects psi, shown to three decimals.
    const TestRecord psi = MakeRecord(4, {Sample(20.0f, 40.0f, 1013.25f)}, 2 << 4);
    RecordBrowser b;
    b.LoadRecord(&psi);
    EXPECT_EQ(Titles(b)[5], "AP(psi)");
    EXPECT_EQ(ValueCells(b)[3], "14.695");

    // Model 5 with flag 0x40 shows air density, pressure in kPa, differential pressure, noise and
    // flow. A pressure of 1013.0 appears as 101.30 kPa, and air density is computed from 101.3
    // kPa, 20 ℃ and 50 %RH.
    TestRecord model5 = MakeRecord(5, {Sample(20.0f, 50.0f, 1013.0f, 1.5f, 45.0f, 2.25f)}, 0x40);
    b.LoadRecord(&model5);
    EXPECT_EQ(Titles(b), (std::vector<std::string>{"Record", "Time", "Temp(℃)", "Humi(%RH)",
                                                   "AirDensity(kg/m3)", "AP(kPa)", "DiffP(kPa)",
                                                   "Noise(dB)", "Flow(l/s)"}));
    EXPECT_EQ(b.Data().Columns()[4].width, 120);
    const std::vector<std::string> cells = ValueCells(b);
    const float rho = AirDensity(101.3f, 20.0f, 50.0f);
    EXPECT_EQ(cells[2], FormatFixed(rho, 3));
    EXPECT_EQ(cells[3], "101.30");
    EXPECT_EQ(cells[4], "1.50");
    EXPECT_EQ(cells[5], "45.0");
    EXPECT_EQ(cells[6], "2.250");
    // Channel 2 carries air density here in place of the dew point.
    EXPECT_EQ(b.Feed().names[2], "AirDensity");

    // Back on a humidity model, channel 2 is the dew point again everywhere.
    const TestRecord model1 = MakeRecord(1, {Sample(25.0f, 50.0f)});
    // Loading a humidity model afterwards must rename channel 2 back to the dew point in the
    // table, the feed and the legend.
    b.LoadRecord(&model1);
    EXPECT_EQ(Titles(b)[4], "DP(℃)");
    EXPECT_EQ(b.Feed().names[2], "DP");
    EXPECT_EQ(LegendRows(b.Texts())[2].name, "DP");
}

TEST(DisplayValuesTest, SoundLevelAndCo2Models)
{
    const TestRecord noise = MakeRecord(6, {Sample(0, 0, 0, 0, 63.4f)});
    RecordBrowser b;
    b.LoadRecord(&noise);
    EXPECT_EQ(Titles(b), (std::vector<std::string>{"Record", "Time", "Noise(dB)"}));
    EXPECT_EQ(ValueCells(b), (std::vector<std::string>{"63.4"}));

    const TestRecord co2 = MakeRecord(
        7, {Sample(21.0f, 45.0f, 0, 0, 0, 0, 600.0f), Sample(21.0f, 45.0f, 0, 0, 0, 0, 600.5f)});
    b.LoadRecord(&co2);
    EXPECT_EQ(Titles(b).back(), "CO2(PPM)");
    // Trailing zeros are dropped, so 600.0 shows as 600 while 600.5 keeps its decimal.
    EXPECT_EQ(ValueCells(b, 0).back(), "600");
    EXPECT_EQ(ValueCells(b, 1).back(), "600.5");
}

TEST(DisplayValuesTest, ZeroHumidityHasNoDewPointCell)
{
    const TestRecord r = MakeRecord(1, {Sample(25.0f, 0.0f)});
    // At 0 %RH the dew point is not finite, so its cell is left empty.
    EXPECT_FALSE(std::isfinite(ComputeDisplayValues(r, 0)[DisplayDewPoint]));
    RecordBrowser b;
    b.LoadRecord(&r);
    EXPECT_EQ(ValueCells(b), (std::vector<std::string>{"25.0", "0.0", ""}));
}

TEST(DisplayValuesTest, DecimalPointWhateverTheLocaleAndChineseTitles)
{
    // A German locale writes a decimal comma, but the cells must still show a point.
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ScopedEdition chinese(Edition::Chinese);
    const TestRecord r = MakeRecord(5, {Sample(20.0f, 50.0f, 1013.0f, 1.5f)});
    RecordBrowser b;
    b.LoadRecord(&r);
    EXPECT_EQ(ValueCells(b)[3], "101.30");
    EXPECT_EQ(Titles(b)[0], "记录");
    EXPECT_EQ(Titles(b)[4], "空气密度(kg/m3)");
    // Puts the locale back to "C" once the German one was set.
    if (previous != nullptr) {
        std::setlocale(LC_ALL, "C");
    }
}

} // namespace
