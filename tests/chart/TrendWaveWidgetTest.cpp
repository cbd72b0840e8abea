/*
 * Drives a shown CTrendWave widget with real Qt mouse, wheel and key events, then checks the chart
 * image it draws, its scroll bar, its cursor and zoom state and the signals it emits. Load fills
 * every channel with phase-shifted sine waves while refresh is off. Each test then sets the X
 * range and span and turns refresh on, and only then is the chart drawn. TrendWaveWidget gives
 * each test an 800 by 400 widget, and TrendWaveNavigation builds on it with two channels of 2000
 * points and the whole range in view. XAt and PixelOf map between pixel columns and x values as
 * the view does, so zoom tests can check that the point under the pointer stays put.
 */
#include "chart/widgets/CTrendWave.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// SetValue writes to the selected channel, so each channel is selected before its loop. Values are
// 100·sin(i/15 + c), with the phase shifted by c, and each x value equals its index. Refresh is
// left off, so no drawing happens per value; callers turn it on once the range is set.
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
        // Waiting for exposure means the widget has its final size before the chart image is sized
        // and drawn.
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
    // The pixel at (2,2), clear of the plot and curve, holds the grey background.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(192, 192, 192));
    // The pixel at sample 30 and its value is where channel 0's curve passes, drawn in red.
    const int x = wave.Chart().View().SampleToX(30);
    const int y = wave.Chart().View().ValueToY(0, wave.Chart().View().GetValue(0, 30));
    EXPECT_EQ(image.pixelColor(x, y), QColor(255, 0, 0));

    // The bar is found by its object name, and it must be the same object ScrollBarWidget returns.
    auto* bar = wave.findChild<QScrollBar*>(QStringLiteral("1231"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, wave.ScrollBarWidget());
    EXPECT_TRUE(bar->isVisibleTo(&wave));
    // geometry().bottom() is the last row inside the bar, so +1 lines the bar's edge up with the
    // plot's bottom.
    EXPECT_EQ(bar->geometry().bottom() + 1, wave.Chart().View().Geometry().plot.bottom);

    // With a 200-sample span, one single step moves 10 samples and one page step moves a whole
    // span: 10 + 200 = 210. The view and the bar must agree after each step.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(wave.Chart().View().Scroll().position, 10);
    EXPECT_EQ(bar->value(), 10);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(wave.Chart().View().Scroll().position, 210);
    EXPECT_EQ(bar->value(), 210);
}

// The crosshair is drawn with XOR, so drawing it a second time over the same column must restore
// every pixel.
TEST_F(TrendWaveWidget, CrossHairXoredTwiceLeavesThePlotAsItWas)
{
    Load(wave, 1, 100);
    wave.Chart().SetXRange(0, 99);
    wave.Chart().SetXSpan(100);
    wave.Chart().EnableRefresh(true);
    const ChartRect plot = wave.Chart().View().Geometry().plot;
    const int x = wave.Chart().View().SampleToX(40);
    // copy() is needed because ChartImage returns the live image that later drawing changes.
    const QImage before = wave.ChartImage().copy();
    // A pointer one pixel right of sample 40 snaps the crosshair to that sample's column.
    QTest::mouseMove(&wave, QPoint(x + 1, plot.top + 40));
    EXPECT_EQ(wave.Chart().View().Cursor().crossHair.x, x);
    EXPECT_NE(wave.ChartImage().pixelColor(x, plot.top + 5), before.pixelColor(x, plot.top + 5));
    // Leaving the plot upward removes the crosshair and sets its x to -1.
    QTest::mouseMove(&wave, QPoint(x, plot.top - 10));
    EXPECT_EQ(wave.Chart().View().Cursor().crossHair.x, -1);
    for (int y = plot.top; y < plot.top + wave.Chart().View().Geometry().plotHeight; ++y) {
        ASSERT_EQ(wave.ChartImage().pixel(x, y), before.pixel(x, y)) << y;
    }
}

// One double-click at sample 25 in the first stacked pane sends ownerNotify once: pane 0, sample
// 25 and -101 as the third argument. It also selects sample 25. The +1 keeps the click inside the
// sample's column.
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
    // Tab focus is allowed. Right moves the cursor to sample 1, End jumps to the last sample (999)
    // and scrolls the bar to match, and Home returns both cursor and scroll to 0.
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

