/*
 * Turns a model's channel mask into what the browser shows: the display channels, the list columns
 * and their titles, the colours and the legend rows. BuildChannelList is the base: a display
 * channel is added for each mask bit present, plus dew point when both temperature and humidity
 * are measured. InitialColumns turns that list into column-table entries. SetValueColumnTitles
 * then rewrites the caller's ChannelTexts for one run's units and builds the titles from them.
 * LegendRows reads the same ChannelTexts, so the legend shows the channel-2 name the last record
 * set.
 */
#include "display/DisplayChannels.h"

#include "model/ModelTable.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/Units.h"

#include <algorithm>
#include <bit>

namespace {

struct ColumnLayout
{
    TextId title;
    int width;
    ColumnType type;
};

// Indexed by tableIndex: 0 is the record number, 1 the sample time, and display channel c sits at
// c + 2.
constexpr std::array<ColumnLayout, 10> kColumns{{
    {TextId::BrowserColumnRecord, 50, ColumnType::Number},
    {TextId::BrowserColumnTime, 145, ColumnType::DateTime},
    {TextId::BrowserColumnTemp, 75, ColumnType::Number},
    {TextId::BrowserColumnHumi, 80, ColumnType::Number},
    {TextId::BrowserColumnDewPoint, 75, ColumnType::Number},
    {TextId::BrowserColumnPressure, 80, ColumnType::Number},
    {TextId::BrowserColumnDiffP, 75, ColumnType::Number},
    {TextId::BrowserColumnNoise, 75, ColumnType::Number},
    {TextId::BrowserColumnFlow, 80, ColumnType::Number},
    {TextId::BrowserColumnCo2, 80, ColumnType::Number},
}};

constexpr std::array<TextId, kDisplayChannels> kChannelNames{
    TextId::BrowserChannelTemp,     TextId::BrowserChannelHumi,  TextId::BrowserChannelDewPoint,
    TextId::BrowserChannelPressure, TextId::BrowserChannelDiffP, TextId::BrowserChannelNoise,
    TextId::BrowserChannelFlow,     TextId::BrowserChannelCo2};

// Indexed by display channel; ChannelColour and the first eight legend rows both read it.
constexpr std::array<Rgb, kDisplayChannels> kChannelColours{{{128, 0, 0},
                                                             {255, 128, 0},
                                                             {0, 0, 255},
                                                             {0, 128, 0},
                                                             {0, 255, 0},
                                                             {128, 128, 0},
                                                             {0, 0, 128},
                                                             {0, 128, 0}}};

bool HasColumns(int deviceType)
{
    return IsKnownModel(deviceType);
}

} // namespace

bool ChannelList::Contains(int c) const
{
    for (const int entry : Entries()) {
        if (entry == c) {
            return true;
        }
    }
    return false;
}

ChannelList BuildChannelList(int deviceType)
{
    const unsigned mask = ChannelMaskOf(deviceType);
    ChannelList list;
    // Entries are appended in ascending display order, and count ends as the number of channels
    // shown.
    auto add = [&list](int c) { list.channel[static_cast<std::size_t>(list.count++)] = c; };
    if (mask & (1u << ChannelTemp)) {
        add(DisplayTemp);
    }
    if (mask & (1u << ChannelHumi)) {
        add(DisplayHumi);
        // Dew point is derived, so it is listed only when both of its inputs are measured.
        if (mask & (1u << ChannelTemp)) {
            add(DisplayDewPoint);
        }
    }
    for (int bit = ChannelPress; bit <= ChannelCo2; ++bit) {
        if (mask & (1u << bit)) {
            // Dew point takes display slot 2, so from pressure on each mask bit maps to the
            // display channel one above it.
            add(bit + 1);
        }
    }
    return list;
}

int MeasuredQuantityCount(int deviceType)
{
    const int n = std::popcount(static_cast<unsigned>(ChannelMaskOf(deviceType)));
    // A model with an empty mask still counts as one quantity.
    return n > 0 ? n : 1;
}

RecordUnits UnitsOf(const TestParam& param, int deviceType)
{
    RecordUnits u;
    u.fahrenheit = IsFahrenheit(param.UnitFlags);
    u.pressureIndex = PressureUnitIndex(param.UnitFlags, deviceType);
    u.pressureCode = PressureCode(u.pressureIndex, deviceType);
    u.pressureDecimals = PressureDecimals(u.pressureCode);
    u.pressureUnit = PressureUnitName(u.pressureIndex, deviceType);
    u.flowIndex = FlowUnitIndex(param.UnitFlags);
    u.flowUnit = FlowUnitName(u.flowIndex);
    return u;
}

std::string_view TemperatureUnit(bool fahrenheit)
{
    return Text(fahrenheit ? TextId::UnitFahrenheit : TextId::UnitCelsius);
}

ChannelTexts ChannelTexts::Initial()
{
    ChannelTexts t;
    for (int c = 0; c < kDisplayChannels; ++c) {
        t.name[static_cast<std::size_t>(c)] = Text(kChannelNames[static_cast<std::size_t>(c)]);
    }
    t.unit = {std::string(Text(TextId::UnitCelsius)),
              std::string(Text(TextId::UnitPercentRH)),
              std::string(Text(TextId::UnitCelsius)),
              std::string(),
              std::string(),
              std::string(Text(TextId::UnitDecibel)),
              std::string(),
              std::string(Text(TextId::BrowserUnitPpm))};
    return t;
}

