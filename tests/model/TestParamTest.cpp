/*
 * Checks how an 88-byte TestParam block is converted to and from device byte order for each model
 * and direction, how flow parameters are packed into fixed point, how alarm limits are read in
 * either temperature unit, and the per-model constants. The table-driven test fills a block with
 * distinct bytes, converts it, then checks which 16-bit words swapped and which stayed put.
 * Unknown model codes are expected to behave exactly like model 1 throughout.
 */
#include "model/TestParam.h"

#include "model/DeviceModel.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A block whose every byte differs, so any swap shows.
std::array<std::uint8_t, 88> Pattern()
{
    // Byte i holds i + 1, so the values run from 1 to 88 with no repeats, and any exchange of two
    // bytes changes what is read back.
    std::array<std::uint8_t, 88> b{};
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>(i + 1);
    }
    return b;
}

bool Swapped16(const std::array<std::uint8_t, 88>& before,
               const std::array<std::uint8_t, 88>& after, std::size_t off)
{
    // With the pattern, a swapped word at offset 49 holds 50 and 49 where it held 49 and 50.
    return after[off] == before[off + 1] && after[off + 1] == before[off];
}

bool Untouched(const std::array<std::uint8_t, 88>& before,
               const std::array<std::uint8_t, 88>& after, std::size_t off, std::size_t width)
{
    // Compares width bytes starting at off, so a width of 2 checks one 16-bit word.
    return std::memcmp(before.data() + off, after.data() + off, width) == 0;
}

// One row of the table: a model code, the direction (true means host to device), and the offsets
// of the 16-bit words expected to be swapped or left alone.
struct OrderCase
{
    int model;
    bool toDevice;
    std::vector<std::size_t> swapped16;
    std::vector<std::size_t> untouched16;
};

class ByteOrderTable : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(ByteOrderTable, ConvertsExactlyTheFieldsOfItsDirectionAndModel)
{
    const OrderCase& c = GetParam();
    const auto before = Pattern();
    std::array<std::uint8_t, 88> after{};
    if (c.toDevice) {
        TestParam p{};
        // The pattern goes in through a TestParam and comes out in a separate buffer, so the
        // conversion's output is compared against an untouched source.
        std::memcpy(&p, before.data(), 88);
        ToDeviceOrder(after.data(), &p, c.model);
    } else {
        // Device-to-host conversion works in place on the buffer.
        after = before;
        FromDeviceOrder(after.data(), c.model);
    }
    for (const std::size_t off : c.swapped16) {
        EXPECT_TRUE(Swapped16(before, after, off)) << "offset " << off;
    }
    for (const std::size_t off : c.untouched16) {
        EXPECT_TRUE(Untouched(before, after, off, 2)) << "offset " << off;
    }
    // Text, bytes and the 32-bit setting time are the same for every row.
    EXPECT_TRUE(Untouched(before, after, 0, 49));
    // Bytes 66 and 69 trade places in every row, the outer pair of a four-byte reversal; the two
    // middle bytes are not checked.
    EXPECT_EQ(after[66], before[69]);
    EXPECT_EQ(after[69], before[66]);
    // The last byte, 87, shares bits between two flow parameters and is never reordered.
    EXPECT_EQ(after[87], before[87]);
}

// Directions are not symmetric: model 7 swaps 75 only when reading, and model 5 sends 81, 83 and
// 85 swapped where model 1 does not.
INSTANTIATE_TEST_SUITE_P(
    Models, ByteOrderTable,
    ::testing::Values(
        // Flow words come back swapped from a model 1 but do not go out swapped.
        OrderCase{1, false, {51, 57, 59, 61, 63, 75, 81, 83, 85}, {49, 79}},
        OrderCase{1, true, {51, 57, 59, 61, 63}, {49, 75, 79, 81, 83, 85}},
        OrderCase{5, true, {51, 57, 59, 61, 63, 81, 83, 85}, {49, 75, 79}},
        OrderCase{6, false, {49, 51, 57, 59, 75}, {61, 63, 79, 81, 83, 85}},
        OrderCase{6, true, {49, 51, 57, 59}, {61, 63, 75, 79, 81, 83, 85}},
        OrderCase{7, false, {49, 51, 57, 59, 61, 63, 75, 79}, {81, 83, 85}},
        OrderCase{7, true, {49, 51, 57, 59, 61, 63, 79}, {75, 81, 83, 85}},
        // Unknown codes behave like model 1.
        OrderCase{0, false, {51, 57, 59, 61, 63, 75, 81, 83, 85}, {49, 79}},
        OrderCase{8, true, {51, 57, 59, 61, 63}, {49, 75, 79, 81, 83, 85}},
        OrderCase{-1, false, {51, 57, 59, 61, 63, 75, 81, 83, 85}, {49, 79}}),
    [](const ::testing::TestParamInfo<OrderCase>& param) {
        // Test names may hold only letters, digits and underscores, so {-1, false} becomes
        // "FromModelMinus1" and {5, true} becomes "ToModel5".
        const int m = param.param.model;
        return std::string(param.param.toDevice ? "To" : "From") + "Model" +
               (m < 0 ? "Minus" : "") + std::to_string(m < 0 ? -m : m);
    });

