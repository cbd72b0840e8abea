// The device commands as the main window runs them against simulated instruments.
#include "app/CommandIds.h"
#include "app/DeviceBridge.h"
#include "app/DlgWaitInfo.h"
#include "app/MainFrame.h"
#include "catalogue/widgets/LibraryView.h"
#include "model/TextFormat.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"
#include "tests/app/AppFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <span>

namespace {

using DeviceTest = AppFixture;

// Enabled reports these in this order, so position 1 of every expected vector is Disconnect and
// position 3 is SetParameters.
constexpr std::array kDeviceCommands{DeviceCommand::Connect,        DeviceCommand::Disconnect,
                                     DeviceCommand::ReadParameters, DeviceCommand::SetParameters,
                                     DeviceCommand::SetTime,        DeviceCommand::DataDownload,
                                     DeviceCommand::Refresh};

// Which of the commands above are enabled, in that order.
std::vector<bool> Enabled(CMainFrame& frame)
{
    // Recomputed first so the flags follow the state just reached rather than whatever the last
    // periodic update left.
    frame.UpdateCommandStates();
    std::vector<bool> out;
    for (const DeviceCommand command : kDeviceCommands) {
        out.push_back(frame.Action(command)->isEnabled());
    }
    return out;
}

TEST_F(DeviceTest, CommandsFollowTheConnectionState)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    CMainFrame& frame = *a.MainFrame();
    using V = std::vector<bool>;
    // Before connecting only Connect is enabled; after connecting every command but Connect is.
    EXPECT_EQ(Enabled(frame), (V{true, false, false, false, false, false, false}));

    Trigger(a, DeviceCommand::Connect);
    ASSERT_TRUE(a.Device()->IsConnected());
    EXPECT_EQ(prompts->LastMessage(), QStringLiteral("Connected to the device."));
    EXPECT_EQ(Enabled(frame), (V{false, true, true, true, true, true, true}));
    // With a single instrument attached no selection list is offered, so the fake prompts record
    // none.
    EXPECT_TRUE(prompts->selections.empty()) << "one instrument is taken without asking";

    Trigger(a, DeviceCommand::Refresh);
    ASSERT_TRUE(a.State.StatusValid);
    EXPECT_TRUE(Enabled(frame)[3]) << "Set Parameters needs a valid status";
    frame.UpdateDevicePane();
    EXPECT_EQ(frame.DevicePaneText(), QStringLiteral("Meter:Connected<Connected>"));

    Trigger(a, DeviceCommand::Disconnect);
    EXPECT_EQ(Enabled(frame), (V{true, false, false, false, false, false, false}));
    frame.UpdateDevicePane();
    EXPECT_EQ(frame.DevicePaneText(), QStringLiteral("No device"));
}

TEST_F(DeviceTest, TwoInstrumentsAskWithTheLastPreselectedAndCancelGivesUp)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ310"), QStringLiteral("LQ4720")});
    CMainFrame& frame = *a.MainFrame();
    // A nullopt pick cancels the selection list, so Connect gives up and reports that no valid
    // device was found.
    prompts->picks = {std::nullopt};
    Trigger(a, DeviceCommand::Connect);
    ASSERT_EQ(prompts->selections.size(), 1u);
    // Each line gives model, serial and device path of one simulated instrument, in the order they
    // were attached.
    EXPECT_EQ(prompts->selections[0], (QStringList{"LQ310   S/N SIM1001   /dev/hidraw-sim0",
                                                   "LQ4720   S/N SIM1002   /dev/hidraw-sim1"}));
    EXPECT_FALSE(a.Device()->IsConnected());
    EXPECT_EQ(prompts->LastMessage(), QStringLiteral("Not found a valid device!"));

    // Switching to the help view first lets the test see Connect bring the live view, index 0,
    // back.
    frame.SwitchView(IdViewHelp);
    // Picks the first line, which the state then reports as device type 1.
    prompts->picks = {0};
    Trigger(a, DeviceCommand::Connect);
    ASSERT_TRUE(a.Device()->IsConnected());
    EXPECT_EQ(a.State.DevType, 1);
    EXPECT_EQ(frame.ActiveView(), 0) << "Connect shows the live view";
}

