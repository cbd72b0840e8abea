// The Library view as a user meets it: the table, the search, opening a
// record, watched folders and a catalogue that cannot be used.
#include "catalogue/widgets/LibraryView.h"

#include "catalogue/PendingRecords.h"
#include "catalogue/widgets/CatalogueSettingsDialog.h"
#include "catalogue/widgets/LibraryTableModel.h"
#include "device/SavedRuns.h"
#include "tests/catalogue/RecordFixtures.h"
#include "tests/common/TestFolder.h"
#include "tests/common/UtcQtApplication.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new UtcQtApplicationEnvironment);

class LibraryViewTest : public TestFolderFixture
{
protected:
    LibraryViewTest() : TestFolderFixture("quorvel-library-view-") {}

    QString Setting() const
    {
        return QString::fromStdString((m_dir / "catalogue.sqlite").string());
    }

    // Waits until every indexing pass queued so far has ended.
    static bool WaitIdle(LibraryView& view, int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (view.Busy() && timer.elapsed() < ms) {
            QTest::qWait(20);
        }
        return !view.Busy();
    }

    static QStringList Serials(LibraryView& view)
    {
        QStringList serials;
        const QAbstractItemModel* shown = view.Table()->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            serials << shown->index(row, LibraryTableModel::ColumnSerial).data().toString();
        }
        return serials;
    }
};

// A file downloaded from an instrument of unknown model reads as the first
// model; the list marks it with the instrument's own name.
TEST_F(LibraryViewTest, ADownloadOfAnUnknownModelIsMarked)
{
    const char* old = std::getenv("QUORVEL_CATALOGUE");
    const std::string kept = old != nullptr ? old : "";
    ::setenv("QUORVEL_CATALOGUE", (m_dir / "catalogue.sqlite").c_str(), 1);
    const fs::path unknown =
        WriteRecord(m_dir / "recs" / "u.LQRec", {.seed = 1, .serial = "UUU", .start = 1400000000});
    const fs::path known =
        WriteRecord(m_dir / "recs" / "k.LQRec", {.seed = 2, .serial = "KKK", .start = 1300000000});
    const SavedRuns saved(SavedRunsFile());
    ASSERT_TRUE(saved.Remember(TestParam{}, unknown, "LQ999"));
    ASSERT_TRUE(saved.Remember(TestParam{}, known, "LQ310"));

    LibraryView view(Setting());
    view.AddFolders({QString::fromStdString((m_dir / "recs").string())});
    ASSERT_TRUE(WaitIdle(view));
    const QAbstractItemModel* shown = view.Table()->model();
    ASSERT_EQ(Serials(view), (QStringList{"UUU", "KKK"}));
    const QModelIndex marked = shown->index(0, LibraryTableModel::ColumnModel);
    EXPECT_EQ(marked.data().toString(), "LQ310 (LQ999)");
    EXPECT_TRUE(marked.data(Qt::ToolTipRole).toString().contains("LQ999"));
    const QModelIndex plain = shown->index(1, LibraryTableModel::ColumnModel);
    EXPECT_EQ(plain.data().toString(), "LQ310");
    EXPECT_FALSE(plain.data(Qt::ToolTipRole).isValid());

    if (old != nullptr) {
        ::setenv("QUORVEL_CATALOGUE", kept.c_str(), 1);
    } else {
        ::unsetenv("QUORVEL_CATALOGUE");
    }
}

