/*
 * Drives DeviceController's download end to end: OnDataDownload confirms and starts timer 3, and
 * OnTimer(TimerDownload) kills that timer and posts the worker message. OnRecvTestData then stops
 * the run, reads the record block, fetches the pages behind a wait window, asks for a path, saves
 * and hands the record to the browser. Each test gets its own temporary folder as the data folder
 * and default save path, removed in TearDown. Other tests cover failure causes, Cancel, proposed
 * file names, the check against erasing an unsaved run, time-outs and the timers that run between
 * pages.
 */
#include "device/ModelIdentify.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/device/DeviceFixture.h"

#include <cstring>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DownloadTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        // The process id and test name keep concurrent runs and separate tests from sharing files.
        m_dir = fs::temp_directory_path() /
                ("quorvel-download-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        state.DataFolder = m_dir;
        ui.savePath = m_dir / "run.LQRec";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Confirmation, timer 3 and the worker, as the frame runs them.
    CommandResult Download()
    {
        const CommandResult confirmed = controller.OnDataDownload();
        if (confirmed != CommandResult::Done) {
            return confirmed;
        }
        controller.OnTimer(TimerDownload);
        return controller.OnRecvTestData();
    }

    fs::path m_dir;
};

TEST_F(DownloadTest, EveryModelDownloadsSavesAndHandsOverItsRun)
{
    for (const std::string& product : AllProducts()) {
        backend.Add(product);
    }
    // Each pass reconnects, choosing instrument i through the selection answer.
    for (std::size_t i = 0; i < AllProducts().size(); ++i) {
        SCOPED_TRACE(AllProducts()[i]);
        ui.Reset();
        ui.selection = static_cast<int>(i);
        ui.savePath = m_dir / (AllProducts()[i] + ".LQRec");
        ASSERT_TRUE(controller.Connect());
        const int model = state.DevType;
        SimulatedInstrument& sim = Sim(i);

        ASSERT_EQ(controller.OnDataDownload(), CommandResult::Done);
        EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceConfirmDownload)));
        EXPECT_TRUE(state.DownloadPending);
        EXPECT_EQ(ui.Count("timer-start:3:50"), 1);
        controller.OnTimer(TimerDownload);
        EXPECT_EQ(ui.Count("timer-kill:3"), 1);
        EXPECT_EQ(ui.Count("post-RecvTestData"), 1);
        EXPECT_FALSE(state.PollingAllowed);

        const std::int64_t sleptBefore = clock.SleptMs();
        const auto utcBefore = static_cast<std::uint32_t>(clock.UtcSeconds());
        ASSERT_EQ(controller.OnRecvTestData(), CommandResult::Done);
        const int n = sim.Record.TestRec;
        // Whole samples per 60-byte page, then pages rounded up. With 20 samples per page, 45
        // samples give (45 + 19) / 20 = 3 pages.
        const int per = 60 / static_cast<int>(BytesPerSample(model));
        const int pages = (n + per - 1) / per;
        // The pause per page is 1000 / pages in integer ms, so 3 pages sleep 3 × 333 = 999 ms.
        EXPECT_EQ(clock.SleptMs() - sleptBefore, pages * (1000 / pages));
        EXPECT_EQ(sim.StopReports, 1);
        EXPECT_EQ(sim.PageRequests, pages);
        EXPECT_FALSE(state.DownloadPending);
        EXPECT_TRUE(state.PollingAllowed);
        EXPECT_EQ(ui.Count("wait-prepare:" + std::string(Text(TextId::DeviceDownloading)) + ":2"),
                  1);
        EXPECT_EQ(ui.Count("wait-begin:" + std::to_string(pages)), 1);
        EXPECT_EQ(ui.stepTexts.back(), FormatPrintf("100%%(%d/%d)", n, n));
        EXPECT_EQ(ui.Count("wait-finish"), 1);

        RawRecord image;
        // A known model's file reads back as that model; any other reads back as DeviceLQ310.
        EXPECT_EQ(ReadRecordFile(image, *ui.savePath), IsKnownModel(model) ? model : DeviceLQ310);
        // An unknown model is named once, since its file reads back as the first model.
        EXPECT_EQ(ui.MessageCount(FormatPrintf(Text(TextId::DeviceUnknownModel).data(),
                                               AllProducts()[i].c_str())),
                  IsKnownModel(model) ? 0 : 1);
        const RecordHeader header = HeaderOf(image);
        EXPECT_EQ(+header.Param.TestRec, n);
        EXPECT_EQ(std::memcmp(&header.Param, &sim.Record, sizeof header.Param), 0);
        // The stamp equals the clock before OnRecvTestData, so it is taken before the page pauses
        // advance the clock.
        EXPECT_EQ(+header.DownloadTime, utcBefore) << "stamped before the pages are fetched";
        ASSERT_EQ(image.size(), kRecordHeaderSize + sim.Samples.size());
        EXPECT_EQ(
            std::memcmp(image.data() + kRecordHeaderSize, sim.Samples.data(), sim.Samples.size()),
            0);

        ASSERT_TRUE(ui.downloaded);
        EXPECT_EQ(ui.downloaded->record.SampleCount(), n);
        EXPECT_EQ(ui.downloaded->path, *ui.savePath);
        EXPECT_EQ(ui.loads, 1);
        EXPECT_EQ(ui.Count("show-browser"), 1);
        EXPECT_EQ(ui.Count("saved:" + AllProducts()[i] + ".LQRec"), 1);
        EXPECT_EQ(state.RecordPath, ui.savePath->string());
        // The record list (index 1) is filled once, showing the downloaded count.
        EXPECT_EQ(ui.fills[1], 1);
        EXPECT_EQ(ui.lists[1].TestRecText, std::to_string(n));
    }
}

