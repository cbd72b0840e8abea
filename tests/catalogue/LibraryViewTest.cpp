// The Library view as a user meets it: the table, the search, opening a
// record, watched folders and a catalogue that cannot be used.
#include "catalogue/widgets/LibraryView.h"

#include "catalogue/widgets/LibraryTableModel.h"
#include "tests/catalogue/RecordFixtures.h"
#include "tests/common/TestFolder.h"
#include "tests/common/UtcQtApplication.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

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

    view.SearchBox()->setText("bbb");
    QTest::qWait(300);
    EXPECT_EQ(Serials(view), (QStringList{"BBB"}));

    QSignalSpy open(&view, &LibraryView::OpenRequested);
    const QModelIndex cell = view.Table()->model()->index(0, 0);
    emit view.Table()->doubleClicked(cell);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString().toStdString(), (m_dir / "recs" / "b.LQRec").string());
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

} // namespace