TEST_F(LibraryViewTest, SearchSortAndDoubleClickOpen)
{
    WriteRecord(m_dir / "recs" / "a.LQRec", {.seed = 1, .serial = "AAA", .start = 1400000000});
    WriteRecord(m_dir / "recs" / "b.LQRec", {.seed = 2, .serial = "BBB", .start = 1300000000});
    LibraryView view(Setting());
    ASSERT_TRUE(view.Available());
    view.AddFolders({QString::fromStdString((m_dir / "recs").string())});
    ASSERT_TRUE(WaitIdle(view));
    EXPECT_EQ(Serials(view), (QStringList{"AAA", "BBB"})) << "newest run first";

    view.Table()->sortByColumn(LibraryTableModel::ColumnStart, Qt::AscendingOrder);
    EXPECT_EQ(Serials(view), (QStringList{"BBB", "AAA"}));
    // Run times with four-digit years, whatever the edition's list shows.
    EXPECT_EQ(view.Table()->model()->index(1, LibraryTableModel::ColumnStart).data().toString(),
              QStringLiteral("2014-05-13 16:53:20"));

    view.SearchBox()->setText("bbb");
    QTest::qWait(300);
    EXPECT_EQ(Serials(view), (QStringList{"BBB"}));

    // A real double-click, then Enter on the current row: one request each.
    view.resize(800, 400);
    view.show();
    QSignalSpy open(&view, &LibraryView::OpenRequested);
    const QModelIndex cell = view.Table()->model()->index(0, 0);
    const QPoint centre = view.Table()->visualRect(cell).center();
    // As a mouse sends it: a click, then the second press as a double-click.
    QTest::mouseClick(view.Table()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view.Table()->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString().toStdString(), (m_dir / "recs" / "b.LQRec").string());
    view.Table()->setCurrentIndex(cell);
    QTest::keyClick(view.Table(), Qt::Key_Return);
    ASSERT_EQ(open.count(), 2);
    EXPECT_EQ(open.at(1).at(0).toString().toStdString(), (m_dir / "recs" / "b.LQRec").string());
}

TEST_F(LibraryViewTest, RecordCopiedIntoAWatchedFolderAppearsAndJunkIsRefused)
{
    const fs::path folder = m_dir / "watched";
    WriteRecord(folder / "first.LQRec", {.seed = 1});
    LibraryView view(Setting());
    view.AddFolders({QString::fromStdString(folder.string())});
    ASSERT_TRUE(WaitIdle(view));
    ASSERT_EQ(view.Model()->rowCount(), 1);

    QElapsedTimer timer;
    timer.start();
    WriteRecord(folder / "second.LQRec", {.seed = 2});
    WriteBytes(folder / "broken.LQRec", "garbage");
    WriteBytes(folder / "readme.txt", "ignored");
    while (view.Model()->rowCount() < 2 && timer.elapsed() < 5000) {
        QTest::qWait(50);
    }
    EXPECT_EQ(view.Model()->rowCount(), 2) << "within 5 s";
    ASSERT_TRUE(WaitIdle(view));
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    const bool refusedShown = std::any_of(labels.begin(), labels.end(), [](const QLabel* l) {
        return l->toolTip().contains("broken.LQRec") && l->text().contains("refused files: 1");
    });
    EXPECT_TRUE(refusedShown);
}

TEST_F(LibraryViewTest, OpenedRecordChangedSinceItWasCataloguedIsReported)
{
    const fs::path file = WriteRecord(m_dir / "run.LQRec", {.seed = 1});
    LibraryView view(Setting());
    QSignalSpy checked(&view, &LibraryView::RecordChecked);
    const QString path = QString::fromStdString(file.string());
    view.CatalogueRecord(path, true);
    ASSERT_TRUE(WaitIdle(view));
    view.CatalogueRecord(path, false);
    ASSERT_TRUE(WaitIdle(view));
    WriteRecord(file, {.seed = 2});
    view.CatalogueRecord(path, false);
    ASSERT_TRUE(WaitIdle(view));
    ASSERT_EQ(checked.count(), 2);
    EXPECT_FALSE(checked.at(0).at(1).toBool());
    EXPECT_TRUE(checked.at(1).at(1).toBool());
}

TEST_F(LibraryViewTest, DamagedCatalogueSaysWhyAndStaysOutOfTheWay)
{
    WriteBytes(m_dir / "catalogue.sqlite", std::string(4096, 'z'));
    LibraryView view(Setting());
    EXPECT_FALSE(view.Available());
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    const bool said = std::any_of(labels.begin(), labels.end(), [](const QLabel* l) {
        return l->isVisibleTo(l->parentWidget()) && l->text().contains("not available") &&
               l->text().contains("damaged");
    });
    EXPECT_TRUE(said);
    view.CatalogueRecord("/nowhere.LQRec", false); // ignored, no crash
    EXPECT_FALSE(view.Busy());
}

