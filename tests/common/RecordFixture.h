/*
 * Builds decoded records in memory for tests. MakeRecord sets the header fields a record needs
 * around a list of samples, and Sample packs one sample's channel values in a fixed order.
 */
#pragma once

#include "model/DeviceModel.h"
#include "model/TestRecord.h"
#include "model/Texts.h"
#include "tests/common/ScopedEnvironment.h"

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>

// A decoded record built directly: model, units, limits and samples as the
// test needs them. Samples start 2013-12-21 10:00:00 UTC, one minute apart.
inline TestRecord MakeRecord(int model, std::initializer_list<TestSample> samples,
                             std::uint8_t unitFlags = 0)
{
    TestRecord r;
    r.DeviceType = model;
    r.Header.Magic = RecordMagic(model);
    r.Header.Param.UnitFlags = unitFlags;
    r.Header.Param.Interval = 1;
    r.Header.Param.IntervalUnit = 1;
    r.Header.Param.StartTime = 1387620000;
    r.Header.Param.Address = 1;
    r.Samples.assign(samples.begin(), samples.end());
    // Both counts equal the number of samples given; the cast wraps above 65535 samples.
    r.Header.Param.TestRec = static_cast<std::uint16_t>(r.Samples.size());
    r.Header.Param.TotalRec = r.Header.Param.TestRec;
    return r;
}

inline TestSample Sample(float t, float rh = 0, float p = 0, float diff = 0, float noise = 0,
                         float flow = 0, float co2 = 0)
{
    // Channels that are not given stay 0, so Sample(21.5) is a temperature-only sample.
    return TestSample{{t, rh, p, diff, noise, flow, co2}};
}
