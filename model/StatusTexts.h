#pragma once

#include "model/DeviceStatus.h"

#include <cstdint>
#include <string>

// Ready-made display texts of one status. Texts a model does not produce
// stay empty, flags 0.
struct StatusTexts
{
    std::string ClockText;    // 21
    std::string RecCountText; // 7
    std::string TempText;     // 11 each from here
    std::string HumiText;
    std::string PressText;
    std::string DiffPText;
    std::string NoiseText;
    std::string FlowText;
    std::string Co2Text;
    std::string TempLowText;
    std::string TempHighText;
    std::string HumiLowText;
    std::string HumiHighText;
    std::string Co2HighText;
    std::uint8_t UnitFlags = 0;
    int TempLowAlarm = 0;
    int TempHighAlarm = 0;
    int HumiLowAlarm = 0;
    int HumiHighAlarm = 0;
    int Co2HighAlarm = 0;
    std::string NoiseLowText;
    std::string NoiseHighText;
    int NoiseLowAlarm = 0;
    int NoiseHighAlarm = 0;
    std::uint8_t SampleLevel = 0;
    std::uint8_t NoiseLevel = 0;
};

// Formats a converted status; a null status leaves `out` untouched.
void FormatStatus(const DeviceStatus* status, int model, StatusTexts& out);
StatusTexts FormatStatus(const DeviceStatus& status, int model);