// Many records are read a screenful at a time, in the order the user clicked,
// and the count still says how many there are.
TEST_F(LibraryViewTest, ManyRecordsAreReadAsTheTableScrollsInTheClickedOrder)
{
    constexpr int kRecords = 250;
    for (int i = 0; i < kRecords; ++i) {
        char serial[8];
        std::snprintf(serial, sizeof serial, "S%03d", i);
        WriteRecord(m_dir / "many" / ("r" + std::to_string(i) + ".LQRec"),
                    {.seed = i,
                     .serial = serial,
                     .start = 1500000000u + static_cast<std::uint32_t>(i) * 60u});
    }
    LibraryView view(Setting());
    view.AddFolders({QString::fromStdString((m_dir / "many").string())});
    ASSERT_TRUE(WaitIdle(view, 30000));
    LibraryTableModel& model = *view.Model();
    EXPECT_EQ(model.Total(), kRecords);
    EXPECT_LT(model.rowCount(), kRecords) << "only the first page is read";
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* l) { return l->text().startsWith("250 records"); }));

    while (model.canFetchMore({})) {
        model.fetchMore({});
    }
    const QStringList all = Serials(view);
    ASSERT_EQ(all.size(), kRecords);
    EXPECT_EQ(all.front(), "S249") << "newest run first";
    EXPECT_EQ(all.back(), "S000");
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), kRecords) << "no page overlaps";

    view.Table()->sortByColumn(LibraryTableModel::ColumnSerial, Qt::AscendingOrder);
    EXPECT_EQ(model.Entry(0)->record.serial, "S000");
    EXPECT_LT(model.rowCount(), kRecords) << "read again from the first page";
}

// Choosing another catalogue takes effect at once; one that cannot be reached
// says so and leaves the way back open.
TEST_F(LibraryViewTest, ReopenShowsTheChosenCatalogueAndSurvivesAnUnreachableOne)
{
    WriteRecord(m_dir / "a" / "a.LQRec", {.seed = 1, .serial = "AAA"});
    WriteRecord(m_dir / "b" / "b.LQRec", {.seed = 2, .serial = "BBB"});
    const QString first = Setting();
    const QString second = QString::fromStdString((m_dir / "second.sqlite").string());
    {
        LibraryView other(second);
        other.AddFolders({QString::fromStdString((m_dir / "b").string())});
        ASSERT_TRUE(WaitIdle(other));
    }
    LibraryView view(first);
    view.AddFolders({QString::fromStdString((m_dir / "a").string())});
    ASSERT_TRUE(WaitIdle(view));
    ASSERT_EQ(Serials(view), QStringList{"AAA"});

    ASSERT_TRUE(view.Reopen(second));
    ASSERT_TRUE(WaitIdle(view));
    EXPECT_EQ(Serials(view), QStringList{"BBB"});
    EXPECT_EQ(view.Setting(), second);

    EXPECT_FALSE(view.Reopen("postgresql://quorvel@127.0.0.1:1/none"));
    EXPECT_FALSE(view.Available());
    EXPECT_TRUE(Serials(view).isEmpty());
    EXPECT_TRUE(view.UnavailableNote()->isVisibleTo(&view));
    EXPECT_TRUE(view.UnavailableNote()->text().contains("not available"));
    EXPECT_TRUE(view.SettingsButton()->isEnabled());
    view.CatalogueRecord(QString::fromStdString((m_dir / "a" / "a.LQRec").string()), true);
    EXPECT_FALSE(view.Busy()) << "no catalogue, no indexing";

    ASSERT_TRUE(view.Reopen(first));
    ASSERT_TRUE(WaitIdle(view));
    EXPECT_EQ(Serials(view), QStringList{"AAA"});
    EXPECT_FALSE(view.UnavailableNote()->isVisibleTo(&view));
    EXPECT_TRUE(view.SearchBox()->isEnabled());
}