TEST_F(DownloadTest, PageGeometryAndProgressTexts)
{
    struct Case
    {
        const char* product;
        int samples;
        std::vector<std::string> steps; // empty: only the first and last are checked
        std::string first, last;
    };
    const Case cases[]{
        {"LQ310", 45, {"33%(20/45)", "67%(40/45)", "100%(45/45)"}, "", ""},
        {"LQ311", 40, {"50%(20/40)", "100%(40/40)"}, "", ""},
        {"LQ4720", 13, {"33%(6/13)", "67%(12/13)", "100%(13/13)"}, "", ""},
        {"LQ310", 6000, {}, "1%(20/6000)", "100%(6000/6000)"},
    };
    // Each case gets its own backend, link, state, UI and controller, so counters and step texts
    // start empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + std::to_string(c.samples));
        SimulatedHidBackend sims(clock);
        sims.SetLatencyMs(0);
        SimulatedInstrument& sim = sims.Add(c.product);
        sim.SetRecordedRun(c.samples);
        DeviceLink l(sims, clock);
        DeviceState s;
        s.DataFolder = m_dir;
        FakeUi u{clock};
        u.savePath = m_dir / "geometry.LQRec";
        DeviceController ctl(l, s, clock, u, u.steps);
        ASSERT_TRUE(ctl.Connect());
        ASSERT_EQ(ctl.OnDataDownload(), CommandResult::Done);
        ctl.OnTimer(TimerDownload);
        ASSERT_EQ(ctl.OnRecvTestData(), CommandResult::Done);
        // The percentage follows pages done, not samples: 20 of 45 samples is page 1 of 3, shown
        // as 33%.
        if (!c.steps.empty()) {
            EXPECT_EQ(u.stepTexts, c.steps);
        } else {
            EXPECT_EQ(u.stepTexts.front(), c.first);
            EXPECT_EQ(u.stepTexts.back(), c.last);
        }
        RawRecord image;
        ASSERT_NE(ReadRecordFile(image, *u.savePath), 0);
        ASSERT_EQ(image.size(), kRecordHeaderSize + sim.Samples.size());
        EXPECT_EQ(
            std::memcmp(image.data() + kRecordHeaderSize, sim.Samples.data(), sim.Samples.size()),
            0);
    }
}

TEST_F(DownloadTest, EmptyRunSavesAHeaderOnlyFile)
{
    ConnectTo({"LQ310"});
    Sim().SetRecordedRun(0);
    Sim().Record.TestRec = 0;
    EXPECT_EQ(controller.OnDataDownload(), CommandResult::Refused)
        << "RecCount 0: nothing to fetch";
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceNoDataRecord)));

    // The status announced records but the run read back is empty.
    Sim().OnInputReport = [&](std::uint8_t id, std::span<std::uint8_t> reply) {
        if (id == ReportStatus) {
            reply[1 + 5] = 1; // RecCount, low byte on the wire
        }
    };
    EXPECT_EQ(Download(), CommandResult::Done);
    // The record block read back says zero, so no page is requested, yet the save dialog still
    // runs and the file is the header alone.
    EXPECT_EQ(Sim().PageRequests, 0);
    EXPECT_EQ(ui.Count("save-dialog"), 1);
    EXPECT_EQ(fs::file_size(*ui.savePath), kRecordHeaderSize);
}

