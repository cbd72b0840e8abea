#pragma once

#include <cstdint>

// UTC = local time + bias, in minutes, as the instruments with a local clock
// expect it, for this moment in the process's time zone (TZ). Any thread.
std::int16_t LocalZoneBiasMinutes();
