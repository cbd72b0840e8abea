#pragma once

#include "model/TestParam.h"

#include <string>

// Display texts of one parameter block, in the current edition.
struct ParamTexts
{
    std::string AddressText;
    std::string SerialText;
    std::string NameText;
    std::string TotalRecText;
    std::string TestRecText;
    std::string IntervalText;
    std::string WorkLedText;
    std::string TempAlarmText;
    std::string HumiAlarmText;
    std::string NoiseAlarmText;
    std::string SampleLevelText;
    std::string NoiseLevelText;
    std::string Co2AlarmText;
    std::string AlarmModeText;
    std::string SettingTimeText;
    std::string StartTimeText;
    std::string StartModeText;
    std::string IsTempAlarmText;
    std::string IsHumiAlarmText;
    std::string IsNoiseAlarmText;
    std::string IsCo2AlarmText;
    std::string FlowParam1Text;
    std::string FlowParam2Text;
    std::string FlowParam3Text;

    bool operator==(const ParamTexts&) const = default;
};

// Fills every text for every model; a null block gives all texts empty. The
// model code matters only for model 7, whose bytes 79-80 hold the CO2 limit
// rather than humidity alarm flags.
ParamTexts FormatParams(const TestParam* block, int model);

// The same texts with the setting and start times in the program's own date
// form, for outputs other than the instrument's lists (CSV, the command-line
// tool). `withOffset` adds the UTC offset, for a time that stands alone.
ParamTexts WithIsoTimes(ParamTexts texts, const TestParam& block, bool withOffset);
