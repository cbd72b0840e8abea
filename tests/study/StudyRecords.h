#pragma once

#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// Record files for studies: LQ310B temperature runs, written as the
// instrument stores them (tenths of a degree above -40 ℃, little-endian).
inline std::filesystem::path WriteTemperatureRecord(const std::filesystem::path& path,
                                                    std::uint32_t start, int intervalSeconds,
                                                    const std::vector<double>& celsius,
                                                    bool fahrenheit = false,
                                                    std::u16string_view testName = {})
{
    RawRecord image(kRecordHeaderSize + celsius.size() * BytesPerSample(DeviceLQ310B));
    for (std::size_t i = 0; i < celsius.size(); ++i) {
        const auto raw = static_cast<std::uint16_t>(std::lround((celsius[i] + 40) * 10));
        image[kRecordHeaderSize + 2 * i] = static_cast<std::uint8_t>(raw & 0xFF);
        image[kRecordHeaderSize + 2 * i + 1] = static_cast<std::uint8_t>(raw >> 8);
    }
    RecordHeader h{};
    h.Magic = RecordMagic(DeviceLQ310B);
    h.DownloadTime = start + static_cast<std::uint32_t>(celsius.size() * intervalSeconds);
    h.Param.TestRec = static_cast<std::uint16_t>(celsius.size());
    h.Param.TotalRec = h.Param.TestRec;
    h.Param.Interval = static_cast<std::uint16_t>(intervalSeconds);
    h.Param.IntervalUnit = 0;
    h.Param.StartTime = start;
    h.Param.UnitFlags = fahrenheit ? 1 : 0;
    SetTestName(h.Param, testName);
    StoreHeader(image, h);
    WriteRecordFile(DeviceLQ310B, image, path);
    return path;
}

// A plausible chamber run: a slow swing shared by every logger, the
// logger's own offset and a little noise of its own (seeded, repeatable).
inline std::vector<double> ChamberRun(int count, double offset, unsigned seed)
{
    std::vector<double> values(static_cast<std::size_t>(count));
    unsigned state = seed * 2654435761u + 1;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 24) / 255.0 - 0.5;
        values[static_cast<std::size_t>(i)] =
            5 + offset + 2.5 * std::sin(i / 240.0) + 0.4 * noise + 0.3 * std::sin(i / 37.0 + seed);
    }
    return values;
}
