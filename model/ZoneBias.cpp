/*
 * The bias is now minus its local civil time read as UTC, so UTC+02:00 gives -120.
 */
#include "model/ZoneBias.h"

#include "model/TimeText.h"

#include <ctime>

std::int16_t LocalZoneBiasMinutes()
{
    const std::time_t now = std::time(nullptr);
    return static_cast<std::int16_t>((now - CivilToSeconds(LocalTimeOf(now))) / 60);
}