TEST_F(LibraryViewTest, SettingsDialogKeepsTheSharedFieldsAndTestsOffTheGuiThread)
{
    const QString url = "postgresql://lab:p%40ss@db.example:6543/records?sslmode=require";
    CatalogueSettingsDialog shared(url);
    EXPECT_EQ(shared.Setting(), url);
    auto* local = shared.findChildren<QRadioButton*>().at(0);
    local->setChecked(true);
    EXPECT_EQ(shared.Setting(), "") << "this computer's default file";

    CatalogueSettingsDialog dialog(Setting());
    EXPECT_EQ(dialog.Setting(), Setting());
    QSignalSpy tested(&dialog, &CatalogueSettingsDialog::Tested);
    dialog.TestConnection();
    EXPECT_TRUE(dialog.Testing());
    ASSERT_TRUE(tested.wait(10000));
    EXPECT_TRUE(tested.at(0).at(0).toBool());
    EXPECT_TRUE(dialog.Answer()->text().startsWith("Connected: SQLite 3."))
        << dialog.Answer()->text().toStdString();
    EXPECT_TRUE(dialog.Answer()->text().endsWith(", 0 records."));

    CatalogueSettingsDialog unreachable("postgresql://quorvel@127.0.0.1:1/none");
    QSignalSpy failed(&unreachable, &CatalogueSettingsDialog::Tested);
    unreachable.TestConnection();
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_FALSE(failed.at(0).at(0).toBool());
    EXPECT_TRUE(unreachable.Answer()->text().startsWith("Cannot connect: "));

    const QList<QLineEdit*> fields = unreachable.findChildren<QLineEdit*>();
    fields.at(0)->clear(); // the host
    EXPECT_FALSE(unreachable.Complete());
}

// OK on a shared choice whose test fails keeps the dialog open with the
// reason, the password masked: the caller never gets a broken catalogue to
// store. This computer's file needs no test.
TEST_F(LibraryViewTest, SettingsDialogRefusesOnOkAConnectionThatFails)
{
    CatalogueSettingsDialog dialog("postgresql://lab:S3cretPW!@127.0.0.1:1/none");
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy tested(&dialog, &CatalogueSettingsDialog::Tested);
    QPushButton* ok = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == "OK") {
            ok = button;
        }
    }
    ASSERT_NE(ok, nullptr);
    ok->click();
    ASSERT_TRUE(tested.wait(10000));
    EXPECT_FALSE(tested.at(0).at(0).toBool());
    EXPECT_EQ(accepted.count(), 0);
    const QString answer = dialog.Answer()->text();
    EXPECT_TRUE(answer.startsWith("This connection is not kept")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("127.0.0.1")) << answer.toStdString();
    EXPECT_FALSE(answer.contains("S3cretPW!")) << answer.toStdString();

    dialog.findChildren<QRadioButton*>().at(0)->setChecked(true);
    ok->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.Setting(), "");
}

} // namespace

namespace {

// Opened after the window's first paint: nothing asked of it before is lost.
TEST_F(LibraryViewTest, OpenedLaterStillTakesWhatWasAskedBefore)
{
    WriteRecord(m_dir / "data" / "watched.LQRec", {.seed = 1, .serial = "WATCHED"});
    const fs::path opened =
        WriteRecord(m_dir / "elsewhere" / "opened.LQRec", {.seed = 2, .serial = "OPENED"});
    LibraryView view(Setting(), nullptr, LibraryView::Opening::Later);
    EXPECT_FALSE(fs::exists(m_dir / "catalogue.sqlite"))
        << "nothing is opened before the loop runs";
    EXPECT_TRUE(view.Busy());
    view.WatchFolder(QString::fromStdString((m_dir / "data").string()));
    view.CatalogueRecord(QString::fromStdString(opened.string()), false);
    WriteRecord(m_dir / "added" / "added.LQRec", {.seed = 3, .serial = "ADDED"});
    view.AddFolders({QString::fromStdString((m_dir / "added").string())});
    ASSERT_TRUE(WaitIdle(view));
    ASSERT_TRUE(view.Available());
    QStringList serials = Serials(view);
    serials.sort();
    EXPECT_EQ(serials, (QStringList{"ADDED", "OPENED", "WATCHED"}));
}

} // namespace

