/*
 * Builds the parameter list a model shows. A fixed table of 24 labels, each paired with a
 * ParamTexts member, is filtered by the model's ModelParams flags. Each kept row then takes its
 * formatted text through the member pointer. Two parameter sets formatted this way are compared
 * line by line to report what changed.
 */
#include "model/ParamRows.h"

#include "model/ModelTable.h"

#include <array>
#include <initializer_list>

namespace {

// Entry order is display order, and RowIndexesFor names entries by index, so moving or inserting
// one means renumbering those index lists.
constexpr std::array<ParamRow, 24> kRowTable{{
    {TextId::RowAddress, &ParamTexts::AddressText},
    {TextId::RowSerialNumber, &ParamTexts::SerialText},
    {TextId::RowTestName, &ParamTexts::NameText},
    {TextId::RowSettingTime, &ParamTexts::SettingTimeText},
    {TextId::RowTotalRecords, &ParamTexts::TotalRecText},
    {TextId::RowRecordInterval, &ParamTexts::IntervalText},
    {TextId::RowWorkLed, &ParamTexts::WorkLedText},
    {TextId::RowStartMode, &ParamTexts::StartModeText},
    {TextId::RowTempAlarm, &ParamTexts::TempAlarmText},
    {TextId::RowHumiAlarm, &ParamTexts::HumiAlarmText},
    {TextId::RowNoiseAlarm, &ParamTexts::NoiseAlarmText},
    {TextId::RowCo2Alarm, &ParamTexts::Co2AlarmText},
    {TextId::RowAlarmMode, &ParamTexts::AlarmModeText},
    {TextId::RowSampleLevel, &ParamTexts::SampleLevelText},
    {TextId::RowNoiseLevel, &ParamTexts::NoiseLevelText},
    {TextId::RowStartTime, &ParamTexts::StartTimeText},
    {TextId::RowTestRecords, &ParamTexts::TestRecText},
    {TextId::RowIsTempAlarm, &ParamTexts::IsTempAlarmText},
    {TextId::RowIsHumiAlarm, &ParamTexts::IsHumiAlarmText},
    {TextId::RowIsNoiseAlarm, &ParamTexts::IsNoiseAlarmText},
    {TextId::RowIsCo2Alarm, &ParamTexts::IsCo2AlarmText},
    {TextId::RowFlowParam1, &ParamTexts::FlowParam1Text},
    {TextId::RowFlowParam2, &ParamTexts::FlowParam2Text},
    {TextId::RowFlowParam3, &ParamTexts::FlowParam3Text},
}};

// The rows of kRowTable a model lists, ascending, by the parameters its
// block carries.
std::vector<int> RowIndexesFor(int model)
{
    // Only code 0 is caught here; an unknown code such as 9 passes and gets row 0's flags through
    // ModelRowOf.
    if (model == DeviceNone) {
        return {};
    }
    const ModelParams& p = ModelRowOf(model).params;
    // Address through record interval are listed for every model.
    std::vector<int> rows{0, 1, 2, 3, 4, 5};
    auto addIf = [&rows](bool present, std::initializer_list<int> indexes) {
        if (present) {
            rows.insert(rows.end(), indexes);
        }
    };
    addIf(p.workLedAndAlarmMode, {6});
    // Start mode is listed for every model.
    rows.push_back(7);
    addIf(p.temperature, {8});
    addIf(p.humidityAlarm, {9});
    addIf(p.soundLevel, {10});
    addIf(p.co2, {11});
    addIf(p.workLedAndAlarmMode, {12});
    // Model 6, with only soundLevel set, ends with 13 rows: 0-5, 7, 10, 13, 14, 15, 16, 19.
    addIf(p.soundLevel, {13, 14});
    // Start time and test records are listed for every model.
    rows.insert(rows.end(), {15, 16});
    addIf(p.temperature, {17});
    addIf(p.humidityAlarm, {18});
    addIf(p.soundLevel, {19});
    addIf(p.co2, {20});
    addIf(p.flow, {21, 22, 23});
    return rows;
}

} // namespace

std::vector<ParamRow> ParamRowsFor(int model)
{
    std::vector<ParamRow> rows;
    for (const int index : RowIndexesFor(model)) {
        // Indexes come from the constant lists above, all below 24.
        rows.push_back(kRowTable[static_cast<std::size_t>(index)]);
    }
    return rows;
}

std::vector<ParamListLine> ParamListLines(const ParamTexts& texts, int model)
{
    std::vector<ParamListLine> lines;
    for (const ParamRow& row : ParamRowsFor(model)) {
        // texts.*row.field picks this row's member string, and Text gives its label.
        lines.push_back({std::string(Text(row.name)), texts.*row.field});
    }
    return lines;
}

std::vector<ParamLineChange> ChangedParamLines(const TestParam& before, const TestParam& after,
                                               int model)
{
    // Both sides are formatted for the same model, so the two lists hold the same rows in the same
    // order and are matched by position.
    const std::vector<ParamListLine> old = ParamListLines(FormatParams(&before, model), model);
    const std::vector<ParamListLine> now = ParamListLines(FormatParams(&after, model), model);
    std::vector<ParamLineChange> changes;
    for (std::size_t i = 0; i < now.size(); ++i) {
        // A line with no counterpart in the old list compares as an empty string.
        const std::string was = i < old.size() ? old[i].content : std::string();
        if (was != now[i].content) {
            // Only lines whose text differs are kept, with the old and new text side by side.
            changes.push_back({now[i].name, was, now[i].content});
        }
    }
    return changes;
}
