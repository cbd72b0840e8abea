// What the window tells the user about the record library.
#include "app/CommandIds.h"
#include "app/FrameDevice.h"
#include "app/MainFrame.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueSetting.h"
#include "catalogue/RecordScan.h"
#include "catalogue/widgets/LibraryTableModel.h"
#include "catalogue/widgets/LibraryView.h"
#include "qtcommon/NativePath.h"
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTableView>
#include <QTest>

namespace {

using LibraryTest = AppFixture;

// The visible message box whose text contains `part`, if any.
QMessageBox* BoxSaying(const QString& part)
{
    // Top-level widgets are scanned because the box is non-modal and not returned to the test. The
    // first visible box whose text matches wins, and nullptr means none is showing yet.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box != nullptr && box->isVisible() && box->text().contains(part)) {
            return box;
        }
    }
    return nullptr;
}

TEST_F(LibraryTest, ADownloadTheLibraryCannotTakeIsSavedAndTheUserIsTold)
{
    {
        // The chosen catalogue; the default one (the fixture's) keeps the queue.
        QSettings store(SettingsFile(), QSettings::IniFormat);
        // Only the chosen catalogue lies under "blocker". The fixture's catalogue, from the
        // environment variable, stays usable for the queue.
        store.setValue(kCatalogueSettingKey, Path(QStringLiteral("blocker/lib.sqlite")));
    }
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    Trigger(a, DeviceCommand::Connect);
    ASSERT_TRUE(a.Device()->IsConnected());
    const QString target = Path(QStringLiteral("kept.LQRec"));
    prompts->savePath = target;
    // A single true answers the download's question.
    prompts->answers = {true};
    // The library goes away once the download was allowed to start (its
    // trail could take it): a catalogue inside a plain file can never be
    // opened again, not even by root.
    prompts->whileQuestionOpen = [this] {
        // The folder is replaced by a plain file of the same name, so the chosen catalogue path
        // now runs through a file.
        QDir(Path(QStringLiteral("blocker"))).removeRecursively();
        QFile blocker(Path(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    };

    Trigger(a, DeviceCommand::DataDownload);
    // The record file has to appear before the box is looked for. Both waits are bounded at 20 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target); }, 20000));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The assignment inside the predicate keeps the found box for the checks after the
            // wait.
            return (box = BoxSaying(QStringLiteral("but not in the record library"))) != nullptr;
        },
        20000));
    EXPECT_TRUE(box->text().startsWith(target)) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QStringLiteral("It is added the next time")))
        << "the record is queued, and the box says so: " << box->text().toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_FALSE(box->isModal() && box->windowModality() == Qt::ApplicationModal)
        << "the saved record stays usable while the box is open";
    // View 1 is the Data View.
    EXPECT_EQ(a.MainFrame()->ActiveView(), 1) << "the record is shown all the same";
    EXPECT_TRUE(box->text().contains(QStringLiteral("blocker/lib.sqlite"))) << "with the cause";
    box->close();
}

} // namespace

namespace {

TEST_F(LibraryTest, OpeningARecordFromTheLibraryShowsItsDataView)
{
    CLQ310App& a = StartApp();
    CMainFrame& frame = *a.MainFrame();
    // View 3 must be the LibraryView. qobject_cast gives nullptr otherwise, and the ASSERT stops
    // the test there.
    auto* library = qobject_cast<LibraryView*>(frame.View(3));
    ASSERT_NE(library, nullptr);
    const QString record = WriteRecord(QStringLiteral("kept.LQRec"), 12);
    // AddFolders scans in the background, so the test waits until the view is idle and holds
    // exactly one row.
    library->AddFolders({QFileInfo(record).absolutePath()});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !library->Busy() && library->Table()->model()->rowCount() == 1; }, 10000));
    frame.SwitchView(IdViewLibrary);
    // Pending events are processed so the view switch is complete before the key press.
    QApplication::processEvents();

    QTableView* table = library->Table();
    table->setCurrentIndex(table->model()->index(0, 0));
    // Return on the current row opens that record.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(frame.ActiveView(), 1) << "the Data View, showing the record";
    EXPECT_EQ(ShownSamples(a), 12);
    // The session keeps the native form of the path, so the expected path is converted the same
    // way.
    EXPECT_EQ(frame.Session().Path(), NativeFromPath(record));
}

} // namespace

