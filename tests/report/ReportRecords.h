/*
 * Builds synthetic record files for the report tests. A value-initialised header gets a fixed
 * serial number, address, start and download times, interval and alarm limits. The caller's edit
 * then runs last, so it can override any of these, and StoreHeader writes the result into the raw
 * image. The non-template overload passes an edit that changes nothing. Tests derive their
 * expected header strings from these fixed values.
 */
#pragma once

#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

// A run of `samples` samples 10 minutes apart from 2013-12-21 10:00 UTC,
// varying so that they cross the temperature and humidity limits. `edit`
// changes the header before it is stored.
template <typename Edit>
std::filesystem::path WriteReportRecord(const std::filesystem::path& path, int model, int samples,
                                        std::u16string_view testName, Edit edit)
{
    RawRecord image(kRecordHeaderSize + samples * BytesPerSample(model));
    for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
        // Byte i gets i × 7 mod 200; offset 300, for example, gets 100. The samples therefore vary
        // instead of staying constant.
        image[i] = static_cast<std::uint8_t>(i * 7 % 200);
    }
    RecordHeader h{};
    h.Magic = RecordMagic(model);
    h.DownloadTime = 1387700000;
    h.Param.Address = 7;
    const char serial[] = "SN12345";
    std::copy(std::begin(serial), std::end(serial), h.Param.SerialNo);
    SetTestName(h.Param, testName);
    h.Param.TestRec = static_cast<std::uint16_t>(samples);
    h.Param.TotalRec = static_cast<std::uint16_t>(samples);
    h.Param.Interval = 10;
    h.Param.IntervalUnit = 1;
    h.Param.StartTime = 1387620000;
    h.Param.AlarmLow = 420;
    h.Param.AlarmHigh = 520;
    h.Param.HumiAlarmLow = 300;
    h.Param.HumiAlarmHigh = 600;
    edit(h);
    StoreHeader(image, h);
    WriteRecordFile(model, image, path);
    return path;
}

inline std::filesystem::path WriteReportRecord(const std::filesystem::path& path, int model,
                                               int samples, std::u16string_view testName)
{
    return WriteReportRecord(path, model, samples, testName, [](RecordHeader&) {});
}
