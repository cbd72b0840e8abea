/*
 * Drives DeviceController's commands against one simulated LQ310 through DeviceFixture. Each test
 * checks the CommandResult, what the command leaves in the shared DeviceState, and the lists,
 * messages and redraws the fake UI records. The instrument is set through Sim(), failures are
 * injected through the backend, and time moves only when the manual clock is advanced, which is
 * also when a recording instrument takes its samples. The last test holds the UI's answers and
 * shows a command returning Pending, finishing through its callback while the poll and lamp timers
 * go on.
 */
#include "model/DeviceModel.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "tests/device/DeviceFixture.h"

#include <cstring>
#include <optional>
#include <utility>
#include <variant>

namespace {

class CommandsTest : public DeviceFixture
{
protected:
    // Every test here starts connected to a single LQ310.
    void SetUp() override { ConnectTo({"LQ310"}); }
};

TEST_F(CommandsTest, ReadParametersFollowsTheParamFlags)
{
    struct Case
    {
        std::uint8_t flags;
        int settingFills, recordFills;
        bool settingEmpty, recordEmpty;
        CommandResult result;
    };
    // ParamFlags bit 1 gives the setting block and bit 2 the record block. Each list is still
    // filled once when its block is missing, but with empty text. With no bit set, nothing is
    // filled, the command is refused and DeviceNoParameters is shown.
    const Case cases[]{
        {3, 1, 1, false, false, CommandResult::Done},
        {1, 1, 1, false, true, CommandResult::Done},
        {2, 1, 1, true, false, CommandResult::Done},
        {0, 0, 0, true, true, CommandResult::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.flags});
        // Clears the fake UI's counts and lists between cases.
        ui.Reset();
        Sim().ParamFlags = c.flags;
        EXPECT_EQ(controller.OnReadParameters(), c.result);
        EXPECT_EQ(ui.fills[0], c.settingFills);
        EXPECT_EQ(ui.fills[1], c.recordFills);
        EXPECT_EQ(ui.lists[0].TotalRecText.empty(), c.settingEmpty);
        EXPECT_EQ(ui.lists[1].TotalRecText.empty(), c.recordEmpty);
        EXPECT_EQ(ui.SawMessage(Text(TextId::DeviceNoParameters)), c.flags == 0);
        EXPECT_TRUE(state.StatusValid);
    }
}

TEST_F(CommandsTest, AFailedSettingReadSkipsTheRecordReadAndKeepsTheBlocks)
{
    ASSERT_EQ(controller.OnReadParameters(), CommandResult::Done);
    const TestParam before = state.TestCtrl.RecordParam;
    ui.Reset();
    Sim().Record.TestRec = 9;
    // Four wrong chunk replies make the setting read fail. Neither list is filled, the stored
    // record block keeps its old TestRec though the instrument now holds 9, and the link is
    // closed.
    Sim().WrongChunkReplies = 4;
    EXPECT_EQ(controller.OnReadParameters(), CommandResult::Failed);
    EXPECT_EQ(ui.fills[0], 0);
    EXPECT_EQ(ui.fills[1], 0);
    EXPECT_EQ(+state.TestCtrl.RecordParam.TestRec, +before.TestRec);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceCliParamsFailed)));
    EXPECT_TRUE(ui.LastMessageEndsWith(Text(TextId::DeviceCauseNoAnswer)));
    EXPECT_FALSE(link.IsOpen());

    Sim().ParamFlags = 3;
    // One injected backend failure makes the status read fail, which clears StatusValid.
    backend.FailNextCalls(1);
    EXPECT_EQ(controller.OnReadParameters(), CommandResult::Failed);
    EXPECT_FALSE(state.StatusValid) << "a failed status clears StatusValid";
}