TEST(ByteOrder, StartTimeAndTestRecOfABlockBeingSentStayInHostOrder)
{
    TestParam p{};
    p.StartTime = 0x11223344;
    p.TestRec = 0x5566;
    p.TotalRec = 0x0102;
    std::array<std::uint8_t, 118> report{};
    // The report buffer is 118 bytes, so the bytes beyond the first 88 show whether the conversion
    // writes past the block.
    ToDeviceOrder(report.data(), &p, DeviceLQ310);
    TestParam sent{};
    std::memcpy(&sent, report.data(), 88);
    EXPECT_EQ(+sent.StartTime, 0x11223344u);
    EXPECT_EQ(+sent.TestRec, 0x5566);
    // TotalRec, unlike the two fields above, goes out swapped: 0x0102 reads back as 0x0201.
    EXPECT_EQ(+sent.TotalRec, 0x0201);
    EXPECT_EQ(report[88], 0) << "only the first 88 bytes are written";
}

TEST(ByteOrder, NullArgumentsDoNothing)
{
    TestParam p{};
    // Every entry point returns without touching memory when given a null block, and GetFlowParams
    // then yields zeros.
    ToDeviceOrder(nullptr, &p, 1);
    FromDeviceOrder(static_cast<std::uint8_t*>(nullptr), 1);
    SetFlowParams(nullptr, 1, 2, 3);
    const FlowParams f = GetFlowParams(nullptr);
    EXPECT_EQ(f.A, 0.0f);
}

TEST(FlowParamsTest, NegativeBIsA20BitTwosComplementSplitAcrossByte87)
{
    TestParam p{};
    // B is stored in ten-thousandths as 20 bits: -0.5 gives -5000, which is 0xFEC78 in 20 bits, so
    // FlowParamB holds 0xEC78 and the low nibble of byte 87 holds 0xF. The 0xA5 preset shows that
    // the high nibble is cleared.
    p.FlowParamHi = 0xA5;
    SetFlowParams(&p, 0.0f, -0.5f, 0.0f);
    EXPECT_EQ(+p.FlowParamB, -5000 & 0xFFFF);
    EXPECT_EQ(p.FlowParamHi & 0x0F, 0x0F);
    EXPECT_EQ(p.FlowParamHi >> 4, 0) << "byte 87 is overwritten, not merged";
    EXPECT_FLOAT_EQ(GetFlowParams(&p).B, -0.5f);
}

TEST(FlowParamsTest, TruncatesTowardZeroAndRoundTripsTheRangeEnds)
{
    TestParam p{};
    // A and C are scaled by 1000 and B by 10000, and the conversion truncates, so 1.9999 becomes
    // 1999 rather than 2000.
    SetFlowParams(&p, 1.9999f, 0.0f, 0.0f);
    EXPECT_EQ(+p.FlowParamA, 1999);
    SetFlowParams(&p, 1.234f, 1.234f, 1.234f);
    EXPECT_EQ(+p.FlowParamA, 1233) << "the float 1.234 lies just below 1.234";
    EXPECT_EQ(+p.FlowParamB, 12339);
    EXPECT_EQ(+p.FlowParamC, 1233);

    // These are the range ends: -32768 thousandths for A, 524287 ten-thousandths for B (the
    // largest 20-bit value) and -524288 thousandths for C.
    SetFlowParams(&p, -32.768f, 52.4287f, -524.288f);
    const FlowParams f = GetFlowParams(&p);
    EXPECT_FLOAT_EQ(f.A, -32.768f);
    EXPECT_NEAR(f.B, 52.4287f, 1e-4);
    EXPECT_FLOAT_EQ(f.C, -524.288f);

    SetFlowParams(&p, 1.5f, -0.25f, 0.0f);
    const FlowParams g = GetFlowParams(&p);
    EXPECT_FLOAT_EQ(g.A, 1.5f);
    EXPECT_FLOAT_EQ(g.B, -0.25f);
    EXPECT_FLOAT_EQ(g.C, 0.0f);
}

