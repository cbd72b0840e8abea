#include "model/ModelTable.h"

#include "model/ByteOrder.h"
#include "model/TestRecord.h"

#include <bit>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

// Checks that the rows agree with each other and with the code that reads
// them, so that a new or edited row cannot silently break the download, the
// decoder or the dialogs.

namespace {

std::vector<std::uint8_t> ImageWith(int model, std::uint16_t testRec,
                                    const std::vector<std::uint8_t>& samples)
{
    std::vector<std::uint8_t> raw(kRecordHeaderSize, 0);
    StoreLE32(raw.data(), RecordMagic(model));
    StoreLE16(raw.data() + 8 + 75, testRec);
    raw.insert(raw.end(), samples.begin(), samples.end());
    return raw;
}

// The first of two samples. The second is always there, so a decoder
// reading more than the row's width reads it instead of past the image.
TestSample FirstOfTwo(int model, std::vector<std::uint8_t> first, std::uint8_t secondFill)
{
    const std::size_t width = ModelRowOf(model).bytesPerSample;
    first.resize(width);
    first.insert(first.end(), width, secondFill);
    const TestRecord r = DecodeRecord(ImageWith(model, 2, first), model);
    EXPECT_EQ(r.SampleCount(), 2) << model;
    return r.SampleCount() > 0 ? r.Samples[0] : TestSample{};
}

TEST(ModelTable, EveryModelIsIdentifiedByItsNameAndItsRecordMagic)
{
    for (int model = 0; model <= kLastModel; ++model) {
        EXPECT_EQ(kModelTable[static_cast<std::size_t>(model)].code, model);
    }
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        const std::string name(ModelRowOf(model).name);
        ASSERT_FALSE(name.empty()) << model;
        // The longest name wins, so no row hides another behind its prefix.
        EXPECT_EQ(ModelFromProductString(name), model) << name;
        EXPECT_EQ(ModelFromProductString(name + " Data Logger"), model) << name;
        EXPECT_EQ(ModelFromMagic(RecordMagic(model)), model) << name;
    }
    for (const std::string_view unknown : {"", "LQ", "LQ31", "LQ999", "lq310", " LQ310"}) {
        EXPECT_EQ(ModelFromProductString(unknown), DeviceNone) << unknown;
    }
}

TEST(ModelTable, SampleWidthIsWhatTheDecoderReads)
{
    for (int model = 0; model <= kLastModel; ++model) {
        const std::size_t width = ModelRowOf(model).bytesPerSample;
        const std::vector<std::uint8_t> zero(width, 0x00);
        const TestSample base = FirstOfTwo(model, zero, 0x00);

        // Every byte of a sample reaches a decoded value: the width is not
        // too large.
        for (std::size_t k = 0; k < width; ++k) {
            std::vector<std::uint8_t> one = zero;
            one[k] = 0x01;
            EXPECT_NE(FirstOfTwo(model, one, 0x00).Value, base.Value)
                << "model " << model << " byte " << k;
        }

        // The next sample's bytes do not leak into this one: the width is not
        // too small.
        EXPECT_EQ(FirstOfTwo(model, zero, 0xA5).Value, base.Value) << "model " << model;
    }
}

TEST(ModelTable, ParametersAndPanelFollowTheChannels)
{
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        const ModelRow& row = ModelRowOf(model);
        const ModelParams& p = row.params;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(p.temperature, HasChannel(model, ChannelTemp));
        EXPECT_EQ(p.humidityAlarm, HasChannel(model, ChannelHumi));
        EXPECT_EQ(p.pressureUnit, HasChannel(model, ChannelPress));
        EXPECT_EQ(p.flow, HasChannel(model, ChannelFlow));
        EXPECT_EQ(p.co2, HasChannel(model, ChannelCo2));
        EXPECT_EQ(row.block.co2Limit, p.co2);
        // The sound-level meter's limits are its only ones; a logger that
        // also measures noise keeps temperature limits.
        EXPECT_EQ(p.soundLevel, row.limits == LimitScale::SoundLevel);
        EXPECT_EQ(p.soundLevel, !p.temperature);
        EXPECT_EQ(row.block.flowWordsOut, p.flow);
        EXPECT_EQ(row.airDensity || row.pressureUnits == PressureUnitSet::Airflow, p.flow);

        // One panel band per reading.
        EXPECT_EQ(row.panel.bands, std::popcount(row.channelMask));
    }
}

TEST(ModelTable, RecordSizesFitTheDownloadAndTheDialog)
{
    for (int model = 0; model <= kLastModel; ++model) {
        const ModelRow& row = ModelRowOf(model);
        SCOPED_TRACE(model);
        EXPECT_LE(row.maxTestRec, kMaxSamples);
        EXPECT_LE(MaxRecordFileLength(model), kRawRecordCapacity);
        // A run the dialog offers fits in the instrument's memory.
        int last = 10000;
        for (const int extra : row.totalRecExtras) {
            if (extra == 0) {
                break;
            }
            EXPECT_GT(extra, last);
            last = extra;
        }
        EXPECT_LE(last, row.maxTestRec);
    }
}

TEST(TemperatureWords, WholeDegreeLimitsReadBackAsTyped)
{
    for (const auto& [unit, low, high] : {std::tuple{0, -40, 80}, std::tuple{1, -40, 176}}) {
        for (int value = low; value <= high; ++value) {
            float read = TemperatureFromRaw(TemperatureLimitRaw(value, unit));
            if (unit != 0) {
                read = CelsiusToFahrenheit(read);
            }
            EXPECT_NEAR(read, static_cast<float>(value), 0.1f) << unit << " " << value;
        }
    }
    EXPECT_EQ(TemperatureLimitRaw(-40, 0), 0);
    EXPECT_EQ(TemperatureLimitRaw(25, 0), 650);
    EXPECT_EQ(TemperatureLimitRaw(77, 1), 650);
    EXPECT_EQ(TenthsLimitRaw(95), 950);
    // Beyond a word only the low 16 bits reach the block.
    EXPECT_EQ(TenthsLimitRaw(6554), static_cast<std::uint16_t>(65540 & 0xFFFF));
}

} // namespace
