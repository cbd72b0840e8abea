#include "chart/widgets/CTrendWave.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

void Load(CTrendWave& wave, int channels, int points)
{
    wave.Chart().EnableRefresh(false);
    const std::vector<int> types(static_cast<std::size_t>(channels), ChartTypeFloat);
    wave.Chart().SetDataSize(channels, points, types.data());
    for (int c = 0; c < channels; ++c) {
        wave.Chart().SelectChannel(c);
        for (int i = 0; i < points; ++i) {
            wave.Chart().SetValue(
                i, 100.0f * std::sin(static_cast<float>(i) / 15.0f + static_cast<float>(c)));
        }
    }
    for (int i = 0; i < points; ++i) {
        wave.Chart().SetXValue(i, i);
    }
}

class TrendWaveWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wave.resize(800, 400);
        wave.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wave));
    }
    CTrendWave wave;
};

TEST_F(TrendWaveWidget, DrawsTheCurveIntoItsImageAndShowsTheBar)
{
    Load(wave, 1, 1000);
    wave.Chart().SetXRange(0, 999);
    wave.Chart().SetXSpan(200);
    wave.Chart().EnableRefresh(true);
    const QImage& image = wave.ChartImage();
    ASSERT_EQ(image.size(), QSize(800, 400));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(192, 192, 192));
    const int x = wave.Chart().View().SampleToX(30);
    const int y = wave.Chart().View().ValueToY(0, wave.Chart().View().GetValue(0, 30));
    EXPECT_EQ(image.pixelColor(x, y), QColor(255, 0, 0));

    auto* bar = wave.findChild<QScrollBar*>(QStringLiteral("1231"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, wave.ScrollBarWidget());
    EXPECT_TRUE(bar->isVisibleTo(&wave));
    EXPECT_EQ(bar->geometry().bottom() + 1, wave.Chart().View().Geometry().plot.bottom);

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(wave.Chart().View().Scroll().position, 10);
    EXPECT_EQ(bar->value(), 10);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(wave.Chart().View().Scroll().position, 210);
    EXPECT_EQ(bar->value(), 210);
}

TEST_F(TrendWaveWidget, CrossHairXoredTwiceLeavesThePlotAsItWas)
{
    Load(wave, 1, 100);
    wave.Chart().SetXRange(0, 99);
    wave.Chart().SetXSpan(100);
    wave.Chart().EnableRefresh(true);
    const ChartRect plot = wave.Chart().View().Geometry().plot;
    const int x = wave.Chart().View().SampleToX(40);
    const QImage before = wave.ChartImage().copy();
    QTest::mouseMove(&wave, QPoint(x + 1, plot.top + 40));
    EXPECT_EQ(wave.Chart().View().Cursor().crossHair.x, x);
    EXPECT_NE(wave.ChartImage().pixelColor(x, plot.top + 5), before.pixelColor(x, plot.top + 5));
    QTest::mouseMove(&wave, QPoint(x, plot.top - 10));
    EXPECT_EQ(wave.Chart().View().Cursor().crossHair.x, -1);
    for (int y = plot.top; y < plot.top + wave.Chart().View().Geometry().plotHeight; ++y) {
        ASSERT_EQ(wave.ChartImage().pixel(x, y), before.pixel(x, y)) << y;
    }
}

TEST_F(TrendWaveWidget, DoubleClickSignalsTheOwner)
{
    Load(wave, 2, 100);
    wave.SetStacked(true);
    wave.Chart().EnableSampleSelect(true);
    wave.Chart().SetXRange(0, 99);
    wave.Chart().SetXSpan(100);
    wave.Chart().EnableRefresh(true);
    QSignalSpy spy(&wave, &CTrendWave::ownerNotify);
    const ChartRect pane = wave.Chart().View().Geometry().panes[0];
    QTest::mouseDClick(&wave, Qt::LeftButton, {},
                       QPoint(wave.Chart().View().SampleToX(25) + 1, pane.top + 10));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 25);
    EXPECT_EQ(spy.at(0).at(2).toInt(), -101);
    EXPECT_EQ(wave.Chart().Model().SelectedSample(), 25);
}

} // namespace

namespace {

TEST_F(TrendWaveWidget, TabReachesTheChartAndItsKeysMoveTheCursor)
{
    Load(wave, 1, 1000);
    wave.Chart().SetXRange(0, 999);
    wave.Chart().SetXSpan(200);
    wave.Chart().EnableRefresh(true);
    EXPECT_TRUE(wave.focusPolicy() & Qt::TabFocus);
    QTest::keyClick(&wave, Qt::Key_Right);
    EXPECT_EQ(wave.Chart().View().Cursor().sample, 1);
    QTest::keyClick(&wave, Qt::Key_End);
    EXPECT_EQ(wave.Chart().View().Cursor().sample, 999);
    EXPECT_EQ(wave.ScrollBarWidget()->value(), wave.Chart().View().Scroll().bar.position);
    QTest::keyClick(&wave, Qt::Key_Home);
    EXPECT_EQ(wave.Chart().View().Cursor().sample, 0);
    EXPECT_EQ(wave.Chart().View().Scroll().position, 0);
}

} // namespace
