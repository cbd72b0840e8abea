/*
 * Checks DeviceLink against the simulated backend without the controller. It covers opening with a
 * settle wait and reopening after a failed exchange, and parameter and status round trips for
 * every product. It also covers the four-reply limits for wrong chunks and blank pages, how much
 * of a page is copied, the bytes of the time report, and failures with no instrument. Tests that
 * loop over products build their own backend and link each pass, sharing only the fixture's clock.
 */
#include "device/ModelIdentify.h"
#include "model/DeviceModel.h"
#include "model/DeviceStatus.h"
#include "tests/device/DeviceFixture.h"

#include <cstring>

namespace {

using DeviceLinkTest = DeviceFixture;

TEST_F(DeviceLinkTest, OpenSettlesOnceAndReopensAfterAFailedExchange)
{
    ConnectTo({"LQ310"});
    // Connect only chooses the instrument; the handle opens on the first exchange.
    EXPECT_FALSE(link.IsOpen()) << "connecting does not open the device";
    std::array<std::uint8_t, 31> status{};
    ASSERT_TRUE(link.ReadStatusReport(status));
    // That first open waited 300 ms on the test clock.
    EXPECT_EQ(clock.SleptMs(), 300);
    EXPECT_EQ(link.DevicePath(), "/dev/hidraw-sim0");
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(clock.SleptMs(), 300) << "a second Open while open must not wait";

    // A failed exchange closes the handle and releases it at the backend, but the link stays
    // connected to its chosen instrument.
    backend.FailNextCalls(1);
    EXPECT_FALSE(link.ReadStatusReport(status));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.Handle(), -1);
    EXPECT_TRUE(link.Connected);
    EXPECT_EQ(backend.OpenHandles(), 0);

    // The next exchange reopens by itself and waits again: 300 + 300 = 600 ms, two opens in all.
    ASSERT_TRUE(link.ReadStatusReport(status));
    EXPECT_EQ(clock.SleptMs(), 600);
    EXPECT_EQ(backend.OpenCount(), 2);
}

TEST_F(DeviceLinkTest, ParamsAndStatusSurviveTheWireForEveryModel)
{
    for (const std::string& product : AllProducts()) {
        SCOPED_TRACE(product);
        // A fresh backend each pass keeps one attached instrument at index 0.
        SimulatedHidBackend sims(clock);
        sims.SetLatencyMs(0);
        SimulatedInstrument& sim = sims.Add(product);
        sim.Record.StartTime = 1690000000;
        sim.Record.TestRec = 321;
        sim.Record.FlowParamA = sim.Model() == DeviceLQ4720 ? 250 : 0;
        DeviceLink l(sims, clock);
        l.Scan();
        l.Choose(l.DeviceList.at(0));
        const int model = IdentifyModel(product);

        TestParam setting{}, record{};
        ASSERT_TRUE(l.ReadParams(ParamBlock::Setting, false, model, setting));
        ASSERT_TRUE(l.ReadParams(ParamBlock::Record, false, model, record));
        // The whole struct is compared byte for byte, so every field must survive encoding and
        // decoding for this model.
        EXPECT_EQ(std::memcmp(&setting, &sim.Setting, sizeof setting), 0);
        EXPECT_EQ(std::memcmp(&record, &sim.Record, sizeof record), 0);

        TestParam edited = setting;
        edited.TotalRec = 777;
        edited.AlarmHigh = 612;
        // Advancing the clock makes the stamp below differ from any earlier one. WriteParams
        // stamps SettingTime into the caller's block as it writes.
        clock.Advance(5000);
        ASSERT_TRUE(l.WriteParams(edited, model));
        EXPECT_EQ(+edited.SettingTime, static_cast<std::uint32_t>(clock.UtcSeconds()));
        EXPECT_EQ(std::memcmp(&edited, &sim.Setting, sizeof edited), 0);

        std::array<std::uint8_t, 31> bytes{};
        ASSERT_TRUE(l.ReadStatusReport(bytes));
        DeviceStatus s{};
        // The raw report bytes are decoded per model by StatusFromDevice before their fields are
        // checked.
        std::memcpy(&s, bytes.data(), sizeof s);
        StatusFromDevice(&s, model);
        EXPECT_EQ(+s.Clock, sim.InstrumentClock());
        EXPECT_EQ(+s.RecCount, 321);
        EXPECT_EQ(+s.AlarmHigh, 612);
        EXPECT_EQ(s.ParamFlags, 3);
    }
}

