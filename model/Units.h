#pragma once

#include <string_view>

// Pressure conversion codes used by the status display:
// 0 mbar, 1 hPa, 2 psi, 3 kPa, 4 mmHg.
int PressureCode(int unitIndex, int model);
float ConvertPressure(int code, float hPa);
// Decimals a pressure in the unit of this code is shown with.
int PressureDecimals(int code);
// How many pressure units the model's unit setting chooses from; an index
// past them wraps around.
int PressureUnitSetSize(int model);
std::string_view PressureUnitName(int unitIndex, int model);
int PressureUnitIndex(unsigned unitFlags, int model);
std::string_view FlowUnitName(int unitIndex);
int FlowUnitIndex(unsigned unitFlags);
bool IsFahrenheit(unsigned unitFlags);