std::vector<ListColumn> InitialColumns(int deviceType)
{
    std::vector<ListColumn> columns;
    // An unknown model gets no columns at all, not even the record and time columns.
    if (!HasColumns(deviceType)) {
        return columns;
    }
    const ChannelList list = BuildChannelList(deviceType);
    auto add = [&columns](int index) {
        const ColumnLayout& column = kColumns[static_cast<std::size_t>(index)];
        columns.push_back({index, std::string(Text(column.title)), column.width, column.type});
    };
    add(0);
    add(1);
    for (const int c : list.Entries()) {
        // Shifted past the record and time columns.
        add(c + 2);
    }
    return columns;
}

std::vector<ListColumn> SetValueColumnTitles(int deviceType, const TestParam& param,
                                             ChannelTexts& texts)
{
    std::vector<ListColumn> columns = InitialColumns(deviceType);
    const RecordUnits units = UnitsOf(param, deviceType);
    const std::string_view tempUnit = TemperatureUnit(units.fahrenheit);
    for (ListColumn& column : columns) {
        const int j = column.tableIndex;
        // Record and time have fixed titles.
        if (j < 2) {
            continue;
        }
        // The display channel of this column, used to index `texts`.
        const auto c = static_cast<std::size_t>(j - 2);
        switch (j) {
        case 2:
            texts.unit[0] = tempUnit;
            break;
        case 4:
            if (ModelRowOf(deviceType).airDensity) {
                // The longer name needs more room: 75 widens to 120.
                column.width = column.width * 8 / 5;
                // `texts` is shared with the legend, so renaming channel 2 here also changes
                // legend row 2.
                texts.name[2] = Text(TextId::BrowserChannelAirDensity);
                texts.unit[2] = Text(TextId::BrowserUnitKgPerM3);
            } else {
                texts.name[2] = Text(TextId::BrowserChannelDewPoint);
                texts.unit[2] = tempUnit;
            }
            break;
        case 5:
        // Table columns 5 and 6 are pressure and differential pressure; both use the run's
        // pressure unit.
        case 6:
            texts.unit[c] = units.pressureUnit;
            break;
        case 8:
            // Table column 8 is flow, display channel 6.
            texts.unit[6] = units.flowUnit;
            break;
        default:
            break;
        }
        // Channels with no case above keep the unit already in `texts`, which may have been set by
        // an earlier record.
        column.title = texts.name[c] + "(" + texts.unit[c] + ")";
    }
    return columns;
}

Rgb ChannelColour(int channel)
{
    // The modulo keeps any non-negative channel inside the table: 9 reads the colour of channel 1.
    return kChannelColours[static_cast<std::size_t>(channel) % kChannelColours.size()];
}

std::array<LegendRow, kLegendRows> LegendRows(const ChannelTexts& texts)
{
    std::array<LegendRow, kLegendRows> rows;
    for (int c = 0; c < kDisplayChannels; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // Rows 0 to 7 follow the display channels. Rows 8 to 14 are alarm lines, drawn dashed with
        // their own colours.
        rows[i] = {std::string(Text(kChannelNames[i])), kChannelColours[i], PenStyle::Solid};
    }
    rows[2].name = texts.name[2];
    rows[8] = {std::string(Text(TextId::BrowserLegendLowAlarmT)), {128, 20, 120}, PenStyle::Dash};
    rows[9] = {
        std::string(Text(TextId::BrowserLegendHighAlarmT)), {200, 20, 120}, PenStyle::DashDotDot};
    rows[10] = {std::string(Text(TextId::BrowserLegendLowAlarmRH)), {150, 120, 20}, PenStyle::Dash};
    rows[11] = {
        std::string(Text(TextId::BrowserLegendHighAlarmRH)), {250, 200, 20}, PenStyle::DashDotDot};
    rows[12] = {std::string(Text(TextId::BrowserLegendLowAlarmDb)), {110, 20, 100}, PenStyle::Dash};
    rows[13] = {
        std::string(Text(TextId::BrowserLegendHighAlarmDb)), {220, 20, 100}, PenStyle::DashDotDot};
    rows[14] = {std::string(Text(TextId::BrowserLegendCo2Alarm)), {220, 120, 100}, PenStyle::Dash};
    return rows;
}

std::vector<int> LegendRowsDrawn(int deviceType)
{
    if (!IsKnownModel(deviceType)) {
        return {};
    }
    std::vector<int> rows;
    auto has = [deviceType](int bit) { return HasChannel(deviceType, bit); };
    if (has(ChannelTemp)) {
        // Temperature brings its own row and the two temperature alarm rows.
        rows.insert(rows.end(), {0, 8, 9});
    }
    if (MeasuresSoundLevel(deviceType)) {
        rows.insert(rows.end(), {kLegendLowAlarmDb, kLegendHighAlarmDb});
    }
    if (has(ChannelHumi)) {
        // Humidity brings its row, the dew-point row and the two humidity alarm rows.
        rows.insert(rows.end(), {1, 2, 10, 11});
    }
    // The loop stops at flow; CO2 is handled below together with its alarm row.
    for (int bit = ChannelPress; bit <= ChannelFlow; ++bit) {
        if (has(bit)) {
            rows.push_back(bit + 1);
        }
    }
    if (has(ChannelCo2)) {
        rows.insert(rows.end(), {7, 14});
    }
    // Rows are gathered by quantity but drawn by index: temperature plus humidity gives
    // 0,8,9,1,2,10,11, which sorts to 0,1,2,8,9,10,11.
    std::sort(rows.begin(), rows.end());
    return rows;
}
