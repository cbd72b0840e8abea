#include "device/Reports.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

// The wire layout written out by hand from the instruments' protocol, so the
// codec is checked against it and not against itself: a byte-order fault
// shared by the host and the simulated instrument passes every exchange
// through the simulator but fails here.
namespace {

enum class Order
{
    Big,
    Little
};
enum class Dir
{
    ToInstrument,
    ToHost
};

struct ReportInfo
{
    std::uint8_t id;
    Dir dir;
    std::size_t length; // bytes the report's fields occupy, id included
    int chunks;         // parameter reports: chunk number in byte 1, 59 bytes from byte 2
};

const ReportInfo kReports[] = {
    {1, Dir::ToInstrument, 8, 0},  // set time
    {2, Dir::ToInstrument, 61, 2}, // write params
    {3, Dir::ToInstrument, 8, 0},  // stop
    {4, Dir::ToInstrument, 8, 0},  // request page
    {5, Dir::ToHost, 61, 0},       // status: the 31-byte block from byte 1
    {6, Dir::ToHost, 61, 2},       // setting params
    {7, Dir::ToHost, 61, 2},       // record params
    {8, Dir::ToHost, 61, 0},       // page: 60 sample bytes from byte 1
};

struct Field
{
    std::size_t offset; // in the report for reports 1 and 4; in the block for 2, 5, 6, 7
    std::size_t width;
    Order order;
};

// The rows that apply to a report and a model; bytes of a block outside every
// field travel unchanged.
struct Rule
{
    std::uint8_t id;
    std::set<int> models;
    std::vector<Field> fields;
};

// Models 0 and 8 stand for "not identified" and "out of range".
const std::set<int> kAll{0, 1, 2, 3, 4, 5, 6, 7, 8};
const std::set<int> kPlain{0, 1, 2, 3, 4, 5, 8}; // neither 6 nor 7
const std::set<int> kNotFlowOut{0, 1, 2, 3, 4, 6, 7, 8};

constexpr Order B = Order::Big;
constexpr Order L = Order::Little;

const std::vector<Rule>& Catalogue()
{
    static const std::vector<Rule> rules{
        {1, kAll, {{1, 4, B}}},
        {1, {6, 7}, {{5, 2, B}}},
        {4, kAll, {{1, 2, B}}},

        {5, kAll, {{0, 4, B}, {4, 2, B}}},
        {5,
         kPlain,
         {{6, 2, B},
          {8, 2, B},
          {10, 2, B},
          {12, 2, B},
          {14, 2, B},
          {16, 2, B},
          {23, 2, B},
          {25, 2, B},
          {27, 2, B},
          {29, 2, B}}},
        {5,
         {6},
         {{6, 2, B},
          {8, 2, L},
          {10, 2, B},
          {12, 2, B},
          {14, 2, L},
          {16, 2, L},
          {23, 2, L},
          {25, 2, L},
          {27, 2, L},
          {29, 2, L}}},
        {5,
         {7},
         {{6, 2, B},
          {8, 2, B},
          {10, 2, B},
          {12, 2, B},
          {14, 2, B},
          {16, 2, B},
          {23, 2, B},
          {25, 2, B},
          {27, 2, B},
          {29, 2, L}}},

        // Start time and record count are the instrument's: they go out as
        // the host keeps them and come back big-endian.
        {2, kAll, {{51, 2, B}, {66, 4, B}, {71, 4, L}, {75, 2, L}}},
        {6, kAll, {{51, 2, B}, {66, 4, B}, {71, 4, B}, {75, 2, B}}},
        {7, kAll, {{51, 2, B}, {66, 4, B}, {71, 4, B}, {75, 2, B}}},
        // Zone bias, alarm limits and model 7's CO2 limit, the same both ways.
        {2, kPlain, {{49, 2, L}, {57, 2, B}, {59, 2, B}, {61, 2, B}, {63, 2, B}}},
        {6, kPlain, {{49, 2, L}, {57, 2, B}, {59, 2, B}, {61, 2, B}, {63, 2, B}}},
        {7, kPlain, {{49, 2, L}, {57, 2, B}, {59, 2, B}, {61, 2, B}, {63, 2, B}}},
        {2, {6}, {{49, 2, B}, {57, 2, B}, {59, 2, B}, {61, 2, L}, {63, 2, L}}},
        {6, {6}, {{49, 2, B}, {57, 2, B}, {59, 2, B}, {61, 2, L}, {63, 2, L}}},
        {7, {6}, {{49, 2, B}, {57, 2, B}, {59, 2, B}, {61, 2, L}, {63, 2, L}}},
        {2, {7}, {{49, 2, B}, {57, 2, B}, {59, 2, B}, {61, 2, B}, {63, 2, B}, {79, 2, B}}},
        {6, {7}, {{49, 2, B}, {57, 2, B}, {59, 2, B}, {61, 2, B}, {63, 2, B}, {79, 2, B}}},
        {7, {7}, {{49, 2, B}, {57, 2, B}, {59, 2, B}, {61, 2, B}, {63, 2, B}, {79, 2, B}}},
        // Flow words go out big-endian for model 5 only, and come back
        // big-endian from every model but 6 and 7.
        {2, {5}, {{81, 2, B}, {83, 2, B}, {85, 2, B}}},
        {2, kNotFlowOut, {{81, 2, L}, {83, 2, L}, {85, 2, L}}},
        {6, kPlain, {{81, 2, B}, {83, 2, B}, {85, 2, B}}},
        {7, kPlain, {{81, 2, B}, {83, 2, B}, {85, 2, B}}},
        {6, {6, 7}, {{81, 2, L}, {83, 2, L}, {85, 2, L}}},
        {7, {6, 7}, {{81, 2, L}, {83, 2, L}, {85, 2, L}}},
    };
    return rules;
}

std::vector<Field> FieldsOf(std::uint8_t id, int model)
{
    std::vector<Field> out;
    for (const Rule& r : Catalogue()) {
        if (r.id == id && r.models.contains(model)) {
            out.insert(out.end(), r.fields.begin(), r.fields.end());
        }
    }
    return out;
}

std::uint64_t Load(const std::uint8_t* p, const Field& f, Order order)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < f.width; ++i) {
        const std::size_t at = order == Order::Big ? i : f.width - 1 - i;
        v = (v << 8) | p[f.offset + at];
    }
    return v;
}

