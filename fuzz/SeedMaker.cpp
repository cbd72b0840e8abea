// Writes the seed corpora the fuzz targets start from, so that they begin at
// real sizes and shapes instead of growing them byte by byte:
//   <out>/fuzz_record_file/   a full record file of each model
//   <out>/fuzz_device_blocks/ a parameter block and a status block of each model
// Generated at fuzz time rather than kept as binaries, so they follow the
// model code. Usage: make_fuzz_seeds OUT; prints the largest seed's size.
#include "model/DeviceModel.h"
#include "model/DeviceStatus.h"
#include "model/RecordFile.h"
#include "model/TestParam.h"
#include "model/TestRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TestParam RunParameters(int model, int samples)
{
    TestParam p{};
    p.Address = 1;
    std::memcpy(p.SerialNo, "SEED00001", 9);
    const char16_t name[] = u"Seed run";
    std::memcpy(p.TestName, name, sizeof name);
    p.TzBias = -480;
    p.TotalRec = static_cast<std::uint16_t>(samples);
    p.Interval = 10;
    p.AlarmLow = 0xFF9C; // -10.0 as the instruments store it
    p.AlarmHigh = 400;
    p.HumiAlarmLow = 200;
    p.HumiAlarmHigh = 800;
    p.AlarmMode = 1;
    p.SettingTime = 1700000000;
    p.StartTime = 1700000060;
    p.TestRec = static_cast<std::uint16_t>(samples);
    p.IsHighAlarm = 1;
    p.FlowParamA = -125;
    p.FlowParamB = 1500;
    p.FlowParamC = 250;
    p.UnitFlags = static_cast<std::uint8_t>(model == DeviceLQ535 ? 1 : 0);
    return p;
}

bool WriteBytes(const fs::path& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds OUT\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path records = out / "fuzz_record_file";
    const fs::path blocks = out / "fuzz_device_blocks";
    std::error_code error;
    fs::create_directories(records, error);
    fs::create_directories(blocks, error);
    std::size_t largest = 0;
    for (int model = DeviceLQ310; model <= DeviceLQ6000; ++model) {
        const int samples = MaxTestRec(model);
        const std::size_t length =
            kRecordHeaderSize + static_cast<std::size_t>(samples) * BytesPerSample(model);
        RawRecord image(length, 0);
        RecordHeader header{};
        header.DownloadTime = 1700100000;
        header.Param = RunParameters(model, samples);
        StoreHeader(image, header);
        // A slow ramp through every sample byte, so values vary as real ones do.
        for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>((i / 7 + i % 3) & 0xFF);
        }
        const std::string name = std::string(ModelPrefix(model));
        if (!WriteRecordFile(model, image, records / (name + "-full.LQRec"))) {
            std::fprintf(stderr, "cannot write the %s record seed\n", name.c_str());
            return 1;
        }
        largest = std::max(largest, length);

        std::uint8_t block[kTestParamSize + kDeviceStatusSize] = {};
        const TestParam param = RunParameters(model, samples);
        ToDeviceOrder(block, &param, model);
        DeviceStatus status{};
        status.Clock = 1700000600;
        status.RecCount = 60;
        status.Reading = 235;
        status.Humi = 455;
        status.AlarmHigh = 400;
        status.UnitFlags = param.UnitFlags;
        status.ParamFlags = kParamFlagSetting | kParamFlagRecord;
        status.Recording = 1;
        status.Press = 10132;
        status.DiffP = -15;
        status.Noise = 480;
        status.Flow = 27;
        StatusToDevice(&status, model);
        std::memcpy(block + kTestParamSize, &status, kDeviceStatusSize);
        for (const bool chinese : {false, true}) {
            block[0] = static_cast<std::uint8_t>(chinese ? 1 : 2); // bit 0 picks the edition
            if (!WriteBytes(blocks / (name + (chinese ? "-zh.bin" : "-en.bin")), block,
                            sizeof block)) {
                std::fprintf(stderr, "cannot write the %s block seed\n", name.c_str());
                return 1;
            }
        }
    }
    std::printf("%zu\n", largest);
    return 0;
}
