#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Model codes of the instrument family. 0 means no model is identified; any
// code outside 1..kLastModel behaves like 0 wherever a table is consulted.
// What each model is lies in model/ModelTable.h.
enum DeviceModelCode : int
{
    DeviceNone = 0,
    DeviceLQ310 = 1,
    DeviceLQ311 = 2,
    DeviceLQ310B = 3,
    DeviceLQ313 = 4,
    DeviceLQ4720 = 5,
    DeviceLQ535 = 6,
    DeviceLQ6000 = 7,
};

inline constexpr int kFirstModel = 1;
inline constexpr int kLastModel = 7;

// Channel bits of a ChannelMask; the bit number is also the index of the
// channel's value in a decoded sample.
enum ChannelBit : int
{
    ChannelTemp = 0,
    ChannelHumi = 1,
    ChannelPress = 2,
    ChannelDiffP = 3,
    ChannelNoise = 4,
    ChannelFlow = 5,
    ChannelCo2 = 6,
};
inline constexpr int kSampleChannels = 7;

inline constexpr std::size_t kRecordHeaderSize = 96;
inline constexpr std::size_t kRawRecordCapacity = 131072;
inline constexpr int kMaxSamples = 32768;

constexpr bool IsKnownModel(int model)
{
    return model >= kFirstModel && model <= kLastModel;
}
std::uint8_t ChannelMaskOf(int model);
std::string_view ModelPrefix(int model);
std::size_t BytesPerSample(int model);
int MaxTestRec(int model);
std::size_t MaxRecordFileLength(int model);
std::uint32_t RecordMagic(int model);
// Model code named by a record file's magic, or 0 for none of the seven.
int ModelFromMagic(std::uint32_t magic);
