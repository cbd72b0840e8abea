/*
 * Turns a unit-flags word and a model into the pressure unit shown. The model's ModelTable row
 * picks one of two unit tables. An index taken from the flags picks an entry in that table, and
 * the entry's code then chooses ConvertPressure's factor and PressureDecimals' precision. The flow
 * and temperature units come from other bits of the same flags word.
 */
#include "model/Units.h"

#include "model/ModelTable.h"

#include <array>
#include <span>

namespace {

struct PressureUnit
{
    std::string_view name;
    int code;
};

// The order of the entries is the order of the setting's index: index 0 is kPa for airflow models
// and mbar for barometric ones.
constexpr std::array<PressureUnit, 4> kAirflowUnits{
    {{"kPa", 3}, {"psi", 2}, {"mmHg", 4}, {"hPa", 1}}};
constexpr std::array<PressureUnit, 3> kBarometricUnits{{{"mbar", 0}, {"hPa", 1}, {"psi", 2}}};

std::span<const PressureUnit> UnitsOf(int model)
{
    if (ModelRowOf(model).pressureUnits == PressureUnitSet::Airflow) {
        return kAirflowUnits;
    }
    return kBarometricUnits;
}

const PressureUnit& UnitOf(int unitIndex, int model)
{
    const std::span<const PressureUnit> units = UnitsOf(model);
    // The unsigned modulo keeps any index in range, including a negative one: -1 becomes
    // 4294967295, and 4294967295 % 3 is 0, which is mbar.
    return units[static_cast<unsigned>(unitIndex) % units.size()];
}

} // namespace

int PressureUnitSetSize(int model)
{
    return static_cast<int>(UnitsOf(model).size());
}

int PressureUnitIndex(unsigned unitFlags, int model)
{
    // Bits 4-5 give 0..3; with three barometric units, a raw 3 wraps to 0.
    const int raw = static_cast<int>((unitFlags >> 4) & 0x03);
    return raw % PressureUnitSetSize(model);
}

int PressureCode(int unitIndex, int model)
{
    return UnitOf(unitIndex, model).code;
}

std::string_view PressureUnitName(int unitIndex, int model)
{
    return UnitOf(unitIndex, model).name;
}

float ConvertPressure(int code, float hPa)
{
    switch (code) {
    case 2:
        // 1013.25 hPa / 68.95 is about 14.695 psi, which PressureDecimals shows with 3 decimals.
        return hPa / 68.95f;
    case 3:
        return hPa / 10.0f;
    case 4:
        return hPa * 0.7500617f;
    default:
        return hPa;
    }
}

int PressureDecimals(int code)
{
    switch (code) {
    case 2:
        return 3;
    case 3:
    case 4:
        return 2;
    default:
        return 1;
    }
}

int FlowUnitIndex(unsigned unitFlags)
{
    // Bits 6-7 give 0..3; raw values 2 and 3 wrap to indexes 0 and 1.
    return static_cast<int>((unitFlags >> 6) & 0x03) % 2;
}

std::string_view FlowUnitName(int unitIndex)
{
    return (static_cast<unsigned>(unitIndex) % 2) == 0 ? "m3/s" : "l/s";
}

bool IsFahrenheit(unsigned unitFlags)
{
    // Only a low nibble of exactly 1 counts; every other value from 0 to 15 is not Fahrenheit.
    return (unitFlags & 0x0F) == 1;
}
