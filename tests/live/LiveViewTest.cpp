/*
 * Drives CLQ310View, alone or inside a LiveRig with a simulated instrument and a DeviceController,
 * and checks what a user sees. It covers parameter list rows per model, the two-fifths split of
 * the lists on resize, and which controls are enabled with and without a connection. It also
 * covers the command each button sends, the auto refresh switch and its ink, the panel image per
 * model, and that no control text is clipped in either edition.
 */
#include "live/PanelGeometry.h"
#include "qtcommon/ParamListModel.h"
#include "tests/common/ClippedTexts.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/live/LiveFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QApplication& App()
{
    // Made by the test program's main before any test.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Widgets are found by an object name equal to their numeric id; if there is no match, findChild
// gives nullptr.
template <typename T> T* Child(const QWidget& view, int id)
{
    return view.findChild<T*>(QString::number(id));
}

// Panel pixels are QRgb values, so the chart colour is rebuilt from its three parts for a direct
// comparison.
QRgb Ink(ChartColor c)
{
    return qRgb(ChartRed(c), ChartGreen(c), ChartBlue(c));
}

TEST(LiveView, ParamListRowSets)
{
    App();
    DeviceState state;
    CLQ310View view(state);
    ParamTexts texts;
    texts.AddressText = "1";
    // An LQ535 setting list has 13 rows, ending in the noise alarm row; the address text lands in
    // the first row's content.
    view.FillParamList(ParamList::Setting, texts, DeviceLQ535);
    const auto& six = view.SettingList().Lines();
    ASSERT_EQ(six.size(), 13u);
    EXPECT_EQ(six.back().name, "Is Noise Alarm");
    EXPECT_EQ(six.front().content, "1");
    // An empty ParamTexts still names all 16 record rows of an LQ4720 but leaves their contents
    // empty; type 0 yields no rows at all.
    view.FillParamList(ParamList::Record, ParamTexts{}, DeviceLQ4720);
    const auto& five = view.RecordList().Lines();
    ASSERT_EQ(five.size(), 16u);
    EXPECT_EQ(five[13].name, "Flow Param1");
    EXPECT_EQ(five[15].name, "Flow Param3");
    EXPECT_EQ(five[15].content, "");
    view.FillParamList(ParamList::Record, texts, 0);
    EXPECT_EQ(view.RecordList().rowCount(), 0);
    EXPECT_EQ(view.SettingList().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Setting Parameters");
    EXPECT_EQ(view.SettingListView()->columnWidth(1), 200);
}

TEST(LiveView, ListsSplitTwoToThreeOnResize)
{
    App();
    DeviceState state;
    CLQ310View view(state);
    view.show();
    view.resize(900, 540);
    const QRect first = view.SettingListView()->geometry();
    const QRect second = view.RecordListView()->geometry();
    // The setting list takes two fifths of the height below the list tops, truncated. The record
    // list starts right under it and runs to the last row, 539.
    const int body = 540 - first.top();
    EXPECT_EQ(first.height(), body * 2 / 5);
    EXPECT_EQ(second.top(), first.top() + first.height());
    EXPECT_EQ(second.bottom(), 539);
    EXPECT_EQ(first.right(), 899);
    view.resize(700, 300);
    EXPECT_EQ(view.SettingListView()->x(), first.x());
    EXPECT_EQ(view.SettingListView()->height(), (300 - first.top()) * 2 / 5);
    // The display rectangle is everything left of the lists, from their top down to the bottom
    // row.
    EXPECT_EQ(view.DisplayRect(), QRect(QPoint(0, first.top()), QPoint(first.x() - 1, 299)));
}

TEST(LiveView, ControlsFollowTheConnection)
{
    App();
    LiveRig rig("LQ310");
    QCheckBox* autoRefresh = Child<QCheckBox>(rig.view, CLQ310View::IdAutoRefresh);
    auto* setParam = Child<QPushButton>(rig.view, CLQ310View::IdSetParam);
    // Before OnConnect, Set Parameters and the interval box are disabled while auto refresh stays
    // usable.
    rig.view.UpdataControl();
    EXPECT_FALSE(setParam->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(rig.view, CLQ310View::IdInterval)->isEnabled());
    EXPECT_TRUE(autoRefresh->isEnabled());

    rig.controller->OnConnect();
    EXPECT_TRUE(setParam->isEnabled());
    // Each of the six buttons emits CommandSent once, in click order, carrying the id listed at
    // the same place in expected.
    QSignalSpy sent(&rig.view, &CLQ310View::CommandSent);
    for (const int id :
         {CLQ310View::IdRefresh, CLQ310View::IdSetTime, CLQ310View::IdReadParam,
          CLQ310View::IdSetParam, CLQ310View::IdDataDownload, CLQ310View::IdStopRecording}) {
        QTest::mouseClick(Child<QPushButton>(rig.view, id), Qt::LeftButton);
    }
    ASSERT_EQ(sent.size(), 6);
    const int expected[] = {32788, 32785, 32793, 32775, 32776, 32798};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sent[i][0].toInt(), expected[i]);
    }
    // Connecting also fills the LQ310 setting list with 15 rows.
    EXPECT_EQ(rig.view.SettingList().rowCount(), 15);

    rig.controller->OnDisconnect();
    EXPECT_FALSE(setParam->isEnabled());
    EXPECT_TRUE(autoRefresh->isEnabled());
    EXPECT_EQ(rig.view.SettingList().rowCount(), 15); // the lists keep their rows
}

