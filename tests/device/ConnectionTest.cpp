/*
 * Tests how instruments are found, identified and held. IdentifyModel maps product strings to
 * model numbers, and CommandNumber and DeviceCommandOf map commands to menu numbers and back.
 * DeviceLink and DeviceController scan, offer a choice, open, lock, disconnect and react to
 * device-change notices. Most tests use DeviceFixture's simulated backend, fake UI and manual
 * clock. Some build a second backend, link and controller, to play another program or another set
 * of instruments.
 */
#include "device/MakeBackend.h"
#include "device/ModelIdentify.h"
#include "model/DeviceModel.h"
#include "model/Texts.h"
#include "tests/device/DeviceFixture.h"

#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>

namespace {

TEST(ModelIdentifyTest, PrefixesInTableOrder)
{
    // Suffixes such as "-H" keep the model, "LQ310B" is its own model, and lower case, leading
    // characters, short, unknown and empty strings all give 0.
    const std::vector<std::pair<const char*, int>> cases{
        {"LQ310", 1}, {"LQ310-H", 1}, {"LQ311", 2}, {"LQ310B", 3}, {"LQ310B-H", 3},
        {"LQ313", 4}, {"LQ4720", 5},  {"LQ535", 6}, {"LQ6000", 7}, {"LQ999", 0},
        {"lq310", 0}, {"XLQ310", 0},  {"LQ31", 0},  {"", 0}};
    for (const auto& [product, model] : cases) {
        EXPECT_EQ(IdentifyModel(product), model) << product;
    }
}

TEST(DeviceCommandTest, MenuNumbersMapBackOnlyForDeviceCommands)
{
    for (const DeviceCommand command :
         {DeviceCommand::SetParameters, DeviceCommand::DataDownload, DeviceCommand::UpdataControl,
          DeviceCommand::RefreshDisp, DeviceCommand::SetTime, DeviceCommand::RecvTestData,
          DeviceCommand::Refresh, DeviceCommand::Disconnect, DeviceCommand::Connect,
          DeviceCommand::ReadParameters, DeviceCommand::StopRecording}) {
        // Each of the eleven device commands maps to a number and back to itself.
        EXPECT_EQ(DeviceCommandOf(CommandNumber(command)), command) << CommandNumber(command);
    }
    EXPECT_EQ(CommandNumber(DeviceCommand::Connect), 32790);
    // The main window's own commands in between (export, copy trend) and others.
    for (const int number : {0, 32774, 32795, 32796, 32799, 57601}) {
        EXPECT_FALSE(DeviceCommandOf(number).has_value()) << number;
    }
}

TEST(MakeBackendTest, SimulatedInstrumentsAreScannedInTheirOrder)
{
    ManualClock clock;
    // The simulated instruments appear in the scan in the order of the names given.
    const std::unique_ptr<HidBackends> backends =
        MakeBackend(BackendOptions{{"LQ535", "LQ310"}, false}, clock);
    DeviceLink link(backends->Backend(), clock);
    link.Scan();
    ASSERT_EQ(link.DeviceList.size(), 2u);
    EXPECT_EQ(link.DeviceList[0].product, "LQ535");
    EXPECT_EQ(link.DeviceList[1].product, "LQ310");
    EXPECT_EQ(backends->Simulated().InstrumentCount(), 2u);

    // Choosing the second entry opens the second instrument's path, and Close leaves no handle
    // open.
    link.Choose(link.DeviceList[1]);
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(link.DevicePath(), backends->Simulated().Instrument(1).Path());
    link.Close();
    EXPECT_EQ(backends->Simulated().OpenHandles(), 0);
}

using ConnectionTest = DeviceFixture;

TEST_F(ConnectionTest, ScanKeepsOnlyLqProductsWithTheirEnumerationIndex)
{
    // Enumeration indices 0 to 3: the keyboard is not an LQ product, "XLQ310" does not start with
    // LQ, and the last one's product cannot be read. Only LQ4720 at index 2 is kept.
    backend.Add("USB Keyboard");
    backend.Add("XLQ310");
    backend.Add("LQ4720");
    backend.Add("LQ310").ProductReadable = false;
    link.Scan();
    ASSERT_EQ(link.DeviceList.size(), 1u);
    EXPECT_EQ(link.DeviceList[0].index, 2);

    ASSERT_TRUE(controller.Connect());
    EXPECT_EQ(ui.Count("select"), 0) << "one instrument is taken without asking";
    EXPECT_EQ(state.DevType, DeviceLQ4720);
    ASSERT_TRUE(controller.ReadStatus());
    // The status read reaches Sim(2), the instrument at that enumeration index.
    EXPECT_EQ(link.DevicePath(), Sim(2).Path());
}

// Two of one model are told apart by their USB serial number and path.
TEST_F(ConnectionTest, TwoOfOneModelAreOfferedWithSerialNumberAndPath)
{
    // The fake UI picks entry 1. An offered name is the product, the USB serial number after "S/N"
    // and the path, separated by three spaces.
    ConnectTo({"LQ310", "LQ310"}, 1);
    ASSERT_EQ(ui.offeredNames.size(), 2u);
    EXPECT_NE(ui.offeredNames[0], ui.offeredNames[1]);
    EXPECT_EQ(ui.offeredNames[1], "LQ310   S/N SIM1002   /dev/hidraw-sim1");
    EXPECT_EQ(link.DeviceList[1].serial, "SIM1002");
    ASSERT_TRUE(controller.ReadStatus());
    EXPECT_EQ(link.DevicePath(), Sim(1).Path());
}

TEST_F(ConnectionTest, SeveralInstrumentsAreOfferedInOrderAndTheChoiceIsOpened)
{
    ConnectTo({"LQ310", "LQ535", "LQ6000"}, 1);
    EXPECT_EQ(ui.offeredNames,
              (std::vector<std::string>{"LQ310   S/N SIM1001   /dev/hidraw-sim0",
                                        "LQ535   S/N SIM1002   /dev/hidraw-sim1",
                                        "LQ6000   S/N SIM1003   /dev/hidraw-sim2"}));
    EXPECT_EQ(link.SelectedIndex, 1);
    EXPECT_EQ(link.ProductName, "LQ535");
    EXPECT_EQ(state.DevType, DeviceLQ535);
}

TEST_F(ConnectionTest, EveryModelAndTheUnknownOneConnectAndReadTheirParameters)
{
    // Each product, the unknown one included, is picked in turn by its index.
    for (const std::string& product : AllProducts()) {
        backend.Add(product);
    }
    for (std::size_t i = 0; i < AllProducts().size(); ++i) {
        SCOPED_TRACE(AllProducts()[i]);
        ui.selection = static_cast<int>(i);
        ui.Clear();
        EXPECT_EQ(controller.OnConnect(), CommandResult::Done);
        EXPECT_EQ(state.DevType, IdentifyModel(AllProducts()[i]));
        EXPECT_TRUE(state.StatusValid);
        EXPECT_EQ(+state.TestCtrl.SettingParam.TotalRec, +Sim(i).Setting.TotalRec);
        EXPECT_EQ(+state.TestCtrl.RecordParam.TestRec, +Sim(i).Record.TestRec);
        EXPECT_FALSE(ui.lists[0].TotalRecText.empty());
        EXPECT_EQ(ui.messages.back().second, Text(TextId::DeviceConnected));
        EXPECT_EQ(ui.Count("UpdataControl"), 1);
    }
}

TEST_F(ConnectionTest, NoInstrumentOrACancelledChoiceLeavesNoDevice)
{
    // With no instrument the connect fails, but the controls are still updated once.
    EXPECT_EQ(controller.OnConnect(), CommandResult::Failed);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceNotFound)));
    EXPECT_EQ(ui.Count("UpdataControl"), 1);

    backend.Add("LQ310");
    backend.Add("LQ311");
    // A model is set first to show that a cancelled choice resets it to DeviceNone, with one
    // warning and no handle opened.
    state.DevType = DeviceLQ311;
    ui.Clear();
    ui.selection.reset();
    EXPECT_EQ(controller.OnConnect(), CommandResult::Failed);
    EXPECT_FALSE(link.Connected);
    EXPECT_EQ(link.SelectedIndex, -1);
    EXPECT_EQ(state.DevType, DeviceNone);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].first, MessageKind::Warning);
    EXPECT_EQ(backend.OpenCount(), 0);
}