TEST_F(DeviceTest, DownloadSavesARecordFileAndShowsTheDataView)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ4720")});
    CMainFrame& frame = *a.MainFrame();
    Trigger(a, DeviceCommand::Connect);
    ASSERT_TRUE(a.Device()->IsConnected());
    const QString target = Path(QStringLiteral("download.LQRec"));
    // The fake prompts return this path from the save dialog and answer yes to the download
    // question.
    prompts->savePath = target;
    prompts->answers = {true};

    Trigger(a, DeviceCommand::DataDownload);
    EXPECT_EQ(prompts->LastMessage(), QStringLiteral("Are you sure to download data?"));
    // The transfer runs in the background, so the test waits up to 20 seconds for the file and
    // then for the data view, index 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.ActiveView() == 1; }, 5000));
    EXPECT_TRUE(a.MainFrame()->Session().Loaded());
    EXPECT_GT(ShownSamples(a), 0);
    EXPECT_EQ(frame.DocumentTitle(), QStringLiteral("Data View[download]"));
    EXPECT_EQ(a.Settings.DatRecFile, target);
    // The saved file becomes both the current record setting and the first recent entry.
    EXPECT_EQ(a.Recent.Entries().value(0), target);
    // A fresh name for the run, never an existing file.
    EXPECT_TRUE(prompts->saveProposed.startsWith(a.DataFolder + QStringLiteral("/LQ4720_SIM0001_")))
        << prompts->saveProposed.toStdString();
    EXPECT_TRUE(prompts->saveProposed.endsWith(QStringLiteral(".LQRec")));
    // Which runs were saved is kept with the library's files (beside the
    // test's catalogue here), shared by both editions, not beside the
    // program or in its record folder.
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("SavedRuns.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(a.DataFolder).filePath(QStringLiteral("SavedRuns.txt"))));

    // The wait window closes itself and gives the main window back.
    CDlgWaitInfo* wait = frame.WaitDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wait->isVisible(); }, 5000));
    // The frame must be enabled again once the wait window is gone, or the user would be locked
    // out.
    EXPECT_TRUE(frame.isEnabled());

    // The saved file opens again as the same record.
    const int samples = ShownSamples(a);
    ASSERT_TRUE(frame.OpenRecord(target));
    // Reopening the saved file must show as many samples as the download did.
    EXPECT_EQ(ShownSamples(a), samples);
}

TEST_F(DeviceTest, ADownloadNeverInheritsTheModifiedRemarkOfTheFileShownBefore)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    CMainFrame& frame = *a.MainFrame();
    // View 3 is the library; Busy tells whether its cataloguing is still running, and libraryIdle
    // waits up to 10 seconds for it to finish.
    auto* library = qobject_cast<LibraryView*>(frame.View(3));
    ASSERT_NE(library, nullptr);
    const auto libraryIdle = [library] {
        return QTest::qWaitFor([library] { return !library->Busy(); }, 10000);
    };
    const QString modified = QStringLiteral("(modified since download)");

    // Catalogued as it is, then changed behind the library's back.
    const QString old = WriteRecord(QStringLiteral("old.LQRec"), 10);
    ASSERT_TRUE(libraryIdle());
    ASSERT_TRUE(frame.OpenRecord(old));
    // Waiting after the open lets the library catalogue the file as it is, so the integrity reads
    // Unchanged before the edit.
    ASSERT_TRUE(libraryIdle());
    EXPECT_EQ(frame.Session().Integrity(), RecordIntegrity::Unchanged);
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Overwrites the last byte, changing the content without the library knowing, so the next
        // open finds the file modified.
        ASSERT_TRUE(file.seek(file.size() - 1));
        ASSERT_TRUE(file.putChar('\x7f'));
    }
    ASSERT_TRUE(frame.OpenRecord(old));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.CaptionText().contains(modified); }, 10000))
        << frame.CaptionText().toStdString();

    Trigger(a, DeviceCommand::Connect);
    ASSERT_TRUE(a.Device()->IsConnected());
    const QString fresh = Path(QStringLiteral("fresh.LQRec"));
    prompts->savePath = fresh;
    prompts->answers = {true};
    Trigger(a, DeviceCommand::DataDownload);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frame.Session().Path() == NativeFromPath(fresh); }, 20000));
    ASSERT_TRUE(libraryIdle());
    // Lets any caption update queued by the library's last work land before the caption is
    // checked.
    QApplication::processEvents();
    EXPECT_EQ(frame.ActiveView(), 1);
    EXPECT_EQ(frame.DocumentTitle(), QStringLiteral("Data View[fresh]"));
    EXPECT_FALSE(frame.CaptionText().contains(modified)) << frame.CaptionText().toStdString();
    // The fresh record must not carry the previous file's Modified state.
    EXPECT_NE(frame.Session().Integrity(), RecordIntegrity::Modified);

    // The old file is still flagged when it comes back.
    ASSERT_TRUE(frame.OpenRecord(old));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.CaptionText().contains(modified); }, 10000));
}