TEST(LiveView, AutoRefreshOffStopsThePollAndDimsTheInk)
{
    App();
    LiveRig rig("LQ310");
    rig.controller->OnConnect();
    rig.controller->OnRefresh();
    // The header line is drawn across the whole panel in the ink.
    EXPECT_EQ(rig.view.PanelImage().pixel(100, 17), Ink(kInkAutoRefreshOn));
    QSignalSpy lamp(&rig.view, &CLQ310View::LampUpdateRequested);
    rig.state.LastPoll = 1234;
    // Unticking auto refresh clears the flag, resets LastPoll to -1, asks once for a lamp update
    // and redraws the panel in the off ink.
    Child<QCheckBox>(rig.view, CLQ310View::IdAutoRefresh)->click();
    EXPECT_FALSE(rig.state.EnAutoReadParam);
    EXPECT_EQ(rig.state.LastPoll, -1);
    EXPECT_EQ(lamp.size(), 1);
    EXPECT_EQ(rig.view.PanelImage().pixel(100, 17), Ink(kInkAutoRefreshOff));

    const int reads = rig.Meter().ParamWrites; // unchanged by a tick with auto refresh off
    // A poll tick after the clock advances by 20000 then neither polls nor writes to the
    // instrument.
    rig.clock.Advance(20000);
    rig.controller->OnTimer(TimerPoll);
    EXPECT_EQ(rig.state.LastPoll, -1);
    EXPECT_EQ(rig.Meter().ParamWrites, reads);

    auto* interval = Child<QComboBox>(rig.view, CLQ310View::IdInterval);
    interval->setCurrentIndex(9);
    // setCurrentIndex does not emit activated, so the signal is sent by hand; index 9 sets
    // ReadParamInterval to 10.
    emit interval->activated(9);
    EXPECT_EQ(rig.state.ReadParamInterval, 10);
}

TEST(LiveView, PanelImageFollowsTheModel)
{
    App();
    struct Case
    {
        const char* product;
        int height;
        // Rows that must carry a separator line drawn in the on ink.
        std::vector<int> separatorRows;
    };
    const Case cases[] = {
        {"LQ310", 139, {17, 77, 78}},
        {"LQ535", 139, {17}},
        {"LQ6000", 139, {17, 59, 100}},
        {"LQ4720", 238, {17, 59, 100, 135, 170, 205}},
    };
    for (const Case& c : cases) {
        LiveRig rig(c.product);
        rig.Meter().Setting.AlarmLow = 700; // 30 degrees: the low limit is violated
        rig.controller->OnConnect();
        rig.controller->OnRefresh();
        const QImage& panel = rig.view.PanelImage();
        // The heights agree with PanelHeightFor: 139 for most models and 238 for the six-band
        // LQ4720.
        ASSERT_EQ(panel.height(), c.height) << c.product;
        EXPECT_FALSE(rig.view.PanelPending());
        for (const int row : c.separatorRows) {
            EXPECT_EQ(panel.pixel(200, row), Ink(kInkAutoRefreshOn)) << c.product << " row " << row;
        }
        const PanelBand band = PanelBands(rig.state.DevType)[0];
        // With the low limit violated, the low cell near the band top is filled in the ink while
        // the high cell near the bottom is not. LQ535 is left out of this check.
        const QRgb lowCell = panel.pixel(20, band.top + 1);
        const QRgb highCell = panel.pixel(20, band.bottom - 2);
        if (std::string(c.product) != "LQ535") {
            EXPECT_EQ(lowCell, Ink(kInkAutoRefreshOn)) << c.product;
            EXPECT_NE(highCell, Ink(kInkAutoRefreshOn)) << c.product;
        }
    }
}

TEST(LiveView, ControlRowFitsEitherEdition)
{
    App();
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const ScopedEdition scoped(edition);
        LiveRig rig("LQ310");
        rig.view.show();
        QApplication::processEvents();
        // Each rig is built after its edition is set, so its control row carries that edition's
        // texts; ClippedTexts must find none cut off.
        EXPECT_EQ(ClippedTexts(rig.view), std::vector<std::string>())
            << (edition == Edition::Chinese ? "Chinese" : "English");
    }
}

} // namespace