TEST_F(DownloadTest, UnplugDuringPageFiveFailsOnceThenReplugReconnects)
{
    ConnectTo({"LQ310"});
    Sim().OnOutputReport = [&](std::uint8_t id, std::span<const std::uint8_t> report) {
        // Byte 2 of a page request holds the page index counted from 0, so 5 is the sixth page.
        if (id == ReportRequestPage && report[2] == 5) {
            backend.Unplug(0);
        }
    };
    EXPECT_EQ(Download(), CommandResult::Failed);
    EXPECT_EQ(ui.MessageCount(Text(TextId::DeviceDownloadError)), 1);
    EXPECT_EQ(ui.Count("save-dialog"), 0);
    EXPECT_FALSE(fs::exists(*ui.savePath));
    // The wait window is closed even on failure.
    EXPECT_EQ(ui.Count("wait-finish"), 1);
    EXPECT_EQ(ui.loads, 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(backend.OpenHandles(), 0);
    EXPECT_TRUE(link.Connected);
    EXPECT_TRUE(state.PollingAllowed);

    // The poll keeps running and failing; the lamp goes dark grey.
    controller.OnTimer(TimerPoll);
    EXPECT_FALSE(state.StatusValid);
    controller.OnTimer(TimerLamp);
    EXPECT_EQ(ui.lastLamp, 7);

    Sim().OnOutputReport = nullptr;
    backend.Replug(0);
    ui.Clear();
    // The arrival notice carries the path in upper case and must still match the instrument.
    std::string upper = Sim().Path();
    for (char& ch : upper) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    controller.OnDeviceChange(DeviceChangeKind::Arrival, upper);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceConnected)));
    EXPECT_TRUE(state.StatusValid);
    EXPECT_EQ(Download(), CommandResult::Done);
}

// As with a real instrument: the records taken so far are offered, the
// download stops the run, and the file holds every sample up to the stop.
TEST_F(DownloadTest, AStillRecordingInstrumentIsStoppedAndDownloaded)
{
    ConnectTo({"LQ313"});
    Sim().Setting.Interval = 10;
    Sim().PressButton();
    clock.Advance(200 * 1000);
    ASSERT_EQ(Download(), CommandResult::Done);
    EXPECT_FALSE(ui.SawMessage(Text(TextId::DeviceNoDataRecord)));
    EXPECT_EQ(Sim().StopReports, 1);
    EXPECT_FALSE(Sim().Recording);
    EXPECT_GE(+Sim().Record.TestRec, 21);
    RawRecord image;
    ASSERT_EQ(ReadRecordFile(image, *ui.savePath), DeviceLQ313);
    // Packed fields are copied (unary +) before gtest binds them to references.
    EXPECT_EQ(+HeaderOf(image).Param.TestRec, +Sim().Record.TestRec);
    EXPECT_EQ(image.size(), kRecordHeaderSize + Sim().Samples.size());
}