TEST_F(DeviceTest, UnplugClosesTheHandleAndReplugReconnects)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    CMainFrame& frame = *a.MainFrame();
    Trigger(a, DeviceCommand::Connect);
    DeviceBridge& bridge = *a.Bridge();
    Trigger(a, DeviceCommand::Refresh);
    // The flag is read right after RunOnDevice, which relies on the call having run the lambda on
    // the controller by then.
    const auto isOpen = [&bridge] {
        bool open = false;
        bridge.RunOnDevice(
            [&open](DeviceController& c, HidBackends&) { open = c.Link().IsOpen(); });
        return open;
    };
    ASSERT_TRUE(isOpen());
    std::string path;
    bridge.RunOnDevice(
        [&path](DeviceController& c, HidBackends&) { path = c.Link().DevicePath(); });

    bridge.Device().Notify({DeviceChangeKind::Removal, "/dev/other"});
    EXPECT_TRUE(isOpen()) << "a notice about another device changes nothing";

    bridge.RunOnDevice([](DeviceController&, HidBackends& b) { b.Simulated().Unplug(0); });
    bridge.Device().Notify({DeviceChangeKind::Removal, path});
    // WaitIdle lets the device side finish handling the notice before the link is checked.
    ASSERT_TRUE(bridge.Device().WaitIdle(5000));
    EXPECT_FALSE(isOpen());
    // The link closes but the logical connection stays, which is why Disconnect is still enabled
    // below.
    EXPECT_TRUE(a.Device()->IsConnected());
    // Until it returns, every command that needs the instrument waits, on
    // the menus and on the live view, and the pane says why.
    using V = std::vector<bool>;
    // Polled for up to 2 seconds, since the command states follow the notice only after the device
    // side has acted on it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Enabled(frame) == V{false, true, false, false, false, false, false}; }, 2000));
    for (const QPushButton* button : frame.View(0)->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    frame.UpdateDevicePane();
    EXPECT_EQ(frame.DevicePaneText(), QStringLiteral("Meter:Connected<Unplugged>"));
    // The poll finds it silent meanwhile: dark grey lamp.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.LampIndex() == 7; }, 8000))
        << "dark grey lamp while the instrument is away";

    bridge.RunOnDevice([](DeviceController&, HidBackends& b) { b.Simulated().Replug(0); });
    // Cleared so the last message below can only come from handling the arrival.
    prompts->messages.clear();
    bridge.Device().Notify({DeviceChangeKind::Arrival, path});
    ASSERT_TRUE(bridge.Device().WaitIdle(5000));
    EXPECT_EQ(prompts->LastMessage(), QStringLiteral("Connected to the device."));
    // A refresh after the reconnect must yield a valid status again.
    Trigger(a, DeviceCommand::Refresh);
    EXPECT_TRUE(a.State.StatusValid);
}

