#pragma once

#include "device/SimulatedInstrument.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <cstring>
#include <filesystem>

// A record file image of a model as a download leaves it: the run's
// parameters in host order and `count` samples from the simulated
// instrument, one every `intervalMinutes`, starting 2013-12-21 10:00:00 UTC.
inline RawRecord MakeRecordImage(int model, int count, int intervalMinutes = 1)
{
    RecordHeader header{};
    header.Magic = RecordMagic(model);
    header.DownloadTime = 1387800000;
    TestParam& p = header.Param;
    p.Address = 1;
    std::memcpy(p.SerialNo, "A1308", 5);
    SetTestName(p, u"Cold room 3");
    p.Interval = static_cast<std::uint8_t>(intervalMinutes);
    p.IntervalUnit = 1;
    p.UnitFlags = model == DeviceLQ535 ? 0 : 0x10; // pressure unit 1 where there is pressure
    // Temperature limits are stored +40 °C in tenths; the others in tenths.
    p.AlarmLow = model == DeviceLQ535 ? 400 : 550;
    p.AlarmHigh = model == DeviceLQ535 ? 700 : 680;
    p.HumiAlarmLow = 300;
    p.HumiAlarmHigh = 700;
    p.StartTime = 1387620000;
    p.TestRec = static_cast<std::uint16_t>(count);
    p.TotalRec = p.TestRec;
    RawRecord image(kRecordHeaderSize);
    std::memcpy(image.data(), &header, sizeof header);
    const std::vector<std::uint8_t> samples = MakeSampleRun(model, count);
    image.insert(image.end(), samples.begin(), samples.end());
    return image;
}

// Writes the image as a record file and reads it back as the window does.
inline bool WriteAndDecode(int model, int count, const std::filesystem::path& path, TestRecord& out,
                           int intervalMinutes = 1)
{
    RawRecord image = MakeRecordImage(model, count, intervalMinutes);
    if (!WriteRecordFile(model, image, path)) {
        return false;
    }
    RawRecord read;
    const int found = ReadRecordFile(read, path);
    if (found == 0) {
        return false;
    }
    DecodeRecord(read, found, out);
    return true;
}