// Byte i = i * 37 + 11: every byte of a field differs from its neighbours.
std::array<std::uint8_t, kReportBytes> Patterned(std::uint8_t id, int seed = 0)
{
    std::array<std::uint8_t, kReportBytes> r{};
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(seed)) * 37 + 11);
    }
    r[0] = id;
    return r;
}

// Host blocks are little-endian in memory: each field's value read that way
// must be the wire value read in the catalogue's order, and every byte outside
// the fields must be the wire byte.
void ExpectHostMatchesWire(std::span<const std::uint8_t> host, std::span<const std::uint8_t> wire,
                           const std::vector<Field>& fields)
{
    std::vector<bool> covered(wire.size(), false);
    for (const Field& f : fields) {
        EXPECT_EQ(Load(host.data(), f, Order::Little), Load(wire.data(), f, f.order))
            << "field at " << f.offset;
        std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(f.offset), f.width, true);
    }
    for (std::size_t i = 0; i < wire.size(); ++i) {
        if (!covered[i]) {
            EXPECT_EQ(host[i], wire[i]) << "byte " << i;
        }
    }
}

TEST(ReportsTest, IdsAndLengthsAreTheCataloguesAndNoOthers)
{
    for (const ReportInfo& r : kReports) {
        SCOPED_TRACE(+r.id);
        EXPECT_EQ(ReportLength(r.id), r.length);
        EXPECT_TRUE(IsKnownReport(r.id));
        EXPECT_NE(ReportName(r.id), "unknown");
        if (r.chunks > 0) {
            EXPECT_EQ(kParamChunkBytes * r.chunks, kParamStreamBytes);
            EXPECT_EQ(2 + kParamChunkBytes, r.length) << "chunk number, then one chunk";
        }
    }
    for (const std::uint8_t id : {0, 9, 0x80, 0xFF}) {
        EXPECT_EQ(ReportLength(id), 0u);
        EXPECT_FALSE(IsKnownReport(id));
    }
}