TEST_F(DeviceTest, ExitClosesTheInstrumentButCancelKeepsTheConnection)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    CMainFrame& frame = *a.MainFrame();
    Trigger(a, DeviceCommand::Connect);
    Trigger(a, DeviceCommand::Refresh);
    const auto isOpen = [&a] {
        bool open = false;
        a.Bridge()->RunOnDevice(
            [&open](DeviceController& c, HidBackends&) { open = c.Link().IsOpen(); });
        return open;
    };
    ASSERT_TRUE(isOpen());
    // Answering no to the exit question makes close refuse and leaves the link open; answering yes
    // lets it close the link.
    prompts->answers = {false};
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(isOpen());
    prompts->answers = {true};
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(isOpen());
}

// The question before a new run erases an unsaved one offers three ways out,
// and each button gives its own answer.
TEST_F(DeviceTest, NewRunQuestionOffersThreeAnswers)
{
    const std::pair<TextId, NewRunChoice> cases[] = {
        {TextId::DeviceDownloadFirst, NewRunChoice::DownloadFirst},
        {TextId::DeviceStartNewRunAnyway, NewRunChoice::StartAnyway},
        {TextId::DeviceCancelNewRun, NewRunChoice::Cancel},
    };
    for (const auto& [button, choice] : cases) {
        QStringList offered;
        // The zero-delay timer fires once AskNewRun's modal box runs its event loop; it records
        // every button's text and clicks the one matching this case. An ASSERT inside the lambda
        // only returns from the lambda.
        QTimer::singleShot(0, [&, button = button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) {
                offered << b->text();
                if (b->text() == QText(button)) {
                    b->click();
                }
            }
        });
        // A real AppPrompts, not the fixture's fakes, so the actual box with its buttons is shown.
        AppPrompts prompts;
        EXPECT_EQ(prompts.AskNewRun(nullptr, QStringLiteral("500 records")), choice);
        EXPECT_EQ(offered.size(), 3);
    }
}

} // namespace

namespace {

// A box that waits for the user holds up nothing on the device side: the
// window's timers keep polling, so the instrument's readings stay current
// behind it.
TEST_F(DeviceTest, PollsGoOnWhileAQuestionBoxIsOpen)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    DeviceBridge& bridge = *a.Bridge();
    Trigger(a, DeviceCommand::Connect);
    // On the device side: a recorded run of 50 to download, a read interval of 1 and automatic
    // refresh, so statuses keep arriving.
    bridge.RunOnDevice([](DeviceController& c, HidBackends& b) {
        b.Simulated().Instrument(0).SetRecordedRun(50);
        c.SetReadInterval(1);
        c.SetAutoRefresh(true);
    });
    std::set<std::int64_t> answersSeen;
    // Runs while the question box is open: for about 3.5 seconds it pumps events every 50 ms and
    // collects each distinct answer time, so three or more distinct values show that polling went
    // on.
    prompts->whileQuestionOpen = [&] {
        QElapsedTimer open;
        open.start();
        while (open.elapsed() < 3500) {
            QTest::qWait(50);
            answersSeen.insert(a.State.LastAnswerUtc);
        }
    };
    prompts->answers = {false}; // then Cancel: nothing is downloaded
    prompts->messages.clear();
    Trigger(a, DeviceCommand::DataDownload);
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].kind, BoxKind::Question);
    EXPECT_GE(answersSeen.size(), 3u) << "a status a second while the box was open";
    // Cancel is expected to leave no download pending.
    EXPECT_FALSE(a.State.DownloadPending);
}

} // namespace