TEST_F(ConnectionTest, ConnectSwitchesBackToTheLiveView)
{
    backend.Add("LQ310");
    ui.liveShown = false;
    controller.OnConnect();
    EXPECT_EQ(ui.Count("show-live"), 1);
}

// A second program finds the instrument held by the first: it says so, with
// that cause, and never claims to be connected.
TEST_F(ConnectionTest, AnInstrumentInUseIsSaidSoAndNeverCalledConnected)
{
    // Both backends share one lock file base in the temp folder, so the second sees the first's
    // lock on instrument 0.
    const std::string locks =
        (std::filesystem::temp_directory_path() / ("quorvel-in-use-" + std::to_string(::getpid())))
            .string();
    backend.SetLockFileBase(locks);
    backend.Add("LQ310");
    SimulatedHidBackend secondBackend(clock);
    secondBackend.SetLatencyMs(0);
    secondBackend.SetLockFileBase(locks);
    secondBackend.Add("LQ310");
    DeviceLink secondLink(secondBackend, clock);
    DeviceState secondState;
    FakeUi secondUi{clock};
    DeviceController second(secondLink, secondState, clock, secondUi, secondUi.steps);

    ASSERT_EQ(controller.OnConnect(), CommandResult::Done);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceConnected)));
    EXPECT_EQ(second.OnConnect(), CommandResult::Failed);
    EXPECT_FALSE(secondUi.SawMessage(Text(TextId::DeviceConnected)));
    EXPECT_TRUE(secondUi.LastMessageEndsWith(Text(TextId::DeviceInUse)));
    EXPECT_EQ(second.OnRefresh(), CommandResult::Failed);
    EXPECT_TRUE(secondUi.LastMessageEndsWith(Text(TextId::DeviceInUse)))
        << "every command says why, not a bare communication failure";

    // Once the first link closes, the second can use the instrument. The lock file for index 0 is
    // then removed.
    link.Close();
    EXPECT_EQ(second.OnRefresh(), CommandResult::Done) << "free again once the first lets go";
    std::filesystem::remove(locks + ".lock0");
}