TEST_F(CommandsTest, SetParametersWritesTheDialogsBlock)
{
    TestParam edited = Sim().Setting;
    edited.TotalRec = 1234;
    edited.StartMode = 1;
    ui.editedBlock = edited;
    // The clock moves 60 s first, so SettingTime must be the time of this write.
    clock.Advance(60000);
    state.PollingAllowed = false;
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Done);
    EXPECT_TRUE(state.PollingAllowed);
    const TestParam& written = state.TestCtrl.SettingParam;
    EXPECT_EQ(+written.TotalRec, 1234);
    EXPECT_EQ(+written.SettingTime, static_cast<std::uint32_t>(clock.UtcSeconds()));
    // memcmp compares the two whole blocks byte by byte.
    EXPECT_EQ(std::memcmp(&state.TestCtrl.RecordParam, &written, sizeof written), 0)
        << "StartMode 1 copies the written block, SettingTime included";
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceMeterRecording)));
    EXPECT_TRUE(Sim().Recording);

    edited.StartMode = 0;
    ui.Reset();
    ui.editedBlock = edited;
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Done);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DevicePressMeterButton)));
    // With StartMode 0 the instrument waits for its button, and the record list is not refilled.
    EXPECT_EQ(ui.fills[1], 0);

    ui.Reset();
    state.PollingAllowed = false;
    // A cancelled dialog still turns polling back on.
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Cancelled);
    EXPECT_TRUE(state.PollingAllowed);

    ui.editedBlock = edited;
    edited.TotalRec = 55;
    ui.editedBlock = edited;
    backend.FailNextCalls(1);
    // One backend failure makes the write fail, and SettingParam keeps its earlier TotalRec.
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Failed);
    EXPECT_NE(+state.TestCtrl.SettingParam.TotalRec, 55) << "a failed write keeps the block";
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceCliStatusFailed)));
}

TEST_F(CommandsTest, SetTimeRefusesWhileRecordingAndReportsFailures)
{
    Sim().Recording = true;
    EXPECT_EQ(controller.OnSetTime(), CommandResult::Refused);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceSamplingNoSetTime)));
    // The refusal comes before any clock report reaches the instrument.
    EXPECT_EQ(Sim().TimeReports, 0);

    Sim().Recording = false;
    clock.Advance(3000);
    EXPECT_EQ(controller.OnSetTime(), CommandResult::Done);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceSetTimeOk)));
    EXPECT_EQ(Sim().InstrumentClock(), static_cast<std::uint32_t>(clock.UtcSeconds()));

    // Status read fine, then the clock report is lost: the warning, the
    // handle closed, and StatusValid untouched by this command.
    state.StatusValid = true;
    ui.Clear();
    // Runs on each input report. At the status report it arms one failure after one passing call,
    // so the status read succeeds and the clock report that follows fails.
    Sim().OnInputReport = [&](std::uint8_t id, std::span<std::uint8_t>) {
        if (id == ReportStatus) {
            backend.FailNextCalls(1, 1); // IsOpened passes, the report fails
        }
    };
    EXPECT_EQ(controller.OnSetTime(), CommandResult::Failed);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceSetTimeFailed)));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(state.StatusValid);
    Sim().OnInputReport = nullptr;
    // From here on, instrument 0 is unplugged, so the next SetTime fails at its status read with
    // the unplugged cause.
    backend.Unplug(0);

    ui.Clear();
    EXPECT_EQ(controller.OnSetTime(), CommandResult::Failed) << "status fails while unplugged";
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceCliStatusFailed)));
    EXPECT_TRUE(ui.LastMessageEndsWith(Text(TextId::DeviceCauseUnplugged)));
    EXPECT_TRUE(state.StatusValid);
}

