#pragma once

#include "model/StatusTexts.h"

// Readings of a two-band instrument with a violated low temperature limit.
inline StatusTexts PanelReadings()
{
    StatusTexts s;
    s.ClockText = "11-14-2023 22:13:20";
    s.RecCountText = "50";
    s.TempText = "19.4";
    s.HumiText = "63.4";
    s.PressText = "1013.2";
    s.Co2Text = "447";
    s.TempLowText = "30";
    s.TempHighText = "70";
    s.TempLowAlarm = 1;
    s.HumiLowText = "10";
    s.HumiHighText = "95";
    s.Co2HighText = "800";
    return s;
}
