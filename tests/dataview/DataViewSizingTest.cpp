// The Data View at any size: lists that widen with the page and a least size
// at which nothing is cut, for every model and in both editions.
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/DataViewLayout.h"
#include "tests/common/ClippedTexts.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/dataview/PageRecords.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A record of the model with a few hundred samples, written and read back.
std::unique_ptr<TestRecord> PageRecord(int model)
{
    const fs::path file =
        fs::temp_directory_path() / ("quorvel-sizing-" + std::to_string(::getpid()) + ".LQRec");
    auto record = std::make_unique<TestRecord>();
    EXPECT_TRUE(WriteAndDecode(model, 400, file, *record, 5));
    fs::remove(file);
    return record;
}

void Arrange(CDataView& view, int radio)
{
    view.findChild<QRadioButton*>(QString::number(radio))->click();
    QTest::qWait(10);
}

// The texts of columns [first, last] of a list that the user cannot read
// whole without scrolling: a header or cell wider than its column, or a
// column that runs past the list's right edge.
std::vector<std::string> CutTexts(const QTableView& list, int first, int last)
{
    std::vector<std::string> cut;
    const QAbstractItemModel& model = *list.model();
    const QFontMetrics metrics(list.font());
    const int margins =
        2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    const QHeaderView& header = *list.horizontalHeader();
    for (int c = first; c <= last; ++c) {
        const QString title = model.headerData(c, Qt::Horizontal).toString();
        const int width = list.columnWidth(c);
        if (header.sectionViewportPosition(c) + width > list.viewport()->width()) {
            cut.push_back("column " + title.toStdString() + " runs off the list");
        }
        if (header.sectionSizeHint(c) > width) {
            cut.push_back("header " + title.toStdString());
        }
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.data(model.index(r, c)).toString();
            if (metrics.horizontalAdvance(text) + margins > width) {
                cut.push_back(title.toStdString() + ": " + text.toStdString());
                break;
            }
        }
    }
    return cut;
}

int ColumnTitled(const QTableView& list, const QString& prefix)
{
    for (int c = 0; c < list.model()->columnCount(); ++c) {
        if (list.model()->headerData(c, Qt::Horizontal).toString().startsWith(prefix)) {
            return c;
        }
    }
    return -1;
}

int ColumnsWidth(const QTableView& list)
{
    int width = 0;
    for (int c = 0; c < list.model()->columnCount(); ++c) {
        width += list.columnWidth(c);
    }
    return width;
}

TEST(DataViewSizing, SpareRoomIsSpreadAndTightRoomKeepsTheNeededWidths)
{
    struct Case
    {
        std::vector<int> needed;
        int room;
        bool last;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {{50, 100, 60}, 240, false, {60, 110, 70}},
        {{50, 100, 60}, 212, false, {50, 101, 61}}, // odd pixels go to the last columns
        {{50, 100, 60}, 240, true, {50, 100, 90}},
        {{50, 100, 60}, 150, false, {50, 100, 60}}, // too narrow: the list scrolls
        {{50, 100, 60}, 210, true, {50, 100, 60}},
        {{}, 300, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpreadColumns(c.needed, c.room, c.last), c.widths) << c.room << " " << c.last;
    }
}

