/*
 * Drives the controller through its timer handlers, device-change notices, ShowLamp and Disconnect
 * on a simulated clock, then checks what the fixture's UI recorder, shared state, link and backend
 * saw. A poll is counted by each "RefreshDisp" event the UI records, and the lamp by the last
 * image index it was given. SetUp connects to one model before each fixture test; the last test
 * checks the udev notice parser and monitor alone.
 */
#include "device/UdevMonitor.h"
#include "model/Texts.h"
#include "tests/device/DeviceFixture.h"

namespace {

class PollingTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        ConnectTo({"LQ310"});
        clock.Advance(1000000); // far from the processor clock's zero
    }
    int Polls() const
    {
        // Counts across the whole event log, so a caller compares the count before and after a
        // timer call to tell whether that call polled.
        return static_cast<int>(std::count(ui.events.begin(), ui.events.end(), "RefreshDisp"));
    }
};

TEST_F(PollingTest, PollsAtTheUsersInterval)
{
    state.ReadParamInterval = 5;
    std::vector<int> pollTimes;
    const std::int64_t start = clock.TickMs();
    // Twenty-five ticks 500 ms apart span 0 to 12000 ms; an interval of 5 gives polls at 0, 5000
    // and 10000, and the 12000 tick comes before the next one is due.
    for (int tick = 0; tick <= 24; ++tick) {
        const int before = Polls();
        const std::int64_t now = start + tick * 500;
        clock.Advance(now - clock.TickMs()); // the first poll's 300 ms settle eats into a tick
        controller.OnTimer(TimerPoll);
        if (Polls() > before) {
            pollTimes.push_back(static_cast<int>(now - start));
        }
    }
    EXPECT_EQ(pollTimes, (std::vector<int>{0, 5000, 10000}));
    EXPECT_TRUE(state.StatusValid);
    // One UpdataControl per poll, matching the three polls above.
    EXPECT_EQ(ui.Count("UpdataControl"), 3);
}

TEST_F(PollingTest, NoPollWhileDownloadingOrAutoRefreshOffButTimer3StillRuns)
{
    state.PollingAllowed = false;
    controller.OnTimer(TimerPoll);
    EXPECT_EQ(Polls(), 0);

    state.PollingAllowed = true;
    state.EnAutoReadParam = false;
    controller.OnTimer(TimerPoll);
    controller.OnTimer(TimerLamp);
    EXPECT_EQ(Polls(), 0);
    // With auto refresh off the lamp timer leaves lastLamp untouched at -1.
    EXPECT_EQ(ui.lastLamp, -1);

    state.DownloadPending = true;
    controller.OnTimer(TimerDownload);
    EXPECT_EQ(ui.Count("post-RecvTestData"), 1);
    EXPECT_FALSE(state.PollingAllowed);

    controller.OnDisconnect();
    state.DownloadPending = true;
    controller.OnTimer(TimerDownload);
    // The one kill is from the connected download above; after Disconnect the second download
    // kills nothing more.
    EXPECT_EQ(ui.Count("timer-kill:3"), 1) << "not connected: timer 3 is left alone";
}

TEST_F(PollingTest, LampBlinksWhileStatusesArriveAndGoesDarkOnFailure)
{
    struct Step
    {
        int advanceMs;
        bool valid;
        bool connected;
        int lamp;
    };
    // Each row advances the clock, then sets validity and connection before the lamp timer runs;
    // valid rows alternate images 1 and 7 by elapsed time, an invalid status shows 7, a lost link
    // 8, and a valid status brings back 1.
    const Step steps[]{
        {0, true, true, 1},    {400, true, true, 1},   {200, true, true, 7}, // green 500 ms
        {300, true, true, 7},  {100, true, true, 1},                         // dark 300 ms
        {100, false, true, 7}, {100, false, false, 8}, {100, true, true, 1},
    };
    for (const Step& s : steps) {
        clock.Advance(s.advanceMs);
        state.StatusValid = s.valid;
        link.Connected = s.connected;
        controller.OnTimer(TimerLamp);
        EXPECT_EQ(ui.lastLamp, s.lamp) << "after +" << s.advanceMs;
    }
}