TEST_F(CommandsTest, StopRecordingAsksThenStops)
{
    // Starts a run and lets 100 s pass. The user then declines the confirmation, so no stop report
    // is sent.
    Sim().PressButton();
    clock.Advance(100000);
    ui.answerOk = false;
    state.PollingAllowed = false;
    EXPECT_EQ(controller.OnStopRecording(), CommandResult::Cancelled);
    EXPECT_EQ(Sim().StopReports, 0);
    EXPECT_TRUE(state.PollingAllowed);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceConfirmStop)));

    ui.answerOk = true;
    const int recordBefore = state.TestCtrl.RecordParam.TestRec;
    const int fillsBefore = ui.fills[1];
    EXPECT_EQ(controller.OnStopRecording(), CommandResult::Done);
    EXPECT_EQ(Sim().StopReports, 1);
    EXPECT_FALSE(Sim().Recording);
    EXPECT_EQ(+Sim().Record.TestRec, 11) << "100 s at 10 s per sample, the first at once";
    // The block read with the stop is thrown away: the record list and the
    // record block keep what they showed before.
    EXPECT_EQ(+state.TestCtrl.RecordParam.TestRec, recordBefore);
    EXPECT_EQ(ui.fills[1], fillsBefore);

    ui.Clear();
    // The run is already stopped, so a second stop is refused.
    EXPECT_EQ(controller.OnStopRecording(), CommandResult::Refused);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceNotRecording)));

    backend.FailNextCalls(1);
    state.PollingAllowed = false;
    ui.Clear();
    EXPECT_EQ(controller.OnStopRecording(), CommandResult::Failed);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceCliStatusFailed))) << "a failed stop says so";
    // The cause is the DeviceCauseSystem text with the backend's error string put in.
    EXPECT_TRUE(ui.LastMessageEndsWith(
        FormatPrintf(Text(TextId::DeviceCauseSystem).data(), "injected failure")));
    EXPECT_FALSE(state.StatusValid);
    EXPECT_TRUE(state.PollingAllowed);
}

// A recording instrument counts its samples as it takes them: the status,
// the record block and a download in the middle of the run all see them.
TEST_F(CommandsTest, ARecordingInstrumentCountsItsSamplesAtItsInterval)
{
    Sim().Setting.Interval = 10; // seconds
    Sim().Setting.TotalRec = 30;
    Sim().PressButton();
    // Reads the parameters, checks that the record list shows the status count and returns that
    // count.
    const auto records = [&] {
        EXPECT_EQ(controller.OnReadParameters(), CommandResult::Done);
        EXPECT_EQ(ui.lists[1].TestRecText, std::to_string(state.TestCtrl.Status.RecCount));
        return static_cast<int>(state.TestCtrl.Status.RecCount);
    };
    EXPECT_EQ(records(), 1) << "the first sample at once";
    // At 9 s there is still one sample, and at 10 s the second arrives. After 95 s more (105 s in
    // all), at least 1 + 10 samples are expected.
    clock.Advance(9000);
    EXPECT_EQ(records(), 1);
    clock.Advance(1000);
    EXPECT_EQ(records(), 2);
    clock.Advance(95000);
    const int midRun = records();
    EXPECT_GE(midRun, 11);
    EXPECT_TRUE(Sim().Recording);
    // Samples holds three values per sample taken.
    EXPECT_EQ(Sim().Samples.size(), static_cast<std::size_t>(midRun) * 3);

    // Full: the run ends by itself with TotalRec samples.
    clock.Advance(3600 * 1000);
    EXPECT_EQ(records(), 30);
    EXPECT_FALSE(Sim().Recording);
    EXPECT_EQ(state.TestCtrl.Status.Recording, 0);
}

TEST_F(CommandsTest, ReadStatusStoresTheConvertedStatusAndRedraws)
{
    // One refresh reads the status, marks it fresh, copies the clock and record count, and redraws
    // once.
    EXPECT_EQ(controller.OnRefresh(), CommandResult::Done);
    EXPECT_EQ(state.TestCtrl.StatusFresh, 1);
    EXPECT_EQ(+state.TestCtrl.Status.Clock, Sim().InstrumentClock());
    EXPECT_EQ(+state.TestCtrl.Status.RecCount, +Sim().Record.TestRec);
    EXPECT_EQ(ui.Count("RefreshDisp"), 1);
}