// Under "Download Error!" one line says why: which page the instrument was
// pulled out at, a silent instrument, the system's own words, an instrument
// that sent nothing usable.
TEST_F(DownloadTest, AFailedDownloadSaysItsCauseAndPage)
{
    ConnectTo({"LQ310"}); // 500 samples, 25 pages
    struct Case
    {
        const char* name;
        std::function<void()> atPageFive;
        std::string cause;
    };
    // Page 6 of 25 is index 5, the request that triggers each case.
    const std::string atPage6 = " " + FormatPrintf(Text(TextId::DeviceCauseAtPage).data(), 6, 25);
    const Case cases[] = {
        {"unplugged, before any notice", [this] { backend.Unplug(0); },
         FormatPrintf(Text(TextId::DeviceCauseUnpluggedAtPage).data(), 6, 25)},
        {"silent", [this] { backend.SetLatencyMs(kGetReportTimeoutMs + 1); },
         FormatPrintf(Text(TextId::DeviceCauseTimeOut).data(), 1000) + atPage6},
        {"the system's error", [this] { backend.FailNextCalls(1); },
         FormatPrintf(Text(TextId::DeviceCauseSystem).data(), "injected failure") + atPage6},
        {"blank pages", [this] { Sim().BlankPageReplies = 4; },
         std::string(Text(TextId::DeviceCauseNoAnswer)) + atPage6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        ui.savePath = m_dir / "run.LQRec";
        // `c` is captured by reference; the loop variable outlives the Download call that fires
        // the hook.
        Sim().OnOutputReport = [&](std::uint8_t id, std::span<const std::uint8_t> report) {
            if (id == ReportRequestPage && report[2] == 5) {
                c.atPageFive();
            }
        };
        EXPECT_EQ(Download(), CommandResult::Failed);
        ASSERT_EQ(ui.MessageCount(Text(TextId::DeviceDownloadError)), 1);
        // The failure message is the fixed heading, a newline, then the cause alone.
        EXPECT_EQ(ui.messages.back().second,
                  std::string(Text(TextId::DeviceDownloadError)) + "\n" + c.cause);
        Sim().OnOutputReport = nullptr;
        // Each case restores the instrument, its latency and the connection, so the next case
        // starts as the first did.
        backend.Replug(0);
        backend.SetLatencyMs(0);
        ASSERT_TRUE(controller.Connect());
    }
}

// After the system's notice that the instrument was pulled out, the commands
// that need it are disabled until it returns; the others stay.
TEST_F(DownloadTest, UnpluggedCommandsWaitForTheInstrument)
{
    ConnectTo({"LQ310"});
    // Set so that every listed command is enabled before the unplug, whatever the connect's own
    // poll left.
    state.StatusValid = true;
    const DeviceCommand needy[] = {DeviceCommand::Refresh,       DeviceCommand::ReadParameters,
                                   DeviceCommand::SetParameters, DeviceCommand::SetTime,
                                   DeviceCommand::DataDownload,  DeviceCommand::StopRecording};
    for (const DeviceCommand command : needy) {
        EXPECT_TRUE(controller.IsCommandEnabled(command)) << CommandNumber(command);
    }
    backend.Unplug(0);
    ui.Clear();
    controller.OnDeviceChange(DeviceChangeKind::Removal, Sim().Path());
    EXPECT_EQ(ui.Count("UpdataControl"), 1) << "the buttons follow at once";
    for (const DeviceCommand command : needy) {
        EXPECT_FALSE(controller.IsCommandEnabled(command)) << CommandNumber(command);
    }
    EXPECT_TRUE(controller.IsCommandEnabled(DeviceCommand::Disconnect));

    backend.Replug(0);
    controller.OnDeviceChange(DeviceChangeKind::Arrival, Sim().Path());
    for (const DeviceCommand command : needy) {
        EXPECT_TRUE(controller.IsCommandEnabled(command)) << CommandNumber(command);
    }
}

TEST_F(DownloadTest, FourBlankPagesFailTheDownloadThreeDoNot)
{
    ConnectTo({"LQ310B"});
    Sim().BlankPageReplies = 3;
    EXPECT_EQ(Download(), CommandResult::Done);
    Sim().BlankPageReplies = 4;
    ui.Clear();
    EXPECT_EQ(Download(), CommandResult::Failed);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceDownloadError)));
    EXPECT_TRUE(link.Connected);
}

TEST_F(DownloadTest, UnreadableRunParametersSaySoWithoutAWaitWindow)
{
    ConnectTo({"LQ313"});
    ASSERT_EQ(controller.OnDataDownload(), CommandResult::Done);
    controller.OnTimer(TimerDownload);
    ui.Clear();
    Sim().WrongChunkReplies = 4;
    // The stop is sent first, then the failed parameter read ends the worker.
    EXPECT_EQ(controller.OnRecvTestData(), CommandResult::Failed);
    EXPECT_EQ(Sim().StopReports, 1) << "the stop went out before the read failed";
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceCliParamsFailed)));
    // The only event is that message: no wait window was opened.
    EXPECT_EQ(ui.events.size(), 1u) << "the message, and no wait window";
    EXPECT_TRUE(state.PollingAllowed);
}

