#include "model/DeviceModel.h"

#include <array>

namespace {

struct ModelInfo
{
    std::string_view prefix;
    std::uint8_t channelMask;
    std::size_t bytesPerSample;
    int maxTestRec;
};

// Index 0 stands for "no model identified": temperature only, but packed as
// 3-byte samples because that is how the download and the file treat it.
constexpr std::array<ModelInfo, 8> kModels{{
    {"", 0x01, 3, 21336},
    {"LQ310", 0x03, 3, 21336},
    {"LQ311", 0x03, 3, 21336},
    {"LQ310B", 0x01, 2, 32512},
    {"LQ313", 0x07, 5, 12700},
    {"LQ4720", 0x3F, 9, 14224},
    {"LQ535", 0x10, 2, 32512},
    {"LQ6000", 0x43, 5, 12700},
}};

constexpr std::uint32_t kFirstMagic = 0x20222324;

const ModelInfo& Info(int model)
{
    return kModels[IsKnownModel(model) ? static_cast<std::size_t>(model) : 0];
}

} // namespace

bool IsKnownModel(int model)
{
    return model >= kFirstModel && model <= kLastModel;
}

std::uint8_t ChannelMaskOf(int model)
{
    return Info(model).channelMask;
}

std::string_view ModelPrefix(int model)
{
    return Info(model).prefix;
}

std::size_t BytesPerSample(int model)
{
    return Info(model).bytesPerSample;
}

int MaxTestRec(int model)
{
    return Info(model).maxTestRec;
}

std::size_t MaxRecordFileLength(int model)
{
    return kRecordHeaderSize + static_cast<std::size_t>(MaxTestRec(model)) * BytesPerSample(model);
}

std::uint32_t RecordMagic(int model)
{
    const int code = IsKnownModel(model) ? model : DeviceLQ310;
    return kFirstMagic + 2u * static_cast<std::uint32_t>(code - 1);
}

int ModelFromMagic(std::uint32_t magic)
{
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        if (RecordMagic(model) == magic) {
            return model;
        }
    }
    return DeviceNone;
}