namespace {

// A user sees in the list which records are not as they were catalogued.
TEST_F(LibraryViewTest, ChangedAndMissingFilesAreMarkedWithTheirLastKnownPlace)
{
    const fs::path folder = m_dir / "recs";
    const fs::path kept = WriteRecord(folder / "kept.LQRec", {.seed = 1, .serial = "KEPT"});
    const fs::path edited = WriteRecord(folder / "edited.LQRec", {.seed = 2, .serial = "EDITED"});
    const fs::path gone = WriteRecord(folder / "gone.LQRec", {.seed = 3, .serial = "GONE"});
    LibraryView view(Setting());
    ASSERT_TRUE(view.Available());
    view.AddFolders({QString::fromStdString(folder.string())});
    ASSERT_TRUE(WaitIdle(view));

    WriteRecord(edited, {.seed = 4, .serial = "EDITED"}); // other samples, same place
    fs::remove(gone);
    view.AddFolders({QString::fromStdString(folder.string())});
    ASSERT_TRUE(WaitIdle(view));
    view.Reload();

    const QAbstractItemModel* shown = view.Table()->model();
    QMap<QString, QString> paths;
    for (int row = 0; row < shown->rowCount(); ++row) {
        paths[shown->index(row, LibraryTableModel::ColumnSerial).data().toString()] =
            shown->index(row, LibraryTableModel::ColumnPath).data().toString();
    }
    EXPECT_EQ(paths.value("KEPT"), QString::fromStdString(kept.string()));
    EXPECT_EQ(paths.value("GONE"), QString::fromStdString(gone.string()) + " (missing)");
    EXPECT_EQ(paths.value("EDITED"),
              QString::fromStdString(edited.string()) + " (changed since it was catalogued)");
}

} // namespace

namespace {

// The folders are listed and one can go; a subfolder made later is searched
// as it changes, like the folder it is in.
TEST_F(LibraryViewTest, FoldersAreListedRemovableAndNewSubfoldersWatched)
{
    const fs::path lab = m_dir / "lab";
    const fs::path field = m_dir / "field";
    WriteRecord(lab / "a.LQRec", {.seed = 1, .serial = "A"});
    WriteRecord(field / "f.LQRec", {.seed = 2, .serial = "F"});
    LibraryView view(Setting());
    ASSERT_TRUE(view.Available());
    view.AddFolders({QString::fromStdString(lab.string()), QString::fromStdString(field.string())});
    ASSERT_TRUE(WaitIdle(view));
    EXPECT_EQ(view.Folders(), (QStringList{QString::fromStdString(field.string()),
                                           QString::fromStdString(lab.string())}));

    // A subfolder made after the folder was added, then a record put into it.
    fs::create_directories(lab / "week2");
    const auto rows = [&view] { return view.Table()->model()->rowCount(); };
    QTest::qWait(1500); // the watcher's delay, so the new subfolder is watched
    ASSERT_TRUE(WaitIdle(view));
    WriteRecord(lab / "week2" / "b.LQRec", {.seed = 3, .serial = "B"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.Busy() && rows() == 3; }, 10000))
        << "a record in the new subfolder is found: " << Serials(view).join(',').toStdString();

    ASSERT_TRUE(view.RemoveFolder(QString::fromStdString(field.string())));
    EXPECT_EQ(view.Folders(), (QStringList{QString::fromStdString(lab.string())}));
    EXPECT_EQ(rows(), 3) << "the records found there stay";
    WriteRecord(field / "g.LQRec", {.seed = 4, .serial = "G"});
    QTest::qWait(1500);
    ASSERT_TRUE(WaitIdle(view));
    view.Reload();
    EXPECT_FALSE(Serials(view).contains("G")) << "a removed folder is no longer searched";
}

} // namespace