TEST_F(DownloadTest, ConfirmationPathsSendNothing)
{
    ConnectTo({"LQ310"});
    // A refused confirmation starts no timer and leaves nothing pending.
    ui.answerOk = false;
    EXPECT_EQ(controller.OnDataDownload(), CommandResult::Cancelled);
    EXPECT_FALSE(state.DownloadPending);
    EXPECT_EQ(ui.Count("timer-start:3:50"), 0);

    // Only the setting flag is set, so the instrument reports no record and the command is
    // refused.
    Sim().ParamFlags = kParamFlagSetting;
    EXPECT_EQ(controller.OnDataDownload(), CommandResult::Refused);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceNoDataRecord)));

    backend.FailNextCalls(1);
    // A failed status read fails the command before any stop or page request goes out.
    EXPECT_EQ(controller.OnDataDownload(), CommandResult::Failed);
    EXPECT_FALSE(state.StatusValid);
    EXPECT_EQ(Sim().StopReports, 0);
    EXPECT_EQ(Sim().PageRequests, 0);

    // A worker that finds the link gone re-enables polling.
    controller.OnDisconnect();
    // Cleared by hand to show that the worker's NotConnected path turns polling back on.
    state.PollingAllowed = false;
    EXPECT_EQ(controller.OnRecvTestData(), CommandResult::NotConnected);
    EXPECT_TRUE(state.PollingAllowed);
}

TEST_F(DownloadTest, SaveCancelledOrFailedShowsNothingNew)
{
    ConnectTo({"LQ6000"});
    ui.savePath.reset();
    EXPECT_EQ(Download(), CommandResult::Cancelled);
    // The data folder is the temporary folder, so the first proposal is a fresh name there.
    EXPECT_EQ(ui.proposedPath, FreshRecordPath(m_dir, DeviceLQ6000, Sim().Record, 0));
    EXPECT_EQ(ui.loads, 0);
    EXPECT_FALSE(ui.downloaded);

    const fs::path bad = m_dir / "missing-folder" / "run.LQRec";
    // The usual message, with the system's reason under it: a missing
    // folder and a "folder" that is a file need different remedies.
    std::ofstream(m_dir / "plain-file") << "x";
    const struct
    {
        fs::path target;
        const char* reason;
    } failures[] = {
        {bad, "No such file or directory"},
        {m_dir / "plain-file" / "run.LQRec", "Not a directory"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.target.string());
        ui.savePath = f.target;
        ui.Clear();
        EXPECT_EQ(Download(), CommandResult::Failed);
        ASSERT_EQ(ui.messages.size(), 2u) << "the confirmation, then the failure";
        const std::string& said = ui.messages.back().second;
        EXPECT_EQ(
            said.rfind(
                FormatPrintf(Text(TextId::FileCannotBeSaved).data(), f.target.c_str()) + "\n(", 0),
            0u)
            << said;
        EXPECT_NE(said.find(f.reason), std::string::npos) << said;
        EXPECT_EQ(ui.loads, 0);
    }

    fs::create_directories(m_dir / "last");
    ui.savePath = m_dir / "last" / "good.LQRec";
    EXPECT_EQ(Download(), CommandResult::Done);
    ui.savePath = m_dir / "last" / "again.LQRec";
    EXPECT_EQ(Download(), CommandResult::Done);
    // After successful saves in "last", the next proposal is a fresh name in that folder, not a
    // reuse of either saved path.
    EXPECT_EQ(ui.proposedPath, FreshRecordPath(m_dir / "last", DeviceLQ6000, Sim().Record, 0))
        << "a fresh name in the folder last used, never the last record's path";
}