// Set Parameters' OK while the instrument does not answer: the user is told,
// and a retry reopens the dialog with what they typed, not the old block.
TEST_F(CommandsTest, SetParametersOnASilentInstrumentKeepsTheValuesForARetry)
{
    ASSERT_EQ(controller.OnRefresh(), CommandResult::Done);
    TestParam typed = Sim().Setting;
    typed.TotalRec = 777;
    ui.editedBlock = typed;
    // Any new-run warning is answered with StartAnyway, so the dialog is reached.
    ui.newRunAnswer = NewRunChoice::StartAnyway;
    // Pulled out while the user fills in the dialog.
    ui.onEdit = [this] { backend.Unplug(0); };

    // The retry question is declined, so the command fails after showing the dialog once.
    ui.answerOk = false;
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Failed);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceSetParamsRetry)));
    EXPECT_EQ(ui.editInputs.size(), 1u);

    // This time the instrument comes back while the question is open.
    backend.Replug(0);
    ui.answerOk = true;
    ui.editInputs.clear();
    bool unplugged = false;
    // std::exchange makes only the first edit unplug the instrument. The message hook plugs it
    // back when the retry question appears, so the second dialog opens with the typed values and
    // the write succeeds.
    ui.onEdit = [this, &unplugged] {
        if (!std::exchange(unplugged, true)) {
            backend.Unplug(0);
        }
    };
    ui.onMessage = [this](std::string_view text) {
        if (text == Text(TextId::DeviceSetParamsRetry)) {
            backend.Replug(0);
        }
    };
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Done);
    ASSERT_EQ(ui.editInputs.size(), 2u);
    EXPECT_EQ(+ui.editInputs[1].TotalRec, 777) << "the retry shows the typed values";
    EXPECT_EQ(+Sim().Setting.TotalRec, 777);
}

} // namespace

namespace {

// A question to the user never holds up the device logic: while the erase
// warning or the Set Parameters dialog is open, the frame's timer 1 keeps
// polling at the user's interval, and the command goes on with the answer.
TEST_F(CommandsTest, PollsGoOnWhileTheEraseWarningAndTheDialogAreOpen)
{
    // ReadParamInterval 1 asks for one poll a second, and the clock is moved far ahead first.
    clock.Advance(1000000);
    state.ReadParamInterval = 1;
    const auto polls = [this] { return ui.Count("RefreshDisp"); };
    // Timer 1 (and the lamp's timer 2) for five seconds, as the frame runs them.
    const auto runTimers = [&] {
        const int before = polls();
        // Ten half-second steps, each running both timers as the frame would.
        for (int t = 0; t < 5000; t += 500) {
            clock.Advance(500);
            controller.OnTimer(TimerPoll);
            controller.OnTimer(TimerLamp);
        }
        return polls() - before;
    };
    // An unsaved recorded run of 500 samples makes the command ask the NewRun question before the
    // dialog.
    Sim().SetRecordedRun(500); // nobody saved it: the erase warning comes first
    // Held answers keep each question in ui.held until AnswerHeld answers it, so the command
    // returns Pending.
    ui.holdAnswers = true;
    std::optional<CommandResult> ended;
    EXPECT_EQ(controller.OnSetParameters([&](CommandResult r) { ended = r; }),
              CommandResult::Pending);
    ASSERT_EQ(ui.held.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<DeviceAsk::NewRun>(ui.held[0].first));
    EXPECT_EQ(runTimers(), 5) << "one poll a second while the warning is open";
    EXPECT_EQ(ui.lastLamp, 1) << "and the lamp blinks on";

    ui.newRunAnswer = NewRunChoice::StartAnyway;
    ui.AnswerHeld();
    ASSERT_EQ(ui.held.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<DeviceAsk::EditParams>(ui.held[0].first));
    EXPECT_EQ(runTimers(), 5) << "and while the dialog is open";
    // The callback has not run while the dialog is still open.
    EXPECT_FALSE(ended);

    TestParam edited = state.TestCtrl.SettingParam;
    edited.StartMode = 0;
    ui.editedBlock = edited;
    ui.AnswerHeld();
    EXPECT_EQ(ended, CommandResult::Done);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DevicePressMeterButton)));
    EXPECT_TRUE(state.PollingAllowed);
}

} // namespace
