#pragma once

#include "analysis/RunStats.h"
#include "model/TimeText.h" // IsoLocalTime, the form of its times

#include <cstdint>
#include <string>

// The statistics as one JSON object (no line break at the end). Keys are
// fixed English words in either edition; names and units are the list's.
// Numbers are written at full precision; an absent figure is null, so the
// text never holds NaN or infinity.
std::string StatsToJson(const RunStats& stats);