// A download is never offered an existing file's name: the run's own name,
// then -2, -3... while those exist.
TEST_F(DownloadTest, ProposedNameIsFreshAndNamesTheRun)
{
    // A fixed zone keeps the local time in the names the same on every machine.
    const ScopedTimeZone utc("UTC");
    TestParam run{};
    std::memcpy(run.SerialNo, "A1/308 x", 8);
    run.StartTime = 1700000000; // 2023-11-14 22:13:20 UTC
    const fs::path first = FreshRecordPath(m_dir, DeviceLQ310, run, 0);
    // "/" and " " in the serial number become "_" in the name.
    EXPECT_EQ(first, m_dir / "LQ310_A1_308_x_20231114-2213.LQRec");
    for (const char* name :
         {"LQ310_A1_308_x_20231114-2213.LQRec", "LQ310_A1_308_x_20231114-2213-2.LQRec"}) {
        std::ofstream(m_dir / name) << "taken";
    }
    // The base name and -2 already exist, so -3 is the first free one.
    EXPECT_EQ(FreshRecordPath(m_dir, DeviceLQ310, run, 0),
              m_dir / "LQ310_A1_308_x_20231114-2213-3.LQRec");

    TestParam blank{};
    // An all-zero block gives a name with no serial part and the time taken from the last
    // argument.
    EXPECT_EQ(FreshRecordPath(m_dir, DeviceLQ6000, blank, 1700000000),
              m_dir / "LQ6000_20231114-2213.LQRec");

    // Through the controller: the previous download's file is not offered again.
    ConnectTo({"LQ310"});
    ui.savePath = FreshRecordPath(m_dir, DeviceLQ310, Sim().Record, 0);
    ASSERT_EQ(Download(), CommandResult::Done);
    EXPECT_EQ(ui.proposedPath, *ui.savePath);
    ui.savePath.reset();
    EXPECT_EQ(Download(), CommandResult::Cancelled);
    // The previous download's file exists now, so the new proposal differs from it and ends in -2.
    EXPECT_NE(ui.proposedPath, m_dir / fs::path(state.RecordPath).filename());
    EXPECT_FALSE(fs::exists(ui.proposedPath));
    EXPECT_EQ(ui.proposedPath.stem().string().substr(0, 14), "LQ310_SIM0001_");
    EXPECT_EQ(ui.proposedPath.stem().string().substr(ui.proposedPath.stem().string().size() - 2),
              "-2");
}

} // namespace

namespace {

// Set Parameters starts a new run and the instrument drops the old one: a
// run nobody has saved is never erased without a word.
TEST_F(DownloadTest, SetParametersAsksBeforeErasingAnUnsavedRun)
{
    ConnectTo({"LQ310"});
    // The list of saved runs lives in the test folder, so earlier runs of the suite cannot affect
    // it.
    controller.SetSavedRunsFile(m_dir / "SavedRuns.txt");
    ui.editedBlock = Sim().Setting;
    const std::string question = FormatPrintf(
        Text(TextId::DeviceUnsavedRun).data(), 500,
        FormatLocalTime(Sim().Record.StartTime, Text(TextId::StatusTimeFormat)).c_str());

    ui.newRunAnswer = NewRunChoice::Cancel;
    // Cancel writes nothing to the instrument.
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Cancelled);
    ASSERT_EQ(ui.newRunQuestions.size(), 1u);
    EXPECT_EQ(ui.newRunQuestions[0], question);
    EXPECT_EQ(Sim().ParamWrites, 0);

    ui.newRunAnswer = NewRunChoice::DownloadFirst;
    // DownloadFirst also writes nothing; it only starts the download.
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Done);
    EXPECT_EQ(Sim().ParamWrites, 0);
    EXPECT_TRUE(state.DownloadPending);
    EXPECT_EQ(ui.Count("timer-start:3:50"), 1) << "the download starts without a second question";
    EXPECT_FALSE(ui.SawMessage(Text(TextId::DeviceConfirmDownload)));

    // Once this program has saved the run, a new run erases nothing unsaved.
    controller.OnTimer(TimerDownload);
    ASSERT_EQ(controller.OnRecvTestData(), CommandResult::Done);
    ui.newRunQuestions.clear();
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Done);
    EXPECT_TRUE(ui.newRunQuestions.empty());
    EXPECT_EQ(Sim().ParamWrites, 1);

    // Another run of the same instrument (a later start) is unsaved again;
    // the user may still start the new run.
    Sim().Record.StartTime += 3600;
    ui.newRunAnswer = NewRunChoice::StartAnyway;
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Done);
    EXPECT_EQ(ui.newRunQuestions.size(), 1u);
    EXPECT_EQ(Sim().ParamWrites, 2);

    // Without records there is nothing to lose and nothing to ask.
    Sim().SetRecordedRun(0);
    ui.newRunQuestions.clear();
    EXPECT_EQ(controller.OnSetParameters(), CommandResult::Done);
    EXPECT_TRUE(ui.newRunQuestions.empty());
}

