// The main window keeps the size the user gave it, whatever it shows.
#include "app/CaptionBar.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "dataview/CDataView.h"
#include "tests/app/AppFixture.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/dataview/PageRecords.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

using SizingTest = AppFixture;

// Checks that the main window stays 1000 pixels wide while the Data View browses a date range and
// while the frame shows a long device notice, once for each of four edition and model pairs. Each
// pass writes a record with a long file name, starts the app on it and shows the Data View at 1000
// x 700. It then drives the view's From/To controls, which it finds by their numeric object names.
// It also checks that a shortened caption label carries the whole caption as its tooltip, that no
// scroll bar shows at that size, and that the page's minimum size does not become the frame's.
TEST_F(SizingTest, BrowsingAndNoticesNeverWidenTheWindow)
{
    // Model 4720 runs under both editions, so those two passes differ only in the language of the
    // texts.
    for (const auto& [edition, model] :
         {std::pair{Edition::English, DeviceLQ310}, std::pair{Edition::English, DeviceLQ4720},
          std::pair{Edition::Chinese, DeviceLQ4720}, std::pair{Edition::Chinese, DeviceLQ6000}}) {
        // Held for the whole pass, so the app started below runs under this edition and its texts
        // come out in it.
        const ScopedEdition scoped(edition);
        SCOPED_TRACE(testing::Message()
                     << (edition == Edition::Chinese ? "zh" : "en") << " model " << model);
        const QString file =
            Path(QStringLiteral("model%1 with a long name for the caption.LQRec").arg(model));
        RawRecord image = MakeRecordImage(model, 300, 5);
        // encodeName gives the file name as local 8-bit bytes, which the writer takes as a
        // std::string.
        ASSERT_TRUE(WriteRecordFile(model, image, QFile::encodeName(file).toStdString()));
        CLQ310App& a = StartApp({}, file);
        CMainFrame* frame = a.MainFrame();
        frame->SwitchView(IdViewDataView);
        // Resizing before show means the window is first exposed at 1000 x 700, so the width check
        // after exposure catches a layout that widened it on its first paint.
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // The short wait lets queued layout and resize events run before the width is read.
        QTest::qWait(20);
        ASSERT_EQ(frame->width(), 1000);

        auto* view = frame->findChild<CDataView*>();
        ASSERT_NE(view, nullptr);
        // Clicking From and then setting both ends gives the view a two-day range for Browse.
        view->findChild<QAbstractButton*>(QString::number(CDataView::IdFrom))->click();
        view->findChild<QDateEdit*>(QString::number(CDataView::IdRangeStart))
            ->setDate(QDate(2013, 12, 21));
        view->findChild<QDateEdit*>(QString::number(CDataView::IdRangeEnd))
            ->setDate(QDate(2013, 12, 22));
        view->findChild<QAbstractButton*>(QString::number(CDataView::IdBrowse))->click();
        QTest::qWait(20);
        const QString caption = frame->CaptionText();
        // The browsed range's year must reach the caption; the caption is printed if it does not.
        EXPECT_TRUE(caption.contains(QStringLiteral("2013"))) << caption.toStdString();
        EXPECT_EQ(frame->width(), 1000) << "after a From/To Browse";
        // A caption cut on screen is whole in its tip.
        for (const QLabel* label : frame->CaptionBar()->findChildren<QLabel*>()) {
            // Any non-empty caption label whose text differs from the whole caption counts as a
            // shortened one.
            if (!label->text().isEmpty() && label->text() != caption) {
                // A shortened label must end in an ellipsis and keep the whole caption as its
                // tooltip.
                EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
                EXPECT_EQ(label->toolTip(), caption);
            }
        }

        // A 300-character notice is far wider than the window can show on one line.
        frame->ShowDeviceNotice(QString(300, u'n'));
        QTest::qWait(20);
        EXPECT_EQ(frame->width(), 1000) << "after a long notice";
        // At the first start's 1000 x 700 the whole page shows without scrolling;
        // a smaller window scrolls it, so the page never sets the window's least size.
        EXPECT_EQ(frame->size(), QSize(1000, 700));
        const QScrollArea* scroll =
            frame->findChild<QScrollArea*>(QStringLiteral("DataViewScroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        // Both hints must stay below the view's minimum sizes, which shows the scroll area stops
        // the view's minimum from reaching the frame.
        EXPECT_LT(frame->minimumSizeHint().width(), view->minimumWidth());
        EXPECT_LT(frame->minimumSizeHint().height(), view->minimumHeight());
    }
}

} // namespace