TEST_F(PollingTest, ShowLampTouchesTheBarsOnlyForANewImage)
{
    controller.ShowLamp(3);
    controller.ShowLamp(3);
    controller.ShowLamp(10);
    // With liveShown cleared, image 4 is drawn without the caption that came with image 3.
    ui.liveShown = false;
    controller.ShowLamp(4);
    EXPECT_EQ(ui.Count("lamp:3+caption"), 1);
    EXPECT_EQ(ui.Count("lamp:4"), 1);
    EXPECT_EQ(state.LampIndex, 4);
}

TEST_F(PollingTest, DeviceNoticesActOnlyOnTheOpenedPath)
{
    ASSERT_TRUE(controller.ReadStatus());
    controller.OnDeviceChange(DeviceChangeKind::Removal, "/dev/hidraw99");
    EXPECT_TRUE(link.IsOpen());
    // This path differs from the opened one only in case and still closes the handle, while
    // Connected stays set.
    controller.OnDeviceChange(DeviceChangeKind::Removal, "/DEV/HIDRAW-SIM0");
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(link.Connected);
    controller.OnDeviceChange(DeviceChangeKind::Arrival, "/dev/hidraw99");
    EXPECT_TRUE(ui.messages.empty());

    controller.OnDisconnect();
    controller.OnDeviceChange(DeviceChangeKind::Arrival, "/dev/hidraw-sim0");
    EXPECT_FALSE(link.Connected) << "no reconnect after Disconnect";
}

// Every poll either succeeds or fails; the lamp and StatusValid must follow
// each outcome and each recovery, with no handle left open.
TEST_F(PollingTest, SoakTenThousandPollsWithOneCallInFiftyFailing)
{
    state.ReadParamInterval = 1;
    backend.FailEvery(50);
    int failures = 0;
    bool previousValid = true;
    for (int i = 0; i < 10000; ++i) {
        const int injected = backend.InjectedFailures();
        clock.Advance(1000);
        controller.OnTimer(TimerPoll);
        controller.OnTimer(TimerLamp);
        // A failure is read from the backend's injected count rising during this round, not from
        // anything the controller reports.
        const bool failed = backend.InjectedFailures() > injected;
        ASSERT_EQ(state.StatusValid, !failed) << "poll " << i;
        if (failed) {
            ++failures;
            ASSERT_EQ(ui.lastLamp, 7) << "poll " << i;
            ASSERT_FALSE(link.IsOpen());
        } else if (!previousValid) {
            ASSERT_EQ(ui.lastLamp, 1) << "recovery at poll " << i;
        }
        previousValid = state.StatusValid;
        ui.events.clear();
    }
    EXPECT_GT(failures, 100);
    // At most the one live handle remains while connected, and Disconnect must release it.
    EXPECT_LE(backend.OpenHandles(), 1);
    controller.OnDisconnect();
    EXPECT_EQ(backend.OpenHandles(), 0);
}

TEST(UdevMonitorTest, AddAndRemoveOfANodeBecomeNotices)
{
    const auto add = DeviceChangeOf("add", "/dev/hidraw3");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->kind, DeviceChangeKind::Arrival);
    EXPECT_EQ(add->path, "/dev/hidraw3");
    EXPECT_EQ(DeviceChangeOf("remove", "/dev/hidraw3")->kind, DeviceChangeKind::Removal);
    // Actions other than add and remove, and an empty path, give no notice.
    EXPECT_FALSE(DeviceChangeOf("change", "/dev/hidraw3"));
    EXPECT_FALSE(DeviceChangeOf("add", ""));

    // Wherever udev is reachable the monitor must come up without blocking.
    UdevMonitor monitor;
    if (monitor.IsValid()) {
        EXPECT_GE(monitor.Fd(), 0);
        // Only that the call returns is checked here, not its result.
        monitor.Receive();
    } else {
        EXPECT_EQ(monitor.Fd(), -1);
        EXPECT_FALSE(monitor.Receive());
    }
}

} // namespace
