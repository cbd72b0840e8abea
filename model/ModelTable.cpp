#include "model/ModelTable.h"

int ModelFromProductString(std::string_view productString)
{
    int found = DeviceNone;
    std::size_t foundLength = 0;
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        const std::string_view name = ModelRowOf(model).name;
        if (name.size() > foundLength && productString.starts_with(name)) {
            found = model;
            foundLength = name.size();
        }
    }
    return found;
}

std::uint16_t TemperatureLimitRaw(int value, int tempUnit)
{
    const double celsius = tempUnit != 0 ? (value - 32) * 5.0 / 9.0 : value;
    // Only the low 16 bits reach the block, as the instrument's own tools
    // store an out-of-range limit.
    const auto raw = static_cast<long long>((celsius + 40.0) * 10.0 + 0.5);
    return static_cast<std::uint16_t>(static_cast<unsigned long long>(raw) & 0xFFFFu);
}
