/*
 * Per-model facts are read from ModelRowOf, so any unknown code gets row 0's values. Record-file
 * magics are derived from the model code, so that a file's magic can be mapped back to a model.
 */
#include "model/DeviceModel.h"

#include "model/ModelTable.h"

namespace {

constexpr std::uint32_t kFirstMagic = 0x20222324;

} // namespace

std::uint8_t ChannelMaskOf(int model)
{
    return ModelRowOf(model).channelMask;
}

std::string_view ModelPrefix(int model)
{
    return ModelRowOf(model).name;
}

std::size_t BytesPerSample(int model)
{
    return ModelRowOf(model).bytesPerSample;
}

int MaxTestRec(int model)
{
    return ModelRowOf(model).maxTestRec;
}

std::size_t MaxRecordFileLength(int model)
{
    // Header plus a full memory, e.g. model 1: 96 + 21336 × 3 = 64104.
    return kRecordHeaderSize + static_cast<std::size_t>(MaxTestRec(model)) * BytesPerSample(model);
}

std::uint32_t RecordMagic(int model)
{
    // Unknown codes take model 1's magic. Magics step by 2: model 1 gives 0x20222324 and model 7
    // gives 0x20222330.
    const int code = IsKnownModel(model) ? model : DeviceLQ310;
    return kFirstMagic + 2u * static_cast<std::uint32_t>(code - 1);
}

int ModelFromMagic(std::uint32_t magic)
{
    // Only codes 1..7 are scanned, so model 0's magic, which equals model 1's, maps back to 1.
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        if (RecordMagic(model) == magic) {
            return model;
        }
    }
    return DeviceNone;
}