TEST_F(ConnectionTest, DisconnectKeepsTheModelAndEnablingFollowsTheState)
{
    // Commands that need a connection and are disabled without one.
    const std::vector<DeviceCommand> whileConnected{
        DeviceCommand::Disconnect, DeviceCommand::ReadParameters, DeviceCommand::SetTime,
        DeviceCommand::DataDownload, DeviceCommand::Refresh};
    EXPECT_TRUE(controller.IsCommandEnabled(DeviceCommand::Connect));
    for (DeviceCommand id : whileConnected) {
        EXPECT_FALSE(controller.IsCommandEnabled(id)) << CommandNumber(id);
    }
    ConnectTo({"LQ313"});
    EXPECT_FALSE(controller.IsCommandEnabled(DeviceCommand::Connect));
    for (DeviceCommand id : whileConnected) {
        EXPECT_TRUE(controller.IsCommandEnabled(id)) << CommandNumber(id);
    }
    // SetParameters also needs a status read.
    EXPECT_FALSE(controller.IsCommandEnabled(DeviceCommand::SetParameters)) << "no status yet";
    controller.OnRefresh();
    EXPECT_TRUE(controller.IsCommandEnabled(DeviceCommand::SetParameters));

    controller.OnDisconnect();
    EXPECT_FALSE(link.Connected);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(state.StatusValid);
    EXPECT_EQ(link.SelectedIndex, -1);
    // Disconnect clears the link and the status but keeps the model.
    EXPECT_EQ(state.DevType, DeviceLQ313);
    EXPECT_EQ(backend.OpenHandles(), 0);
    EXPECT_EQ(controller.OnRefresh(), CommandResult::NotConnected);
}

// With two instruments attached, pulling the chosen one out lets the other
// take its place in the enumeration. No exchange may reach that other one:
// commands fail (dark lamp) until the chosen one returns, and then work
// resumes with it, without a new choice.
TEST_F(ConnectionTest, OnlyTheChosenInstrumentIsEverReopened)
{
    // Runs once with two different models and once with two of one model, since same-model
    // instruments look alike in a scan.
    for (const bool sameModel : {false, true}) {
        SCOPED_TRACE(sameModel ? "two of one model" : "two models");
        SimulatedHidBackend sims(clock);
        sims.SetLatencyMs(0);
        sims.Add("LQ310");
        SimulatedInstrument& other = sims.Add(sameModel ? "LQ310" : "LQ535");
        other.SetRecordedRun(500);
        other.Recording = true;
        int reachedOther = 0;
        // Counts any report of either kind that reaches the other instrument.
        other.OnOutputReport = [&](std::uint8_t, std::span<const std::uint8_t>) { ++reachedOther; };
        other.OnInputReport = [&](std::uint8_t, std::span<std::uint8_t>) { ++reachedOther; };
        DeviceLink twoLink(sims, clock);
        DeviceState twoState;
        FakeUi twoUi{clock};
        twoUi.selection = 0;
        DeviceController two(twoLink, twoState, clock, twoUi, twoUi.steps);
        ASSERT_EQ(two.OnConnect(), CommandResult::Done);
        ASSERT_TRUE(two.ReadStatus());

        sims.Unplug(0);
        // The chosen instrument is removed and the other arrives. The controller must not take the
        // other one in its place.
        two.OnDeviceChange(DeviceChangeKind::Removal, sims.Instrument(0).Path());
        two.OnDeviceChange(DeviceChangeKind::Arrival, other.Path());
        EXPECT_FALSE(two.ReadStatus());
        EXPECT_EQ(two.OnReadParameters(), CommandResult::Failed);
        twoUi.answerOk = true;
        // Any result but Done is accepted here, as long as no stop reaches the other instrument.
        EXPECT_NE(two.OnStopRecording(), CommandResult::Done);
        EXPECT_EQ(reachedOther, 0);
        EXPECT_TRUE(other.Recording);
        EXPECT_EQ(other.StopReports, 0);
        EXPECT_EQ(twoState.DevType, DeviceLQ310);

        sims.Replug(0);
        twoUi.Clear();
        // The chosen path arriving again reconnects without a new selection.
        two.OnDeviceChange(DeviceChangeKind::Arrival, sims.Instrument(0).Path());
        EXPECT_TRUE(twoUi.SawMessage(Text(TextId::DeviceConnected)));
        EXPECT_EQ(twoUi.Count("select"), 0) << "the same instrument needs no new choice";
        EXPECT_TRUE(two.ReadStatus());
        EXPECT_EQ(twoLink.DevicePath(), sims.Instrument(0).Path());
        EXPECT_EQ(reachedOther, 0);
    }
}

} // namespace