namespace {

// Open starts in the folder the last record was opened from, across starts.
TEST_F(LibraryTest, OpenStartsWhereTheLastRecordWasOpened)
{
    QDir().mkpath(Path(QStringLiteral("field")));
    const QString record = WriteRecord(QStringLiteral("field/run.LQRec"), 5);
    CLQ310App& a = StartApp();
    prompts->openPath = record;
    a.MainFrame()->Action(IdFileOpen)->trigger();
    EXPECT_EQ(a.MainFrame()->Session().Path(), NativeFromPath(record));
    prompts->openPath.clear();
    a.Exit();

    CLQ310App& again = StartApp();
    again.MainFrame()->Action(IdFileOpen)->trigger();
    EXPECT_EQ(prompts->openProposed, Path(QStringLiteral("field")));
}

} // namespace

namespace {

// A record catalogued on another computer (its file is on no path here) opens
// from the bytes the library keeps, and the caption says where it came from.
TEST_F(LibraryTest, ARecordWhoseFileIsNotHereOpensFromTheCatalogue)
{
    // The cache is redirected into the test folder, where the copy from the catalogue is expected
    // below.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Path(QStringLiteral("cache"))));
    QDir().mkpath(Path(QStringLiteral("elsewhere")));
    const QString record = WriteRecord(QStringLiteral("elsewhere/run.LQRec"), 17);
    // The hash is taken before the file is deleted, to compare with the copy rebuilt from the
    // catalogue.
    const std::string sha = Sha256OfFile(FsPathFromPath(record));
    {
        // The catalogue is opened in its own scope, so it is closed before the app opens the same
        // database.
        std::string error;
        const auto catalogue =
            Catalogue::Open(Path(QStringLiteral("catalogue.sqlite")).toStdString(), &error);
        ASSERT_NE(catalogue, nullptr) << error;
        ASSERT_TRUE(catalogue->SetKeepsRecordBytes(true));
        ASSERT_TRUE(catalogue->IndexFile(FsPathFromPath(record)));
    }
    // With the source folder gone, the record's bytes exist only in the catalogue.
    ASSERT_TRUE(QDir(Path(QStringLiteral("elsewhere"))).removeRecursively());

    CLQ310App& a = StartApp();
    CMainFrame& frame = *a.MainFrame();
    auto* library = qobject_cast<LibraryView*>(frame.View(3));
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !library->Busy() && library->Table()->model()->rowCount() == 1; }, 10000));
    frame.SwitchView(IdViewLibrary);
    QTableView* table = library->Table();
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Return);

    EXPECT_EQ(frame.ActiveView(), 1) << "the Data View, showing the record";
    EXPECT_EQ(ShownSamples(a), 17);
    const QString shown = PathFromNative(frame.Session().Path());
    EXPECT_TRUE(shown.startsWith(Path(QStringLiteral("cache/quorvel/records/"))))
        << shown.toStdString();
    // Equal hashes mean the cached copy is byte for byte the indexed file.
    EXPECT_EQ(Sha256OfFile(FsPathFromPath(shown)), sha);
    EXPECT_TRUE(frame.CaptionText().contains(QStringLiteral("(opened from the catalogue)")))
        << frame.CaptionText().toStdString();

    // The copy is not a record of its own in the library.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->Busy(); }, 10000));
    // The reload happens after the view is idle. Still one row with one path means the cache copy
    // was not indexed as a second record or a second location.
    library->Reload();
    EXPECT_EQ(library->Table()->model()->rowCount(), 1);
    EXPECT_EQ(library->Model()->Entry(0)->paths.size(), 1u);
    qunsetenv("XDG_CACHE_HOME");
}

} // namespace
