/*
 * Checks DecodeRecord on small images built by Image, plus AirDensity and SampleTime. Image gives
 * a zero header carrying the model's magic and an announced sample count, followed by the raw
 * sample bytes, so each test controls exactly what the decoder may read.
 */
#include "model/ByteOrder.h"
#include "model/DeviceModel.h"
#include "model/TestRecord.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<std::uint8_t> Image(int model, std::uint16_t testRec, std::vector<std::uint8_t> samples)
{
    std::vector<std::uint8_t> raw(kRecordHeaderSize, 0);
    StoreLE32(raw.data(), RecordMagic(model));
    // DecodeRecord takes the announced sample count from this little-endian header word.
    StoreLE16(raw.data() + 8 + 75, testRec);
    raw.insert(raw.end(), samples.begin(), samples.end());
    return raw;
}

TEST(DecodeRecordTest, PackedFormatsOfEveryModel)
{
    struct Case
    {
        int model;
        std::vector<std::uint8_t> bytes;
        std::vector<std::pair<int, float>> expected;
    };
    const std::vector<Case> cases{
        {1, {0x58, 0xF4, 0x12}, {{ChannelTemp, 20.0f}, {ChannelHumi, 50.0f}}},
        {2, {0x58, 0xF4, 0x12}, {{ChannelTemp, 20.0f}, {ChannelHumi, 50.0f}}},
        {0, {0x58, 0xF4, 0x12}, {{ChannelTemp, 20.0f}, {ChannelHumi, 50.0f}}},
        {3, {0x58, 0x02}, {{ChannelTemp, 20.0f}}},
        {6, {0x8F, 0x02}, {{ChannelNoise, 65.5f}}},
        {4, {0x58, 0xF4, 0x12, 0x94, 0x27}, {{ChannelTemp, 20.0f}, {ChannelPress, 1013.2f}}},
        {7, {0x58, 0xF4, 0x12, 0x58, 0x02}, {{ChannelHumi, 50.0f}, {ChannelCo2, 600.0f}}},
        {5,
         {0x58, 0xF4, 0x12, 0x94, 0x27, 0x6A, 0xFF, 0x8F, 0x02},
         {{ChannelPress, 1013.2f}, {ChannelDiffP, -1.50f}, {ChannelNoise, 65.5f}}},
    };
    for (const Case& c : cases) {
        // A count of one limits each case to its first sample.
        const TestRecord r = DecodeRecord(Image(c.model, 1, c.bytes), c.model);
        ASSERT_EQ(r.SampleCount(), 1) << c.model;
        EXPECT_EQ(r.DeviceType, c.model);
        for (const auto& [channel, value] : c.expected) {
            EXPECT_NEAR(r.Samples[0].Value[static_cast<std::size_t>(channel)], value, 1e-4)
                << "model " << c.model << " channel " << channel;
        }
    }
}

TEST(DecodeRecordTest, Model5FlowUsesTheRecordCoefficientsAndAirDensity)
{
    auto raw = Image(5, 1, {0x58, 0xF4, 0x12, 0x94, 0x27, 0x96, 0x00, 0x8F, 0x02});
    TestParam p = HeaderOf(raw).Param;
    // HeaderOf returns a copy, so the changed parameters reach the image only through StoreHeader.
    SetFlowParams(&p, 1.0f, 2.0f, 3.0f);
    RecordHeader h = HeaderOf(raw);
    h.Param = p;
    StoreHeader(raw, h);

    const TestRecord r = DecodeRecord(raw, 5);
    // The density uses the sample's own pressure, temperature and humidity, with 1013.2 hPa passed
    // as 101.32.
    const float rho = AirDensity(101.32f, 20.0f, 50.0f);
    const float c = 1.5f * 1.2f / rho;
    // The coefficients 1, 2 and 3 are applied as a quadratic in c.
    EXPECT_NEAR(r.Samples[0].Value[ChannelFlow], c * c + 2.0f * c + 3.0f, 1e-4);

    // A zero pressure gives no density, so the flow is C.
    auto zero = raw;
    // Bytes 3 and 4 of the sample hold the pressure word; zeroing them gives a zero density.
    zero[kRecordHeaderSize + 3] = 0;
    zero[kRecordHeaderSize + 4] = 0;
    EXPECT_FLOAT_EQ(DecodeRecord(zero, 5).Samples[0].Value[ChannelFlow], 3.0f);
}

TEST(DecodeRecordTest, NeverReadsPastTheImageAndLowersTestRecToWhatItHolds)
{
    // Announces 10 samples of 9 bytes, holds two and a half.
    std::vector<std::uint8_t> samples(22, 0x11);
    // 22 bytes at 9 per sample hold two whole samples. The 4 spare bytes are ignored, and the
    // header's count is lowered to 2.
    const TestRecord r = DecodeRecord(Image(5, 10, samples), 5);
    EXPECT_EQ(r.SampleCount(), 2);
    EXPECT_EQ(+r.Header.Param.TestRec, 2);

    // 40 bytes is shorter than a header, so nothing is decoded.
    const TestRecord tooShort = DecodeRecord(std::vector<std::uint8_t>(40, 0xFF), 1);
    EXPECT_EQ(tooShort.SampleCount(), 0);

    // Above the model's maximum is lowered to it even when the bytes are there.
    std::vector<std::uint8_t> many(3 * 21340, 0);
    // The bytes hold 21340 three-byte samples, yet the count stops at model 1's maximum of 21336.
    EXPECT_EQ(DecodeRecord(Image(1, 30000, many), 1).SampleCount(), 21336);
}

TEST(AirDensityTest, KnownValueAndNonPositiveResults)
{
    EXPECT_NEAR(AirDensity(101.325f, 20.0f, 50.0f), 1.204f, 5e-4);
    EXPECT_EQ(AirDensity(0.0f, 20.0f, 50.0f), 0.0f);
    // -300 C lies below absolute zero, so the density would be negative; 0 is returned instead.
    EXPECT_EQ(AirDensity(101.325f, -300.0f, 50.0f), 0.0f);
}

TEST(SampleTimeTest, StepsByIntervalTimesUnit)
{
    TestParam p{};
    p.StartTime = 1000;
    p.Interval = 5;
    // Units 0, 1 and 2 multiply the interval by 1, 60 and 3600 seconds; unit 3 falls back to
    // seconds.
    for (const auto& [unit, step] :
         std::vector<std::pair<std::uint8_t, int>>{{0, 5}, {1, 300}, {2, 18000}, {3, 5}}) {
        p.IntervalUnit = unit;
        EXPECT_EQ(SampleTime(p, 0), 1000);
        EXPECT_EQ(SampleTime(p, 2), 1000 + 2 * step) << int(unit);
    }
}

} // namespace
