/*
 * Builds record images and files for the catalogue tests from a RecordPlan. RecordImage fills a
 * byte buffer with patterned sample bytes and then stores a header that describes the run.
 * WriteRecord saves that image through WriteRecordFile after creating the parent folder, and
 * WriteBytes writes raw bytes for files that are not records. A test sets only the RecordPlan
 * fields it needs and leaves the rest at their defaults.
 */
#pragma once

#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

// Record files for the catalogue tests, written by the model's own writer.
// `seed` varies the samples (and so the hash); the header names the run.
struct RecordPlan
{
    int model = DeviceLQ310;
    int samples = 20;
    int seed = 1;
    std::string serial = "SN0001";
    std::uint32_t start = 1387620000; // 2013-12-21 10:00:00 UTC
    bool crossLimits = false;         // samples beyond the temperature limits
};

inline RawRecord RecordImage(const RecordPlan& plan)
{
    // The image is the header followed by samples × BytesPerSample(model) bytes, so the default
    // plan holds kRecordHeaderSize plus 20 samples' worth.
    RawRecord image(kRecordHeaderSize + plan.samples * BytesPerSample(plan.model));
    for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
        // Sample bytes follow (i*7 + seed) % 200, so each seed gives different content. For
        // example, byte 100 with seed 1 is 701 % 200 = 101. The header bytes stay zero until
        // StoreHeader fills them.
        image[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(plan.seed)) % 200);
    }
    RecordHeader h{};
    h.Magic = RecordMagic(plan.model);
    // The download time is set to one day after the start.
    h.DownloadTime = plan.start + 86400;
    h.Param.Address = 3;
    // At most sizeof SerialNo characters are copied, so a longer serial is cut short. A shorter
    // one leaves the remaining bytes zero from the value-initialised header.
    for (std::size_t i = 0; i < plan.serial.size() && i < sizeof h.Param.SerialNo; ++i) {
        h.Param.SerialNo[i] = static_cast<std::uint8_t>(plan.serial[i]);
    }
    SetTestName(h.Param, u"Cold room");
    h.Param.TestRec = static_cast<std::uint16_t>(plan.samples);
    h.Param.TotalRec = static_cast<std::uint16_t>(plan.samples);
    h.Param.Interval = 10;
    h.Param.IntervalUnit = 1;
    h.Param.StartTime = plan.start;
    // Limits that the samples either cross or stay far inside.
    h.Param.AlarmLow = plan.crossLimits ? 420 : 0;
    h.Param.AlarmHigh = plan.crossLimits ? 520 : 0xFFFF;
    h.Param.HumiAlarmLow = 0;
    h.Param.HumiAlarmHigh = 0xFFFF;
    // Only the LQ6000 gets a CO2 alarm; for every other model that field stays as initialised.
    if (plan.model == DeviceLQ6000) {
        SetCo2Alarm(h.Param, plan.crossLimits ? 400 : 0xFFFF);
    }
    StoreHeader(image, h);
    return image;
}

inline std::filesystem::path WriteRecord(const std::filesystem::path& path,
                                         const RecordPlan& plan = {})
{
    std::filesystem::create_directories(path.parent_path());
    RawRecord image = RecordImage(plan);
    // EXPECT rather than ASSERT: a failed write marks the test failed but still returns the path,
    // so the caller carries on.
    EXPECT_TRUE(WriteRecordFile(plan.model, image, path)) << path;
    return path;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream writes the bytes exactly as given and is closed at the end of this
    // statement.
    std::ofstream(path, std::ios::binary) << bytes;
}
