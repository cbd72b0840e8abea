// Start-up, settings, the exit question, record files and the views.
#include "app/CaptionBar.h"
#include "app/CommandIds.h"
#include "app/DeviceBridge.h"
#include "app/FrameDevice.h"
#include "app/MainFrame.h"
#include "device/DeviceCommand.h"
#include "qtcommon/NativePath.h"
#include "study/widgets/StudyView.h"
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <filesystem>
#include <sys/stat.h>

namespace {

using StartTest = AppFixture;

// Tests the main frame from start to exit through the AppFixture. StartApp starts an app with a
// command line and an optional record file, while ShowApp shows the window and leaves the other
// views, the record and the device bridge to FinishStart. prompts keeps every message box shown
// and answers questions from its answers list. The tests cover first-start defaults, settings that
// are written only at a normal exit, the exit question, good, bad, missing, pipe, folder and
// truncated records, the recent file list, drops, names that are not UTF-8, view switching, the
// application look and toolbar customizing. Several tests start a second app to read back what the
// first one stored.
TEST_F(StartTest, FirstStartTakesTheDefaults)
{
    CLQ310App& a = StartApp();
    // The size is kept inside the screen (800 wide under the offscreen platform).
    const QSize screen = QGuiApplication::primaryScreen()->availableVirtualSize();
    // boundedTo takes the smaller value of each side, so on an 800-wide screen the 1000 x 700
    // default comes out 800 wide.
    EXPECT_EQ(a.MainFrame()->size(), QSize(1000, 700).boundedTo(screen));
    EXPECT_EQ(a.State.DevType, 5);
    EXPECT_EQ(a.State.ReadParamInterval, 1);
    EXPECT_TRUE(a.State.EnAutoReadParam);
    EXPECT_EQ(a.Settings.TrendPos, 1);
    EXPECT_TRUE(a.Settings.DatRecFile.isEmpty());
    EXPECT_EQ(a.ApplicationLook, 215);
    // The program folder is writable here, so the data folder is next to it.
    EXPECT_EQ(a.DataFolder, Path(QStringLiteral("bin/DAT")));
    EXPECT_TRUE(QFileInfo(a.DataFolder).isDir());
    EXPECT_EQ(a.MainFrame()->DevicePaneText(), QStringLiteral("No device"));
    EXPECT_EQ(a.MainFrame()->ActiveView(), 0);
    EXPECT_EQ(a.MainFrame()->DocumentTitle(), QStringLiteral("Communication"));
}

TEST_F(StartTest, SettingsAreWrittenAtExitAndAutoRefreshComesBackOn)
{
    CLQ310App& a = StartApp();
    a.MainFrame()->resize(900, 640);
    a.State.ReadParamInterval = 7;
    a.State.EnAutoReadParam = false;
    a.State.DevType = 3;
    a.Settings.TrendPos = 2;
    // Nothing is written before a normal exit.
    EXPECT_FALSE(QSettings(SettingsFile(), QSettings::IniFormat).contains("READPARAM/DevType"));
    // The close must be accepted before Exit, since the exit question test below shows that a
    // refused close stores no size.
    EXPECT_TRUE(a.MainFrame()->close());
    a.Exit();
    {
        QSettings stored(SettingsFile(), QSettings::IniFormat);
        EXPECT_EQ(stored.value("WINSIZE/Cx").toInt(), 900);
        EXPECT_EQ(stored.value("WINSIZE/Cy").toInt(), 640);
        EXPECT_EQ(stored.value("READPARAM/DevType").toInt(), 3);
        EXPECT_EQ(stored.value("READPARAM/ReadParamInterval").toInt(), 7);
        // The flag is stored as an int, 0 for false.
        EXPECT_EQ(stored.value("READPARAM/EnAutoReadParam").toInt(), 0);
        EXPECT_EQ(stored.value("TREND/TrendPos").toInt(), 2);
    }
    CLQ310App& again = StartApp();
    EXPECT_EQ(again.MainFrame()->size(),
              QSize(900, 640).boundedTo(QGuiApplication::primaryScreen()->availableVirtualSize()));
    EXPECT_EQ(again.State.ReadParamInterval, 7);
    EXPECT_EQ(again.State.DevType, 3);
    // It was stored off, yet it reads on again after the restart: each start turns automatic
    // reading back on.
    EXPECT_TRUE(again.State.EnAutoReadParam);
}

TEST_F(StartTest, ExitQuestionKeepsOrClosesTheWindow)
{
    CLQ310App& a = StartApp();
    CMainFrame* frame = a.MainFrame();
    frame->resize(800, 600);
    // The answers list replies to questions in order; false refuses the exit.
    prompts->answers = {false};
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(prompts->LastMessage(), QStringLiteral("Are you sure to exit?"));
    EXPECT_EQ(prompts->messages.back().kind, BoxKind::Question);
    // Cx still holds the 1000 default, because only an accepted exit copies the window size into
    // Settings.
    EXPECT_EQ(a.Settings.Cx, 1000) << "a cancelled exit stores no size";

    prompts->answers = {true};
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    // The accepted close copied the 800 x 600 size into Settings.
    EXPECT_EQ(a.Settings.Cx, 800);
    EXPECT_EQ(a.Settings.Cy, 600);
}

TEST_F(StartTest, OpenRecordRefusesABadFileAndKeepsTheRecord)
{
    CLQ310App& a = StartApp();
    const QString bad = Path(QStringLiteral("bad.LQRec"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 200 bytes of a single repeated value, which no known model's record layout takes.
    file.write(QByteArray(200, '\x5a'));
    file.close();

    EXPECT_FALSE(a.MainFrame()->OpenRecord(bad));
    EXPECT_EQ(prompts->LastMessage(),
              QStringLiteral("File:%1\nCan not be opened!\n(not a record file of a known model)")
                  .arg(bad));
    EXPECT_EQ(prompts->messages.back().kind, BoxKind::Warning);
    // The refused file leaves no record loaded and the first view shown.
    EXPECT_FALSE(a.MainFrame()->Session().Loaded());
    EXPECT_EQ(a.MainFrame()->ActiveView(), 0);

    const QString good = WriteRecord(QStringLiteral("run1.LQRec"), 30);
    ASSERT_TRUE(a.MainFrame()->OpenRecord(good));
    // A missing file after a good one must fail without dropping the record already loaded.
    EXPECT_FALSE(a.MainFrame()->OpenRecord(Path(QStringLiteral("missing.LQRec"))));
    EXPECT_EQ(ShownSamples(a), 30) << "a failed open keeps the loaded record";
    // The title shows the file name without its suffix, in brackets.
    EXPECT_EQ(a.MainFrame()->DocumentTitle(), QStringLiteral("Data View[run1]"));
}

TEST_F(StartTest, OpenRecordSwitchesFromTheLiveViewOnly)
{
    CLQ310App& a = StartApp();
    CMainFrame* frame = a.MainFrame();
    const QString run = WriteRecord(QStringLiteral("run1.LQRec"), 12);
    // DevType differs from the record's own type, 1, so the checks below show that the two are
    // kept apart.
    a.State.DevType = 4;
    ASSERT_TRUE(frame->OpenRecord(run));
    // View 1 is the Data View; the open switched to it from the Communication view.
    EXPECT_EQ(frame->ActiveView(), 1);
    EXPECT_EQ(frame->DocumentTitle(), QStringLiteral("Data View[run1]"));
    EXPECT_TRUE(frame->CaptionText().startsWith(QStringLiteral("Data View  ")));
    EXPECT_EQ(a.State.DevType, 4) << "opening a record does not change the model";
    EXPECT_EQ(a.Settings.DatRecFile, run);
    EXPECT_EQ(a.MainFrame()->Session().Record()->DeviceType, 1);

    frame->SwitchView(IdViewCommunication);
    EXPECT_EQ(frame->DocumentTitle(), QStringLiteral("Communication"));

    // The open below happens while the help view is shown, so the frame must stay on help.
    frame->SwitchView(IdViewHelp);
    const QString other = WriteRecord(QStringLiteral("other.run.LQRec"), 5);
    ASSERT_TRUE(frame->OpenRecord(other));
    EXPECT_EQ(frame->ActiveView(), 2) << "the help view stays shown";
    EXPECT_EQ(frame->DocumentTitle(), QStringLiteral("Help"));
    frame->SwitchView(IdViewDataView);
    // "other.run" keeps its inner dot: only the last suffix is dropped from the title.
    EXPECT_EQ(frame->DocumentTitle(), QStringLiteral("Data View[other.run]"));
}

TEST_F(StartTest, TheWindowIsPaintedBeforeTheOtherPagesTheLibraryAndTheDevice)
{
    const QString run = WriteRecord(QStringLiteral("run1.LQRec"), 8);
    // ShowApp stops before FinishStart, so this checks the state at the first paint.
    CLQ310App& a = ShowApp({QStringLiteral("LQ310")}, run);
    CMainFrame* frame = a.MainFrame();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->ActiveView(), 0);
    // Views 1 up to kViewCount - 1 are not built yet, but their actions are already enabled.
    for (int view = 1; view < CMainFrame::kViewCount; ++view) {
        EXPECT_EQ(frame->View(view), nullptr) << view;
        EXPECT_TRUE(frame->Action(IdViewCommunication + view)->isEnabled())
            << "what the first paint shows is what the window will be";
    }
    // Neither the device bridge nor the command line's record is started or loaded before
    // FinishStart.
    EXPECT_FALSE(a.Bridge()->Started());
    EXPECT_FALSE(frame->Session().Loaded());

    a.FinishStart();
    for (int view = 1; view < CMainFrame::kViewCount; ++view) {
        EXPECT_NE(frame->View(view), nullptr) << view;
    }
    EXPECT_TRUE(a.Bridge()->Started());
    EXPECT_TRUE(frame->Session().Loaded());
    // FinishStart loads the command line's record and switches to the Data View.
    EXPECT_EQ(frame->ActiveView(), 1) << "the command line's record is shown";
}

TEST_F(StartTest, ACommandBeforeTheStartFinishedMakesWhatItNeeds)
{
    CLQ310App& a = ShowApp({QStringLiteral("LQ310")});
    CMainFrame* frame = a.MainFrame();
    // Switching to view 3 before the start is finished builds that view on demand, and view 1 with
    // it.
    frame->SwitchView(IdViewLibrary);
    EXPECT_EQ(frame->ActiveView(), 3);
    EXPECT_NE(frame->View(1), nullptr);
    // The widget count is taken before FinishStart; the same count after it shows FinishStart
    // reused the views already built.
    const qsizetype widgets = frame->findChildren<QWidget*>().size();
    a.FinishStart();
    EXPECT_EQ(frame->ActiveView(), 3) << "the user's view stays";
    EXPECT_EQ(frame->findChildren<QWidget*>().size(), widgets) << "nothing is made twice";

    CLQ310App& b = ShowApp({QStringLiteral("LQ310")});
    // A Connect command sent before FinishStart starts the bridge itself and connects.
    Trigger(b, DeviceCommand::Connect);
    EXPECT_TRUE(b.Bridge()->Started());
    EXPECT_TRUE(b.Device()->IsConnected());
}

TEST_F(StartTest, CommandLineFileIsOpenedAndAddedToTheRecentList)
{
    const QString run = WriteRecord(QStringLiteral("run1.LQRec"), 8);
    CLQ310App& a = StartApp({}, run);
    EXPECT_TRUE(a.MainFrame()->Session().Loaded());
    ASSERT_EQ(a.Recent.Entries().size(), 1);
    EXPECT_EQ(a.Recent.Entries().front(), run);

    // The second app gets a missing file; it still shows its window, and its recent list is empty
    // because the first app never ran a normal exit.
    CLQ310App& b = StartApp({}, Path(QStringLiteral("nothing.LQRec")));
    EXPECT_FALSE(b.MainFrame()->Session().Loaded());
    EXPECT_TRUE(b.MainFrame()->isVisible());
    EXPECT_TRUE(b.Recent.Entries().isEmpty()) << "nothing was saved by the first run's kill";
}

TEST_F(StartTest, RecentEntryOfAGoneFileIsDropped)
{
    CLQ310App& a = StartApp();
    const QString kept = WriteRecord(QStringLiteral("kept.LQRec"), 4);
    const QString gone = WriteRecord(QStringLiteral("gone.LQRec"), 4);
    a.MainFrame()->AddRecentFile(kept);
    a.MainFrame()->AddRecentFile(gone);
    // Newest first: gone was added last, so it heads the list.
    ASSERT_EQ(a.Recent.Entries(), (QStringList{gone, kept}));
    ASSERT_TRUE(QFile::remove(gone));

    // The menu lists both entries; the gone one is picked from it.
    QAction* entry = nullptr;
    for (QAction* action : a.MainFrame()->FileMenu()->actions()) {
        // The loop keeps the last visible action whose data is the first recent id.
        if (action->data().toInt() == IdRecentFileFirst && action->isVisible()) {
            entry = action;
        }
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->text().endsWith(QStringLiteral("gone.LQRec")));
    // Opening the gone file fails with a "File:" message and drops its entry, leaving only kept.
    entry->trigger();
    EXPECT_EQ(a.Recent.Entries(), QStringList{kept});
    EXPECT_TRUE(prompts->LastMessage().startsWith(QStringLiteral("File:")));

    // The same id now refers to kept, which moved into first place, and opens it.
    a.MainFrame()->OnCommand(IdRecentFileFirst);
    EXPECT_EQ(a.Recent.Entries(), QStringList{kept});
    EXPECT_TRUE(a.MainFrame()->Session().Loaded());

    // The list survives a normal exit.
    a.Exit();
    CLQ310App& again = StartApp();
    EXPECT_EQ(again.Recent.Entries(), QStringList{kept});
}

TEST_F(StartTest, DroppedFilesOpenOneRecordOrAStudy)
{
    CLQ310App& a = StartApp();
    const QString first = WriteRecord(QStringLiteral("first.LQRec"), 3);
    const QString second = WriteRecord(QStringLiteral("second.LQRec"), 6);
    EXPECT_TRUE(a.MainFrame()->acceptDrops());
    // A single dropped file opens as the record in the Data View.
    a.MainFrame()->OpenDroppedFiles({second});
    EXPECT_EQ(ShownSamples(a), 6);
    EXPECT_EQ(a.MainFrame()->DocumentTitle(), QStringLiteral("Data View[second]"));

    // Several files are compared in a study window; the Data View stays.
    a.MainFrame()->OpenDroppedFiles({first, second});
    const QList<StudyView*> studies = a.MainFrame()->findChildren<StudyView*>();
    ASSERT_EQ(studies.size(), 1);
    ASSERT_NE(studies.front()->CurrentStudy(), nullptr)
        << studies.front()->ErrorText().toStdString();
    EXPECT_EQ(studies.front()->CurrentStudy()->loggers.size(), 2u);
    EXPECT_TRUE(studies.front()->isWindow());
    EXPECT_EQ(a.MainFrame()->DocumentTitle(), QStringLiteral("Data View[second]"));
    studies.front()->close();
}

TEST_F(StartTest, ANameThatIsNotUtf8OpensByEveryWay)
{
    // Latin-1 "café": what an old archive or another system's share carries.
    const QString run = WriteRecord(PathFromNative(std::string_view("caf\xe9-run.LQRec")), 7);
    const std::filesystem::path onDisk = FsPathFromPath(run);
    ASSERT_TRUE(std::filesystem::exists(onDisk));
    // The file is removed when the scope ends, even when an ASSERT returns early.
    struct RemoveAtEnd
    {
        std::filesystem::path path;
        ~RemoveAtEnd() { std::filesystem::remove(path); } // QTemporaryDir cannot name it
    } removeAtEnd{onDisk};

    CLQ310App& a = StartApp({}, run); // as main() hands it on from argv
    ASSERT_TRUE(a.MainFrame()->Session().Loaded()) << prompts->LastMessage().toStdString();
    EXPECT_EQ(ShownSamples(a), 7);
    // RecordPath keeps the bytes of the name on disk, not a re-encoded name.
    EXPECT_EQ(a.State.RecordPath, onDisk.native());
    // The title shows a substitute character for the byte that is not UTF-8, while the stored path
    // keeps the byte itself.
    EXPECT_EQ(a.MainFrame()->DocumentTitle(), QString::fromUtf8("Data View[caf\xef\xbf\xbd-run]"));
    ASSERT_EQ(a.Recent.Entries().size(), 1);
    a.Exit();

    // The recent list and the last record survive the settings file.
    CLQ310App& again = StartApp();
    ASSERT_EQ(again.Recent.Entries().size(), 1);
    // NativeFromPath recovers the bytes from the stored entry, so the settings file kept them
    // whole.
    EXPECT_EQ(NativeFromPath(again.Recent.Entries().front()), onDisk.native());
    EXPECT_EQ(again.State.RecordPath, onDisk.native());
    again.MainFrame()->OnCommand(IdRecentFileFirst);
    EXPECT_TRUE(again.MainFrame()->Session().Loaded()) << prompts->LastMessage().toStdString();

    // A file manager's drop percent-encodes the byte.
    CLQ310App& third = StartApp();
    QMimeData data;
    // The URI list is built by hand: the folder is percent-encoded with its slashes kept, then the
    // raw byte follows as %E9, and the drop must turn it back into the byte on disk.
    data.setData(QStringLiteral("text/uri-list"),
                 "file://" +
                     QUrl::toPercentEncoding(QString::fromStdString(onDisk.parent_path()), "/") +
                     "/caf%E9-run.LQRec\r\n");
    // The enter event comes before the drop, as in a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(third.MainFrame(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(third.MainFrame(), &drop);
    EXPECT_TRUE(third.MainFrame()->Session().Loaded()) << prompts->LastMessage().toStdString();
    EXPECT_EQ(third.State.RecordPath, onDisk.native());
}

TEST_F(StartTest, OpeningAFifoOrFolderNeverWaitsAndSaysWhy)
{
    CLQ310App& a = StartApp();
    const QString fifo = Path(QStringLiteral("pipe.LQRec"));
    // mkfifo makes a named pipe that only the owner can read and write; opening a pipe for reading
    // can block until a writer appears, so OpenRecord must refuse it with a message instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = Path(QStringLiteral("folder.LQRec"));
    // A folder with the record suffix, so the name alone cannot tell it from a file.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(a.MainFrame()->OpenRecord(fifo));
    EXPECT_TRUE(prompts->LastMessage().endsWith(QStringLiteral("(a named pipe, not a file)")))
        << prompts->LastMessage().toStdString();
    EXPECT_FALSE(a.MainFrame()->OpenRecord(folder));
    EXPECT_TRUE(prompts->LastMessage().endsWith(QStringLiteral("(a folder, not a file)")));
}

TEST_F(StartTest, ATruncatedRecordIsSaidOnce)
{
    CLQ310App& a = StartApp();
    const QString run = WriteRecord(QStringLiteral("cut.LQRec"), 30);
    QFile file(run);
    // Cutting ten samples off the end leaves a header that announces 30 records in a file holding
    // 20.
    ASSERT_TRUE(file.resize(file.size() - 10 * BytesPerSample(DeviceLQ310)));
    const auto before = prompts->messages.size();
    ASSERT_TRUE(a.MainFrame()->OpenRecord(run));
    // Exactly one new message, not one per place that notices the cut.
    ASSERT_EQ(prompts->messages.size(), before + 1);
    EXPECT_EQ(prompts->LastMessage(),
              QStringLiteral("The file is truncated: it announces 30 records but holds 20."));
    // The caption keeps saying it, and names the zone of the times shown.
    EXPECT_TRUE(a.MainFrame()->CaptionText().contains(prompts->LastMessage()))
        << a.MainFrame()->CaptionText().toStdString();
    // The zone's offset in the ISO 8601 form the program's own outputs use.
    EXPECT_TRUE(a.MainFrame()->CaptionText().contains(
        QRegularExpression(QStringLiteral("  Time Zone:[^,]+, UTC[+-]\\d\\d:\\d\\d"))))
        << a.MainFrame()->CaptionText().toStdString();
    // Opening a whole record clears the truncation note from the caption.
    ASSERT_TRUE(a.MainFrame()->OpenRecord(WriteRecord(QStringLiteral("whole.LQRec"), 5)));
    EXPECT_FALSE(a.MainFrame()->CaptionText().contains(QStringLiteral("truncated")));
}

TEST_F(StartTest, ADropIsTakenAsACopyNeverAMove)
{
    CLQ310App& a = StartApp();
    const QString run = WriteRecord(QStringLiteral("dropped.LQRec"), 3);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(run)});
    // Qt delivers a drop to the widget the drag entered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // The drag asks for a move; the frame must turn it into a copy in both events, so the source
    // is never told to remove the file.
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(a.MainFrame(), &enter);
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(a.MainFrame(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(ShownSamples(a), 3);
}

TEST_F(StartTest, RecentListHoldsEightNewestFirst)
{
    // A list on its own, with no app.
    RecentFileList list;
    for (int i = 0; i < 10; ++i) {
        list.Add(Path(QStringLiteral("r%1.LQRec").arg(i)));
    }
    // After r0 to r9, the list holds the 8 newest, r9 down to r2; adding r5 again moves it to the
    // front, giving r5, r9, r8, r7, r6, r4, r3, r2, with r1 and r0 gone and r5 listed once.
    list.Add(Path(QStringLiteral("r5.LQRec")));
    ASSERT_EQ(list.Entries().size(), 8);
    EXPECT_EQ(list.Entries()[0], Path(QStringLiteral("r5.LQRec")));
    EXPECT_EQ(list.Entries()[1], Path(QStringLiteral("r9.LQRec")));
    EXPECT_FALSE(list.Entries().contains(Path(QStringLiteral("r1.LQRec"))));
    EXPECT_EQ(list.Entries().count(Path(QStringLiteral("r5.LQRec"))), 1);
}

TEST_F(StartTest, SwitchingToTheShownViewChangesNothing)
{
    CLQ310App& a = StartApp();
    CMainFrame* frame = a.MainFrame();
    // The marker shows that switching to the view already shown leaves the caption alone.
    frame->CaptionBar()->SetText(QStringLiteral("marker"));
    frame->SwitchView(IdViewCommunication);
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("marker"));
    auto* help = qobject_cast<QTextBrowser*>(frame->View(2));
    ASSERT_NE(help, nullptr);
    // The help view is built at start, but it gets its source only when first shown.
    EXPECT_TRUE(help->source().isEmpty()) << "the help document waits until it is shown";
    frame->SwitchView(IdViewHelp);
    EXPECT_EQ(frame->ActiveView(), 2);
    EXPECT_FALSE(help->source().isEmpty());
    // The caption is the view's name followed by two spaces, the same form as the Data View's
    // prefix.
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("Help  "));
    EXPECT_TRUE(frame->Action(IdViewHelp)->isChecked());
    EXPECT_FALSE(frame->Action(IdViewCommunication)->isChecked());
}