// Two instruments can share serial number and run start (the serial number is
// typed in Set Parameters): only a saved file that still holds the very run
// (model, block and samples) spares the question, whichever edition or tool
// saved it.
TEST_F(DownloadTest, TheEraseGuardIsNotFooledByASharedSerialAndStart)
{
    backend.Add("LQ310");
    backend.Add("LQ310");
    backend.Add("LQ311");
    for (std::size_t i = 1; i < 3; ++i) {
        // These checks hold the premise: all three simulated instruments share serial number,
        // start time and record count.
        ASSERT_EQ(std::memcmp(Sim(i).Record.SerialNo, Sim(0).Record.SerialNo, 10), 0);
        ASSERT_EQ(+Sim(i).Record.StartTime, +Sim(0).Record.StartTime);
        ASSERT_EQ(+Sim(i).Record.TestRec, +Sim(0).Record.TestRec);
    }
    const fs::path store = m_dir / "store" / "SavedRuns.txt";
    controller.SetSavedRunsFile(store);
    // A line of the older form names the same serial and start: it proves nothing.
    fs::create_directories(store.parent_path());
    {
        // The older form: each serial byte as two upper-case hex digits, a space, then the start
        // time.
        std::ofstream old(store);
        for (const std::uint8_t byte : Sim(1).Record.SerialNo) {
            old << "0123456789ABCDEF"[byte >> 4] << "0123456789ABCDEF"[byte & 0x0F];
        }
        old << ' ' << Sim(1).Record.StartTime << '\n';
    }
    // Reconnects to the given instrument and answers Cancel, so nothing is written. It returns
    // whether exactly one new-run question was asked. `ui.Reset` also clears the save path.
    const auto asks = [&](int instrument) {
        ui.Reset();
        ui.selection = instrument;
        ui.newRunAnswer = NewRunChoice::Cancel;
        EXPECT_TRUE(controller.Connect());
        controller.OnSetParameters();
        return ui.newRunQuestions.size() == 1;
    };
    EXPECT_TRUE(asks(1)) << "the older line alone";

    // The first instrument's run is downloaded, to a name that needs escaping.
    ui.Reset();
    ui.selection = 0;
    ASSERT_TRUE(controller.Connect());
    // A space, a percent sign and a tab force the saved-runs entry to escape the file name.
    ui.savePath = m_dir / "run 50%\tfirst.LQRec";
    ASSERT_EQ(Download(), CommandResult::Done);
    EXPECT_FALSE(asks(0)) << "its own run is saved";

    struct Case
    {
        const char* name;
        int instrument;
        std::function<void(SimulatedInstrument&)> change;
    };
    const Case cases[] = {
        {"alike but for its address", 1, [](SimulatedInstrument&) {}},
        {"the same block, more records", 1,
         [this](SimulatedInstrument& sim) {
             sim.Record.Address = Sim(0).Record.Address;
             sim.SetRecordedRun(800);
         }},
        {"the same block, another test name", 1,
         [this](SimulatedInstrument& sim) {
             sim.Record.Address = Sim(0).Record.Address;
             SetTestName(sim.Record, u"Cold room 2");
         }},
        {"another model, the same block", 2,
         [this](SimulatedInstrument& sim) { sim.Record.Address = Sim(0).Record.Address; }},
    };
    // Each case changes one thing, expects the question, checks no write happened, then restores
    // the record and sample run for the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedInstrument& sim = Sim(static_cast<std::size_t>(c.instrument));
        const TestParam kept = sim.Record;
        c.change(sim);
        EXPECT_TRUE(asks(c.instrument));
        EXPECT_EQ(sim.ParamWrites, 0);
        sim.Record = kept;
        sim.SetRecordedRun(kept.TestRec);
    }

    // A deleted copy no longer counts.
    fs::remove(m_dir / "run 50%\tfirst.LQRec");
    // With the saved file gone, the same run counts as unsaved again.
    EXPECT_TRUE(asks(0));
}

// Cancel ends the transfer after the page in progress: nothing is saved or
// handed to the browser, the user is told, and the instrument keeps its run.
TEST_F(DownloadTest, CancelStopsAfterThePageAndSavesNothing)
{
    ConnectTo({"LQ310B"});
    Sim().SetRecordedRun(1000);
    ui.savePath = m_dir / "never.LQRec";
    // Cancel fires at the fifth step, so exactly five pages are requested.
    ui.cancelAfterSteps = 5;
    EXPECT_EQ(Download(), CommandResult::Cancelled);
    EXPECT_EQ(Sim().PageRequests, 5);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceDownloadCancelled)));
    EXPECT_EQ(ui.Count("save-dialog"), 0);
    EXPECT_EQ(ui.loads, 0);
    EXPECT_FALSE(fs::exists(*ui.savePath));
    EXPECT_TRUE(state.PollingAllowed);
    // The instrument still holds a 1000-sample run; the cancelled download erased nothing.
    EXPECT_EQ(Sim().Samples.size(), MakeSampleRun(Sim().Model(), 1000).size());

    ui.cancelAfterSteps = -1;
    EXPECT_EQ(Download(), CommandResult::Done) << "the run can still be fetched";
}

