#include "model/ParamRows.h"

#include <array>

namespace {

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

constexpr int kRows1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 18};
constexpr int kRows2And4[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18};
constexpr int kRows3[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 16, 17};
constexpr int kRows5[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18, 21, 22, 23};
constexpr int kRows6[] = {0, 1, 2, 3, 4, 5, 7, 10, 13, 14, 15, 16, 19};
constexpr int kRows7[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 15, 16, 17, 18, 20};

std::span<const int> RowIndexesFor(int model)
{
    switch (model) {
    case 0:
        return {};
    case 2:
    case 4:
        return kRows2And4;
    case 3:
        return kRows3;
    case 5:
        return kRows5;
    case 6:
        return kRows6;
    case 7:
        return kRows7;
    default:
        return kRows1;
    }
}

} // namespace

std::vector<ParamRow> ParamRowsFor(int model)
{
    std::vector<ParamRow> rows;
    for (const int index : RowIndexesFor(model)) {
        rows.push_back(kRowTable[static_cast<std::size_t>(index)]);
    }
    return rows;
}

std::vector<ParamListLine> ParamListLines(const ParamTexts& texts, int model)
{
    std::vector<ParamListLine> lines;
    for (const ParamRow& row : ParamRowsFor(model)) {
        lines.push_back({std::string(Text(row.name)), texts.*row.field});
    }
    return lines;
}