TEST_F(StartTest, ApplicationLookIsStoredAndAppliedAtStart)
{
    CLQ310App& a = StartApp();
    // Look 216 replaces the default 215, and its action becomes the checked one.
    a.MainFrame()->Action(216)->trigger();
    EXPECT_EQ(a.ApplicationLook, 216);
    EXPECT_TRUE(a.MainFrame()->Action(216)->isChecked());
    EXPECT_FALSE(a.MainFrame()->Action(215)->isChecked());
    CLQ310App& again = StartApp();
    EXPECT_EQ(again.ApplicationLook, 216);
    EXPECT_LT(again.MainFrame()->palette().color(QPalette::Window).lightness(), 100)
        << "the black look is a dark palette";
    again.MainFrame()->Action(215)->trigger();
}

// Toolbar entries as ids, with 0 for a separator.
QList<int> ToolBarLayout(const CMainFrame& frame)
{
    QList<int> ids;
    for (const QAction* action : frame.StandardToolBar()->actions()) {
        // A separator is stored as 0; every other entry as the command id in its data.
        ids << (action->isSeparator() ? 0 : action->data().toInt());
    }
    return ids;
}

TEST_F(StartTest, CustomizedToolbarKeepsItsButtonsAcrossStarts)
{
    CLQ310App& a = StartApp();
    CMainFrame& frame = *a.MainFrame();
    // Nine buttons in five groups, with a 0 for each separator between groups.
    const QList<int> full{CommandNumber(DeviceCommand::Connect),
                          CommandNumber(DeviceCommand::Disconnect),
                          0,
                          IdFileOpen,
                          IdExport,
                          0,
                          CommandNumber(DeviceCommand::DataDownload),
                          CommandNumber(DeviceCommand::SetParameters),
                          0,
                          CommandNumber(DeviceCommand::SetTime),
                          CommandNumber(DeviceCommand::Refresh),
                          0,
                          IdAppAbout};
    EXPECT_EQ(ToolBarLayout(frame), full);
    {
        // The frame parents the menu; it goes before the frame does.
        const std::unique_ptr<QMenu> context(frame.createPopupMenu());
        ASSERT_NE(context, nullptr);
        // The context menu's last entry is Customize.
        EXPECT_EQ(context->actions().constLast(), frame.Action(IdCustomize));
    }

    // Cancel changes nothing.
    frame.Action(IdCustomize)->trigger();
    // Nine buttons are offered, the separators are not.
    EXPECT_EQ(prompts->customizeOffered, 9);
    EXPECT_EQ(ToolBarLayout(frame), full);

    // A whole group hidden leaves one separator, an end group none.
    prompts->customize =
        QSet<int>{CommandNumber(DeviceCommand::Connect), CommandNumber(DeviceCommand::Disconnect),
                  CommandNumber(DeviceCommand::SetTime), IdAppAbout};
    frame.Action(IdCustomize)->trigger();
    const QList<int> trimmed{IdFileOpen,
                             IdExport,
                             0,
                             CommandNumber(DeviceCommand::DataDownload),
                             CommandNumber(DeviceCommand::SetParameters),
                             0,
                             CommandNumber(DeviceCommand::Refresh)};
    EXPECT_EQ(ToolBarLayout(frame), trimmed);
    // Hidden from the toolbar only; the action stays visible for the menu.
    EXPECT_TRUE(frame.Action(DeviceCommand::Connect)->isVisible()) << "the menu keeps the command";

    EXPECT_TRUE(frame.close());
    a.Exit();
    CLQ310App& again = StartApp();
    // The trimmed layout comes back after an exit and a new start.
    EXPECT_EQ(ToolBarLayout(*again.MainFrame()), trimmed);
    // An empty set hides nothing, so every button returns.
    prompts->customize = QSet<int>{};
    again.MainFrame()->Action(IdCustomize)->trigger();
    EXPECT_EQ(ToolBarLayout(*again.MainFrame()), full);
}

} // namespace