TEST_F(DeviceLinkTest, WrongChunkNumbersAreRetriedFourTimesThenFail)
{
    ConnectTo({"LQ310"});
    TestParam block{};
    // Three wrong replies are absorbed and the fourth try gets the right chunk; with four wrong
    // replies every try is used and the read fails.
    Sim().WrongChunkReplies = 3;
    EXPECT_TRUE(link.ReadParams(ParamBlock::Setting, false, DeviceLQ310, block));
    EXPECT_EQ(+block.TotalRec, +Sim().Setting.TotalRec);

    Sim().WrongChunkReplies = 4;
    EXPECT_FALSE(link.ReadParams(ParamBlock::Setting, false, DeviceLQ310, block));
    // As with any failed exchange, the handle closes but the link stays connected.
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(link.Connected);
}

TEST_F(DeviceLinkTest, BlankPagesAreRetriedFourTimesThenFail)
{
    ConnectTo({"LQ310"});
    std::uint8_t page[60]{};
    Sim().BlankPageReplies = 3;
    EXPECT_TRUE(link.ReadPage(0, DeviceLQ310, page));
    // A blank reply is read again without sending the page request again.
    EXPECT_EQ(Sim().PageRequests, 1) << "the page request is not repeated";
    EXPECT_EQ(std::memcmp(page, Sim().Samples.data(), 60), 0);

    Sim().BlankPageReplies = 4;
    EXPECT_FALSE(link.ReadPage(0, DeviceLQ310, page));
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(DeviceLinkTest, PageStartingWithFFIsDataAndModel5CopiesWholeSamplesOnly)
{
    ConnectTo({"LQ4720"});
    // A first byte of 0xFF must not be taken for a blank page.
    Sim().Samples[0] = 0xFF;
    std::uint8_t page[60];
    // The 0xAB fill shows which bytes the read left untouched.
    std::memset(page, 0xAB, sizeof page);
    ASSERT_TRUE(link.ReadPage(0, DeviceLQ4720, page));
    EXPECT_EQ(page[0], 0xFF);
    EXPECT_EQ(std::memcmp(page, Sim().Samples.data(), 54), 0);
    EXPECT_EQ(page[54], 0xAB) << "six 9-byte samples: 54 bytes, nothing more";
}

TEST_F(DeviceLinkTest, SetTimeCarriesTheZoneBiasOnlyForModels6And7)
{
    struct Case
    {
        const char* product;
        int model;
        std::uint8_t byte5, byte6;
    };
    for (const Case& c :
         {Case{"LQ310", DeviceLQ310, 0, 0}, Case{"LQ6000", DeviceLQ6000, 0xFE, 0x20},
          Case{"LQ535", DeviceLQ535, 0xFE, 0x20}}) {
        SCOPED_TRACE(c.product);
        SimulatedHidBackend sims(clock);
        sims.SetLatencyMs(0);
        SimulatedInstrument& sim = sims.Add(c.product);
        DeviceLink l(sims, clock);
        l.Scan();
        l.Choose(l.DeviceList.at(0));
        ASSERT_TRUE(l.SendTime(c.model, -480));
        const auto now = static_cast<std::uint32_t>(clock.UtcSeconds());
        ASSERT_EQ(sim.LastTimeReport.size(), 8u);
        // Bytes 1 to 4 carry the current UTC seconds, highest byte first.
        EXPECT_EQ(sim.LastTimeReport[1], now >> 24);
        EXPECT_EQ(sim.LastTimeReport[4], now & 0xFF);
        // The zone-bias bytes are compared as the cases give them.
        EXPECT_EQ(sim.LastTimeReport[5], c.byte5);
        EXPECT_EQ(sim.LastTimeReport[6], c.byte6);
    }
}

TEST_F(DeviceLinkTest, ExchangesWithoutAnInstrumentFailCleanly)
{
    std::array<std::uint8_t, 31> status{};
    // With no instrument chosen, the read fails before anything is opened.
    EXPECT_FALSE(link.ReadStatusReport(status)) << "no instrument selected";
    ConnectTo({"LQ310"});
    backend.Unplug(0);
    EXPECT_FALSE(link.ReadStatusReport(status));
    EXPECT_FALSE(link.SendTime(DeviceLQ310, 0));
    // After the unplug, both failed attempts leave no handle open at the backend.
    EXPECT_EQ(backend.OpenHandles(), 0);
}

} // namespace