// A silent instrument costs at most the time-out per report, and its late
// answer fails the exchange under the failure rule (handle closed).
TEST_F(DownloadTest, AnAnswerLaterThanTheTimeOutFailsTheExchange)
{
    ConnectTo({"LQ310"});
    // The first read opens the handle, so the timed read below measures the exchange alone.
    ASSERT_TRUE(controller.ReadStatus());
    backend.SetLatencyMs(kGetReportTimeoutMs + 500);
    const std::int64_t before = clock.TickMs();
    EXPECT_FALSE(controller.ReadStatus());
    // The wait is cut at the time-out even though the answer would come 500 ms later.
    EXPECT_LE(clock.TickMs() - before, static_cast<std::int64_t>(kGetReportTimeoutMs));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(backend.LastError(-1), "no answer within 1000 ms");

    backend.SetLatencyMs(kGetReportTimeoutMs - 1);
    // The next read reopens the handle and succeeds.
    EXPECT_TRUE(controller.ReadStatus()) << "an answer within the limit still counts";
}

} // namespace

namespace {

// While the wait window counts pages the frame's timers and plug notices are
// handled between pages: the lamp blinks on and a pulled instrument ends the
// transfer at the next page. The poll itself stays off until the pages are in.
TEST_F(DownloadTest, LampAndPlugNoticesGoOnBetweenPages)
{
    ConnectTo({"LQ310B"});
    clock.Advance(1000000);
    state.ReadParamInterval = 1;
    Sim().SetRecordedRun(400); // 20 pages
    ui.savePath = m_dir / "between.LQRec";
    const auto polls = [this] { return ui.Count("RefreshDisp"); };

    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "pulled out at page 5" : "left alone");
        ASSERT_EQ(controller.OnDataDownload(), CommandResult::Done);
        controller.OnTimer(TimerDownload);
        // Holding the steps makes each page wait for RunNext, so OnRecvTestData returns Pending
        // and reports its end through the callback.
        ui.steps.hold = true;
        ui.Clear();
        std::optional<CommandResult> ended;
        EXPECT_EQ(controller.OnRecvTestData([&](CommandResult r) { ended = r; }),
                  CommandResult::Pending);
        std::set<int> lamps;
        int pages = 1;
        while (!ended && ui.steps.Waiting() > 0) {
            // Two 100 ms rounds of lamp and poll ticks run between pages.
            for (int t = 0; t < 2; ++t) {
                clock.Advance(100);
                controller.OnTimer(TimerLamp);
                controller.OnTimer(TimerPoll);
                lamps.insert(ui.lastLamp);
            }
            // The removal notice arrives before page 5 runs; that page fails the transfer and
            // `pages` ends at 6.
            if (unplug && pages == 5) {
                const std::string path = Sim().Path();
                backend.Unplug(0);
                controller.OnDeviceChange(DeviceChangeKind::Removal, path);
            }
            ui.steps.RunNext();
            ++pages;
        }
        ui.steps.hold = false;
        EXPECT_EQ(ended, unplug ? CommandResult::Failed : CommandResult::Done);
        // RefreshDisp tags count status polls; none may appear while pages are fetched.
        EXPECT_EQ(polls(), 0) << "no status poll while pages are fetched";
        EXPECT_TRUE(lamps.count(1) == 1 && lamps.count(7) == 1) << "the lamp blinked on";
        if (unplug) {
            EXPECT_EQ(pages, 6) << "the transfer ended at the page after the notice";
            EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceDownloadError)));
        }
        EXPECT_TRUE(state.PollingAllowed);
        if (!unplug) {
            // One more second passes so the poll is due again before its tick.
            clock.Advance(1000);
            controller.OnTimer(TimerPoll);
            EXPECT_EQ(polls(), 1) << "the poll resumes once the transfer has ended";
        }
    }
}

} // namespace