namespace {

// Sends a vertical angle delta with no pixel delta, and 120 is one wheel notch. sendEvent delivers
// it synchronously, so the state can be checked right after.
void Wheel(CTrendWave& wave, QPoint at, int angle, Qt::KeyboardModifiers modifiers = {})
{
    QWheelEvent event(at, wave.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&wave, &event);
}

// The x value under a pixel column, as the chart maps it.
double XAt(const CTrendWave& wave, int px)
{
    const TrendView& view = wave.Chart().View();
    // Example: position 100, plot left 50, 0.4 pixels per unit, px 150 gives 100 + 100/0.4 = 350.
    return view.Scroll().position +
           (px - view.Geometry().plot.left) / static_cast<double>(view.XPixelsPerUnit());
}

int PixelOf(const CTrendWave& wave, double x)
{
    const TrendView& view = wave.Chart().View();
    // The cast truncates to a whole pixel, which is why the zoom checks allow one pixel of
    // difference.
    return view.Geometry().plot.left +
           static_cast<int>(static_cast<float>(x - view.Scroll().position) * view.XPixelsPerUnit());
}

class TrendWaveNavigation : public TrendWaveWidget
{
protected:
    void SetUp() override
    {
        TrendWaveWidget::SetUp();
        // Two channels of 2000 points in minutes:seconds, with the whole range 0..1999 in view.
        Load(wave, 2, 2000);
        wave.Chart().SetTimeFormat(true, "%M:%S");
        wave.Chart().SetXRange(0, 1999);
        wave.Chart().SetXSpan(1999);
        wave.Chart().EnableRefresh(true);
        // The plot and its middle are read only after refresh, since the geometry is laid out
        // then.
        plot = wave.Chart().View().Geometry().plot;
        middle = QPoint((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    }
    // Span is the visible x width in the model, and Left is the x value at the plot's left edge.
    double Span() const { return wave.Chart().Model().XAxis().span; }
    double Left() const { return wave.Chart().View().Scroll().position; }
    ChartRect plot;
    QPoint middle;
};

TEST_F(TrendWaveNavigation, WheelZoomsAboutThePointerAndModifiersChooseValuesOrPanning)
{
    QSignalSpy changed(&wave, &CTrendWave::viewChanged);
    const QPoint at(plot.left + plot.Width() / 4, middle.y());
    const double under = XAt(wave, at.x());
    // Each notch divides the span by 1.25: one notch gives 1999/1.25 = 1599.2. The next event adds
    // three notches, four in all: 1999/1.25⁴ ≈ 818.8. The x under the pointer stays within a
    // pixel, and viewChanged fires once per event, not once per notch.
    Wheel(wave, at, 120);
    EXPECT_NEAR(Span(), 1999 / 1.25, 1e-6);
    EXPECT_LE(std::abs(PixelOf(wave, under) - at.x()), 1);
    Wheel(wave, at, 360);
    EXPECT_NEAR(Span(), 1999 / std::pow(1.25, 4), 1e-6);
    EXPECT_LE(std::abs(PixelOf(wave, under) - at.x()), 1);
    EXPECT_EQ(changed.count(), 2);
    // The bar follows the zoom.
    EXPECT_TRUE(wave.ScrollBarWidget()->isVisibleTo(&wave));
    EXPECT_EQ(wave.ScrollBarWidget()->value(), static_cast<int>(Left()));

    const double left = Left();
    // Ctrl with one notch outward pans right by a tenth of the span and keeps the span.
    Wheel(wave, at, -120, Qt::ControlModifier);
    EXPECT_NEAR(Left(), left + Span() / 10, 1e-9);

    const float top = wave.Chart().Model().Channel(0).yMax;
    // Shift zooms the values instead, so channel 0's yMax falls while the x span stays put.
    Wheel(wave, middle, 120, Qt::ShiftModifier);
    EXPECT_LT(wave.Chart().Model().Channel(0).yMax, top);
    EXPECT_NEAR(Span(), 1999 / std::pow(1.25, 4), 1e-6);
}

TEST_F(TrendWaveNavigation, DragsPanBandsZoomAndKeysGoThroughTheHistory)
{
    // 600 is five notches in, which leaves room to pan in both directions.
    Wheel(wave, middle, 600); // five notches in
    const double span = Span();
    const double left = Left();
    const double ppu = wave.Chart().View().XPixelsPerUnit();

    QTest::mousePress(&wave, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&wave, middle + QPoint(40, 0));
    QTest::mouseMove(&wave, middle + QPoint(80, 0));
    QTest::mouseRelease(&wave, Qt::LeftButton, {}, middle + QPoint(80, 0));
    // Dragging right by 80 pixels moves the left edge back by 80/ppu units and keeps the span.
    EXPECT_NEAR(Left(), left - 80 / ppu, 1e-3);
    EXPECT_DOUBLE_EQ(Span(), span);
    const double dragged = Left();

    // Ctrl with the left button draws a band as the right button does.
    const QPoint from = middle - QPoint(100, 0);
    const QPoint to = middle + QPoint(60, 3);
    const double bandFrom = XAt(wave, from.x());
    const double bandTo = XAt(wave, to.x());
    QTest::mousePress(&wave, Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(&wave, middle);
    QTest::mouseMove(&wave, to);
    QTest::mouseRelease(&wave, Qt::LeftButton, Qt::ControlModifier, to);
    // The band's two ends become the new left edge and span.
    EXPECT_NEAR(Left(), bandFrom, 1e-3);
    EXPECT_NEAR(Span(), bandTo - bandFrom, 1e-3);
    const double banded = Span();

    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double left;
        double span;
    };
    // Backspace steps back from the band to the dragged view, and Alt+Left steps back once more to
    // the wheel zoom. Alt+Right twice walks forward again, and Escape shows the whole range
    // 0..1999.
    const Step steps[] = {
        {Qt::Key_Backspace, {}, dragged, span},
        {Qt::Key_Left, Qt::AltModifier, left, span},
        {Qt::Key_Right, Qt::AltModifier, dragged, span},
        {Qt::Key_Right, Qt::AltModifier, bandFrom, banded},
        {Qt::Key_Escape, {}, 0, 1999},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&wave, step.key, step.modifiers);
        EXPECT_NEAR(Left(), step.left, 1e-3) << step.key;
        EXPECT_NEAR(Span(), step.span, 1e-3) << step.key;
    }
    // + and - about the cursor, and back to the whole range from the menu.
    QTest::keyClick(&wave, Qt::Key_Plus);
    EXPECT_NEAR(Span(), 1999 / 1.25, 1e-6);
    QTest::keyClick(&wave, Qt::Key_Minus);
    EXPECT_NEAR(Span(), 1999, 1e-6);
    QTest::keyClick(&wave, Qt::Key_Plus);
    // The caller owns the menu, so unique_ptr deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(wave.MakeContextMenu());
    QAction* whole = menu->findChild<QAction*>(QStringLiteral("WholeRange"));
    ASSERT_NE(whole, nullptr);
    whole->trigger();
    EXPECT_NEAR(Span(), 1999, 1e-6);
}

TEST_F(TrendWaveNavigation, ClickAndShiftClickSetTheCursorsAndTheMenuZoomsToThem)
{
    wave.Chart().SetXSpan(500);
    QSignalSpy cursors(&wave, &CTrendWave::cursorsChanged);
    const int a = wave.Chart().View().SampleToX(120);
    const int b = wave.Chart().View().SampleToX(330);
    // A click sets the first cursor at sample 120, and a Shift-click sets the second at 330.
    // cursorsChanged fires for each, and the second signal carries both.
    QTest::mouseClick(&wave, Qt::LeftButton, {}, QPoint(a, middle.y()));
    QTest::mouseClick(&wave, Qt::LeftButton, Qt::ShiftModifier, QPoint(b, middle.y()));
    ASSERT_EQ(cursors.count(), 2);
    EXPECT_EQ(cursors.at(1).at(0).toInt(), 120);
    EXPECT_EQ(cursors.at(1).at(1).toInt(), 330);
    // With %M:%S, 120 reads as 02:00 and 330 as 05:30.
    EXPECT_NE(wave.Chart().View().Cursor().xText.find("02:00 | 05:30"), std::string::npos);

    std::unique_ptr<QMenu> menu(wave.MakeContextMenu());
    QAction* zoom = menu->findChild<QAction*>(QStringLiteral("ZoomToCursors"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->text(), QStringLiteral("Zoom to cursors"));
    ASSERT_TRUE(zoom->isEnabled());
    zoom->trigger();
    // Zooming to the cursors puts the left edge at 120 with span 330 − 120 = 210.
    EXPECT_DOUBLE_EQ(Left(), 120);
    EXPECT_DOUBLE_EQ(Span(), 210);

    QTest::keyClick(&wave, Qt::Key_Right);
    EXPECT_EQ(wave.Chart().FirstCursor(), 121);
    // Right moves the first cursor by one sample, and Ctrl+Right by a tenth of the visible sample
    // count.
    QTest::keyClick(&wave, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(wave.Chart().FirstCursor(), 121 + wave.Chart().View().Scroll().visibleCount / 10);
    menu->findChild<QAction*>(QStringLiteral("ClearCursors"))->trigger();
    EXPECT_EQ(wave.Chart().FirstCursor(), -1);
    EXPECT_EQ(wave.Chart().SecondCursor(), -1);
}

} // namespace
