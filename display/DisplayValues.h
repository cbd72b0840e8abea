#pragma once

#include "display/DisplayChannels.h"
#include "model/TestRecord.h"

#include <array>
#include <string>

// One value per display channel; channels the model lacks are 0. A dew point
// of 0 %RH has no finite value and stays NaN here; cells and the chart feed
// decide what to show for it.
using DisplayValues = std::array<float, kDisplayChannels>;

// What the conversion of one record's samples needs, worked out once.
struct DisplayContext
{
    int deviceType = 0;
    unsigned mask = 0;
    RecordUnits units;

    static DisplayContext Of(const TestRecord& record);
};

float DewPoint(float rh, float t);

DisplayValues ComputeDisplayValues(const DisplayContext& context, const TestSample& sample);
DisplayValues ComputeDisplayValues(const TestRecord& record, int sample);

// The cell text of one channel; empty for a value that is not finite.
std::string FormatCell(int channel, const DisplayValues& values, const DisplayContext& context);
// FormatCell appended to `out`.
void AppendCell(std::string& out, int channel, const DisplayValues& values,
                const DisplayContext& context);
// The same with the channel's CellDecimals worked out beforehand, for a pass
// over many rows.
void AppendCell(std::string& out, int channel, const DisplayValues& values, int decimals);
// Digits after the point in the channel's cells; 0 for CO2, whose cells print whole ppm.
int CellDecimals(int channel, const DisplayContext& context);
std::string FormatCell(int channel, const DisplayValues& values, const TestRecord& record);