namespace {

// An instrument of unknown model is named once a download, in a box; a page
// that fails says which and why under "Download Error!".
TEST_F(DeviceTest, DownloadsSayTheUnknownModelAndTheCauseOfAFailure)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ999")});
    DeviceBridge& bridge = *a.Bridge();
    Trigger(a, DeviceCommand::Connect);
    const QString target = Path(QStringLiteral("unknown.LQRec"));
    prompts->savePath = target;
    prompts->answers = {true};
    prompts->messages.clear();
    Trigger(a, DeviceCommand::DataDownload);
    // The unknown model still downloads and saves a file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target); }, 20000));
    ASSERT_TRUE(bridge.Device().WaitIdle(5000));
    // The expected box text names the model; count tallies the fake prompt messages with exactly
    // that text.
    const QString named = QTextArgs(TextId::DeviceUnknownModel, {QStringLiteral("LQ999")});
    const auto count = [&](const QString& text) {
        return std::count_if(prompts->messages.begin(), prompts->messages.end(),
                             [&](const FakePrompts::Shown& m) { return m.text == text; });
    };
    EXPECT_EQ(count(named), 1);

    bridge.RunOnDevice([](DeviceController&, HidBackends& b) {
        // The hook runs for each output report sent to the simulated instrument and unplugs it
        // when the id and third byte match, cutting the transfer off partway.
        b.Simulated().Instrument(0).OnOutputReport = [&b](std::uint8_t id,
                                                          std::span<const std::uint8_t> report) {
            if (id == 4 && report[2] == 5) {
                b.Simulated().Unplug(0);
            }
        };
    });
    prompts->savePath = Path(QStringLiteral("failed.LQRec"));
    prompts->answers = {true};
    // Cleared so the count below covers only this download.
    prompts->messages.clear();
    Trigger(a, DeviceCommand::DataDownload);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return prompts->LastMessage().startsWith(QText(TextId::DeviceDownloadError)); },
        20000));
    // The error heading and the cause are joined by a newline; the cause is the printf-style text
    // filled with 6 and 25.
    EXPECT_EQ(prompts->LastMessage(),
              QText(TextId::DeviceDownloadError) + "\n" +
                  ToQString(FormatPrintf(Text(TextId::DeviceCauseUnpluggedAtPage).data(), 6, 25)));
    EXPECT_EQ(count(named), 1) << "once for this download too";
    // A failed transfer leaves no file at the chosen path.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("failed.LQRec"))));
}

// Closing the wait window from the window manager is Cancel: the transfer
// stops after its page, nothing is saved, and the next Download works.
TEST_F(DeviceTest, ClosingTheWaitWindowCancelsTheDownload)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    CMainFrame& frame = *a.MainFrame();
    DeviceBridge& bridge = *a.Bridge();
    Trigger(a, DeviceCommand::Connect);
    // Incremented in the simulator's hook and read by the test, so it is atomic, and shared so the
    // hook's copy keeps it alive.
    auto pages = std::make_shared<std::atomic<int>>(0);
    bridge.RunOnDevice([pages](DeviceController&, HidBackends& b) {
        // The latency and a run of 4000 make the transfer slow enough for the window to be closed
        // while it runs; only input reports with id 8 are counted.
        b.Simulated().SetLatencyMs(5);
        b.Simulated().Instrument(0).SetRecordedRun(4000);
        b.Simulated().Instrument(0).OnInputReport =
            [pages](std::uint8_t id, std::span<std::uint8_t>) { *pages += id == 8 ? 1 : 0; };
    });
    const QString target = Path(QStringLiteral("closed.LQRec"));
    prompts->savePath = target;
    prompts->answers = {true};
    prompts->messages.clear();
    frame.Action(DeviceCommand::DataDownload)->trigger();
    // Waits for at least three counted reports so the close lands mid-transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *pages >= 3; }, 20000));
    frame.WaitDialog()->close();
    ASSERT_TRUE(bridge.Device().WaitIdle(30000));
    // The bound is 4000 / 20 = 200 counted reports; fewer shows the transfer stopped before the
    // end.
    EXPECT_LT(pages->load(), 4000 / 20) << "the transfer ended early";
    EXPECT_EQ(prompts->LastMessage(), QText(TextId::DeviceDownloadCancelled));
    EXPECT_FALSE(QFileInfo::exists(target));

    prompts->answers = {true};
    // The same target again: a cancelled transfer must not block a new one, and the file now
    // appears.
    Trigger(a, DeviceCommand::DataDownload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target); }, 60000))
        << "a later Download is not dropped";
}

} // namespace