TEST(FlowParamsTest, NonFiniteInputStoresZeroInsteadOfUndefinedConversion)
{
    TestParam p{};
    // NaN stores zero; only A is checked.
    SetFlowParams(&p, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f);
    EXPECT_EQ(+p.FlowParamA, 0);
}

TEST(TempAlarmLimitsTest, OnlyUnitNibbleOneMeansFahrenheit)
{
    TestParam p{};
    // Limits are stored in tenths of a degree offset by 400, so 200 is (200 − 400) / 10 = −20 °C
    // and 1100 is 70 °C, which become −4 °F and 158 °F.
    p.AlarmLow = 200;   // -20 C
    p.AlarmHigh = 1100; // 70 C
    for (const auto& [flags, unit, low, high] :
         std::vector<std::tuple<std::uint8_t, int, float, float>>{{0x00, 0, -20.0f, 70.0f},
                                                                  {0x03, 0, -20.0f, 70.0f},
                                                                  {0x01, 1, -4.0f, 158.0f},
                                                                  {0x31, 1, -4.0f, 158.0f}}) {
        // Only the low nibble decides the unit: 0x31 is Fahrenheit, while 0x03 is not.
        p.UnitFlags = flags;
        const TempAlarmLimits t = GetTempAlarmLimits(p);
        EXPECT_EQ(t.unit, unit) << int(flags);
        EXPECT_NEAR(t.low, low, 1e-4);
        EXPECT_NEAR(t.high, high, 1e-4);
    }
}

TEST(DeviceModelTable, ConstantsPerModel)
{
    struct Row
    {
        int model;
        std::uint8_t mask;
        const char* prefix;
        std::size_t bytes;
        int maxRec;
        std::uint32_t magic;
    };
    // Codes 0, 8 and −1 all fall back to a single-channel mask, an empty prefix and model 1's
    // sample size, record count and magic. Known magics step by 2 from 0x20222324.
    for (const Row& r :
         {Row{1, 0x03, "LQ310", 3, 21336, 0x20222324}, Row{2, 0x03, "LQ311", 3, 21336, 0x20222326},
          Row{3, 0x01, "LQ310B", 2, 32512, 0x20222328}, Row{4, 0x07, "LQ313", 5, 12700, 0x2022232A},
          Row{5, 0x3F, "LQ4720", 9, 14224, 0x2022232C}, Row{6, 0x10, "LQ535", 2, 32512, 0x2022232E},
          Row{7, 0x43, "LQ6000", 5, 12700, 0x20222330}, Row{0, 0x01, "", 3, 21336, 0x20222324},
          Row{8, 0x01, "", 3, 21336, 0x20222324}, Row{-1, 0x01, "", 3, 21336, 0x20222324}}) {
        EXPECT_EQ(ChannelMaskOf(r.model), r.mask) << r.model;
        EXPECT_EQ(ModelPrefix(r.model), r.prefix) << r.model;
        EXPECT_EQ(BytesPerSample(r.model), r.bytes) << r.model;
        EXPECT_EQ(MaxTestRec(r.model), r.maxRec) << r.model;
        EXPECT_EQ(RecordMagic(r.model), r.magic) << r.model;
    }
    // Both values equal the record count times the bytes per sample plus 96: 14224 × 9 + 96 =
    // 128112 and 32512 × 2 + 96 = 65120.
    EXPECT_EQ(MaxRecordFileLength(5), 128112u);
    EXPECT_EQ(MaxRecordFileLength(3), 65120u);
    EXPECT_EQ(ModelFromMagic(0x2022232E), 6);
    // An odd magic falls between two models, so it maps to 0.
    EXPECT_EQ(ModelFromMagic(0x20222325), 0);
}

} // namespace
