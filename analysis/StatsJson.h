#pragma once

#include "analysis/RunStats.h"

#include <cstdint>
#include <string>

// ISO 8601 in the computer's local time with its UTC offset at that instant:
// "2025-12-06T22:46:40+01:00".
std::string IsoLocalTime(std::int64_t secondsUtc);

// The statistics as one JSON object (no line break at the end). Keys are
// fixed English words in either edition; names and units are the list's.
// Numbers are written at full precision; an absent figure is null, so the
// text never holds NaN or infinity.
std::string StatsToJson(const RunStats& stats);
