#pragma once

#include "model/TestParam.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The browser's display channels; the numbers are also the chart's channels.
enum DisplayChannel : int
{
    DisplayTemp = 0,
    DisplayHumi = 1,
    DisplayDewPoint = 2, // air density for model 5
    DisplayPressure = 3,
    DisplayDiffP = 4,
    DisplayNoise = 5,
    DisplayFlow = 6,
    DisplayCo2 = 7,
};
inline constexpr int kDisplayChannels = 8;

// The display channels a model shows, ascending.
struct ChannelList
{
    std::array<int, kDisplayChannels> channel{};
    int count = 0;

    std::span<const int> Entries() const
    {
        return {channel.data(), static_cast<std::size_t>(count)};
    }
    bool Contains(int c) const;
};
ChannelList BuildChannelList(int deviceType);

// Bits set in the model's channel mask (model 0 counts as 1): decides single or
// dual scale and whether humidity limit lines are drawn.
int MeasuredQuantityCount(int deviceType);

// Unit settings of a run, read from its UnitFlags.
struct RecordUnits
{
    bool fahrenheit = false;
    int pressureIndex = 0;
    int pressureCode = 0;
    int pressureDecimals = 1;
    std::string_view pressureUnit;
    int flowIndex = 0;
    std::string_view flowUnit;
};
RecordUnits UnitsOf(const TestParam& param, int deviceType);
std::string_view TemperatureUnit(bool fahrenheit);

// Current name and unit of every display channel. The browser keeps one set
// for its lifetime: a record only rewrites the entries of its own columns.
struct ChannelTexts
{
    std::array<std::string, kDisplayChannels> name;
    std::array<std::string, kDisplayChannels> unit;

    static ChannelTexts Initial();
};

enum class ColumnType
{
    Number,
    Text,
    DateTime // the sample time: a date-time cell in a workbook
};

struct ListColumn
{
    int tableIndex = 0; // 0..9 in the full column table
    std::string title;
    int width = 0;
    ColumnType type = ColumnType::Number;
};

// The present columns of a model with their initial titles; none for model 0.
std::vector<ListColumn> InitialColumns(int deviceType);
// Rewrites the channel names and units for this run and returns the columns
// with their final titles ("Temp(℃)", "AirDensity(kg/m3)", ...).
std::vector<ListColumn> SetValueColumnTitles(int deviceType, const TestParam& param,
                                             ChannelTexts& texts);

struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};
enum class PenStyle
{
    Solid,
    Dash,
    DashDotDot
};

struct LegendRow
{
    std::string name;
    Rgb colour;
    PenStyle pen = PenStyle::Solid;
};
inline constexpr int kLegendRows = 15;
inline constexpr int kLegendLowAlarmT = 8;
inline constexpr int kLegendHighAlarmT = 9;
inline constexpr int kLegendLowAlarmRH = 10;
inline constexpr int kLegendHighAlarmRH = 11;
inline constexpr int kLegendLowAlarmDb = 12;
inline constexpr int kLegendHighAlarmDb = 13;
inline constexpr int kLegendCo2Alarm = 14;

// Row 2 shows the current name of channel 2 ("DP" or "AirDensity").
std::array<LegendRow, kLegendRows> LegendRows(const ChannelTexts& texts);
Rgb ChannelColour(int channel);
// Rows the legend draws for a model, in order; none for model 0.
std::vector<int> LegendRowsDrawn(int deviceType);