TEST(ReportsTest, StatusBlockFollowsTheCatalogueForEveryModel)
{
    for (const int model : kAll) {
        SCOPED_TRACE(model);
        const auto report = Patterned(ReportStatus);
        const StatusBytes wire = StatusPayload(report);
        EXPECT_EQ(wire.data(), report.data() + 1);
        const DeviceStatus host = DecodeStatus(wire, model);
        ExpectHostMatchesWire({reinterpret_cast<const std::uint8_t*>(&host), kDeviceStatusSize},
                              wire, FieldsOf(ReportStatus, model));

        std::array<std::uint8_t, kReportBytes> again{};
        EncodeStatus(again, host, model);
        EXPECT_TRUE(
            std::equal(report.begin(), report.begin() + 1 + kDeviceStatusSize, again.begin()));
        EXPECT_TRUE(std::all_of(again.begin() + 1 + kDeviceStatusSize, again.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(ReportsTest, ParamBlocksFollowTheCatalogueBothWaysForEveryModel)
{
    for (const ReportInfo& info : kReports) {
        if (info.chunks == 0) {
            continue;
        }
        const auto id = static_cast<ReportId>(info.id);
        for (const int model : kAll) {
            SCOPED_TRACE(::testing::Message() << "report " << +info.id << " model " << model);
            std::array<std::array<std::uint8_t, kReportBytes>, 2> reports{};
            ParamStream stream{};
            for (int k = 0; k < info.chunks; ++k) {
                reports[k] = Patterned(info.id, 61 * k);
                reports[k][1] = static_cast<std::uint8_t>(k);
                const ParamChunk chunk = DecodeParamChunk(reports[k]);
                EXPECT_EQ(chunk.number, k);
                EXPECT_EQ(chunk.bytes.data(), reports[k].data() + 2);
                ASSERT_TRUE(PlaceChunk(stream, chunk));
            }
            // The block is the first 88 bytes of the stream.
            std::array<std::uint8_t, kTestParamSize> wire{};
            for (std::size_t i = 0; i < wire.size(); ++i) {
                wire[i] = reports[i / kParamChunkBytes][2 + i % kParamChunkBytes];
            }
            const TestParam host = ParamsFromWire(stream, id, model);
            ExpectHostMatchesWire(BytesOf(host), wire, FieldsOf(info.id, model));

            const ParamStream out = ParamsToWire(host, id, model);
            EXPECT_TRUE(std::equal(wire.begin(), wire.end(), out.begin()));
            EXPECT_TRUE(std::all_of(out.begin() + kTestParamSize, out.end(),
                                    [](std::uint8_t b) { return b == 0; }));
            for (int k = 0; k < info.chunks; ++k) {
                std::array<std::uint8_t, kReportBytes> again{};
                EncodeParamChunk(again, id, static_cast<std::uint8_t>(k), ChunkOf(out, k));
                const std::size_t blockEnd =
                    std::min(kReportBytes, 2 + kTestParamSize - k * kParamChunkBytes);
                EXPECT_TRUE(
                    std::equal(reports[k].begin(), reports[k].begin() + blockEnd, again.begin()))
                    << "chunk " << k;
            }
        }
    }
}

TEST(ReportsTest, ChunkNumbersOtherThanZeroAndOneAreNotPlaced)
{
    auto report = Patterned(ReportSettingParams);
    report[1] = 7;
    ParamStream stream{};
    const ParamChunk chunk = DecodeParamChunk(report);
    EXPECT_EQ(chunk.number, 7);
    EXPECT_FALSE(PlaceChunk(stream, chunk));
    EXPECT_TRUE(std::all_of(stream.begin(), stream.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(ReportsTest, ShortOutputReportsFollowTheCatalogueForEveryModel)
{
    constexpr std::int16_t kBias = -480;
    for (const int model : kAll) {
        SCOPED_TRACE(model);
        const std::vector<Field> timeFields = FieldsOf(ReportSetTime, model);
        const bool carriesBias = timeFields.size() == 2;
        EXPECT_EQ(CarriesZoneBias(model), carriesBias);

        const auto sent = Patterned(ReportSetTime);
        const SetTimeFields t = DecodeSetTime(sent, model);
        EXPECT_EQ(t.utcSeconds, Load(sent.data(), timeFields[0], timeFields[0].order));
        EXPECT_EQ(t.carriesBias, carriesBias);
        EXPECT_EQ(static_cast<std::uint16_t>(t.tzBiasMinutes),
                  carriesBias ? Load(sent.data(), timeFields[1], timeFields[1].order) : 0u);

        std::array<std::uint8_t, kShortReportBytes> time{};
        EncodeSetTime(time, t.utcSeconds, model, kBias);
        EXPECT_TRUE(std::equal(time.begin(), time.begin() + 5, sent.begin()));
        if (carriesBias) {
            EXPECT_EQ(Load(time.data(), timeFields[1], timeFields[1].order),
                      static_cast<std::uint16_t>(kBias));
        } else {
            EXPECT_EQ(time[5], 0);
            EXPECT_EQ(time[6], 0) << "no bias for this model";
        }
        EXPECT_EQ(time[7], 0);
    }

    const Field pageField = FieldsOf(ReportRequestPage, 1).at(0);
    const auto request = Patterned(ReportRequestPage);
    const int page = DecodeRequestPage(request);
    EXPECT_EQ(static_cast<std::uint64_t>(page), Load(request.data(), pageField, pageField.order));
    std::array<std::uint8_t, kShortReportBytes> again{};
    EncodeRequestPage(again, page);
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + 3, request.begin()));

    std::array<std::uint8_t, kShortReportBytes> stop;
    stop.fill(0xAA);
    EncodeStop(stop);
    EXPECT_EQ(stop, (std::array<std::uint8_t, kShortReportBytes>{ReportStop}));
}

TEST(ReportsTest, PagesCarrySixtyRawBytesOfWholeSamples)
{
    // Whole samples in 60 bytes: 3-byte samples for models 0-2 and unknown
    // ones, 2 bytes for 3 and 6, 5 for 4 and 7, 9 for 5.
    const std::size_t kSampleBytes[] = {60, 60, 60, 60, 60, 54, 60, 60, 60};
    for (const int model : kAll) {
        EXPECT_EQ(PageSampleBytes(model), kSampleBytes[model]) << "model " << model;
    }

    const auto sent = Patterned(ReportPage);
    const PageBytes payload = PagePayload(sent);
    EXPECT_EQ(payload.data(), sent.data() + 1);
    std::array<std::uint8_t, kReportBytes> page{};
    EncodePage(page, payload);
    EXPECT_EQ(page, sent);

    const std::uint8_t part[] = {1, 2, 3, 4, 5, 6, 7};
    EncodePage(page, part);
    EXPECT_TRUE(std::equal(std::begin(part), std::end(part), page.begin() + 1));
    EXPECT_TRUE(
        std::all_of(page.begin() + 8, page.end(), [](std::uint8_t b) { return b == 0xFF; }));

    EncodePage(page, {});
    EXPECT_EQ(page[0], ReportPage);
    EXPECT_TRUE(IsBlankPage(PagePayload(page)));
    page[60] = 0xFE;
    EXPECT_FALSE(IsBlankPage(PagePayload(page))) << "one byte of data is a page";
}

} // namespace