// At 1400 pixels the lists show what a user reads there whole; where the
// columns need less than the list, the spare room is shared out. The
// parameter list shows whole from 1000 pixels on.
TEST(DataViewSizing, ListsWidenWithThePage)
{
    struct Case
    {
        Edition edition;
        int model;
        int arrangement;
        const char* lastWhole; // the data list's last column shown whole; empty for all
    };
    const Case cases[] = {
        {Edition::English, DeviceLQ310, CDataView::IdHorizontal, ""},
        {Edition::English, DeviceLQ6000, CDataView::IdHorizontal, "DP"},
        {Edition::Chinese, DeviceLQ6000, CDataView::IdHorizontal, "露点"},
        {Edition::English, DeviceLQ6000, CDataView::IdVertical, ""},
        {Edition::English, DeviceLQ4720, CDataView::IdHorizontal, "AirDensity"},
        {Edition::English, DeviceLQ4720, CDataView::IdVertical, ""},
        {Edition::Chinese, DeviceLQ4720, CDataView::IdVertical, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.edition == Edition::Chinese ? "zh" : "en")
                                        << " model " << c.model << " radio " << c.arrangement);
        const ScopedEdition scoped(c.edition);
        const auto record = PageRecord(c.model);
        CDataView view;
        view.resize(1000, 788);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.LoadRecord(*record);
        Arrange(view, c.arrangement);
        const QTableView& params = *view.ParamList();
        EXPECT_EQ(CutTexts(params, 0, 1), std::vector<std::string>()) << "at 1000";
        EXPECT_FALSE(params.horizontalScrollBar()->isVisible()) << "at 1000";

        view.resize(1400, 788);
        QTest::qWait(10);
        const QTableView& data = *view.DataList();
        const int columns = data.model()->columnCount();
        const int last =
            *c.lastWhole == '\0' ? columns - 1 : ColumnTitled(data, QString::fromUtf8(c.lastWhole));
        ASSERT_GE(last, 0);
        EXPECT_EQ(CutTexts(data, 0, last), std::vector<std::string>());
        if (last == columns - 1) {
            EXPECT_EQ(ColumnsWidth(data), data.viewport()->width()) << "no gap at the right";
        }
        EXPECT_EQ(CutTexts(params, 0, 1), std::vector<std::string>());
        EXPECT_EQ(ColumnsWidth(params), params.viewport()->width());

        // Wider still, every column of the side-by-side lists grows.
        std::vector<int> before;
        for (int k = 0; k < columns; ++k) {
            before.push_back(data.columnWidth(k));
        }
        view.resize(1800, 788);
        QTest::qWait(10);
        if (c.arrangement == CDataView::IdVertical) {
            for (int k = 0; k < columns; ++k) {
                EXPECT_GT(data.columnWidth(k), before[static_cast<std::size_t>(k)]) << k;
            }
        }
        EXPECT_EQ(CutTexts(params, 0, 1), std::vector<std::string>());
    }
}

// At its least size the page cuts nothing: every control lies inside the
// page, every text fits its control, and the channel boxes stand inside the
// legend with the report buttons below it.
TEST(DataViewSizing, NothingIsCutAtTheLeastSize)
{
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const ScopedEdition scoped(edition);
        for (const int model :
             {DeviceLQ310, DeviceLQ310B, DeviceLQ4720, DeviceLQ535, DeviceLQ6000}) {
            for (const int arrangement : {CDataView::IdHorizontal, CDataView::IdVertical}) {
                SCOPED_TRACE(testing::Message() << (edition == Edition::Chinese ? "zh" : "en")
                                                << " model " << model << " radio " << arrangement);
                const auto record = PageRecord(model);
                CDataView view;
                view.resize(100, 100); // held at the least size
                EXPECT_EQ(view.size(), view.minimumSize());
                view.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
                view.LoadRecord(*record);
                Arrange(view, arrangement);

                EXPECT_EQ(ClippedTexts(view), std::vector<std::string>());
                for (const QWidget* child :
                     view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (child->isVisibleTo(&view)) {
                        EXPECT_TRUE(view.rect().contains(child->geometry()))
                            << child->metaObject()->className() << " "
                            << child->objectName().toStdString();
                    }
                }
                const QRect legend = view.LegendFrame()->geometry();
                for (int k = 0; k < CDataView::kChannelBoxes; ++k) {
                    if (view.ChannelBox(k)->isVisibleTo(&view)) {
                        EXPECT_TRUE(legend.contains(view.ChannelBox(k)->geometry())) << k;
                    }
                }
                for (const char* name : {"ReportButton", "SaveChartButton"}) {
                    const auto* button = view.findChild<QPushButton*>(QString::fromLatin1(name));
                    EXPECT_GT(button->y(), legend.bottom()) << name;
                }
                // The chart beside the lists keeps room for its scales.
                EXPECT_GE(view.Chart()->width(), 300);
            }
        }
    }
}

} // namespace
