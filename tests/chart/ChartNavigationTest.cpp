// Zoom, pan, rubber band, history and the two cursors, without a window.
#include "chart/ZoomHistory.h"
#include "model/TextFormat.h"
#include "tests/chart/ChartFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

int Index(int i)
{
    return i;
}
float Wave(int c, int i)
{
    return 50.0f + 40.0f * std::sin(static_cast<float>(i) / 40.0f + static_cast<float>(c));
}

ChartXLimits Limits(double minimum, double maximum, double minSpan)
{
    return ChartXLimits{minimum, maximum, minSpan, maximum - minimum};
}

ChartWindow XWindow(double left, double span)
{
    ChartWindow w;
    w.left = left;
    w.span = span;
    return w;
}

TEST(ChartWindowArithmetic, ZoomKeepsTheAnchorAndTheLimits)
{
    const ChartXLimits limits = Limits(0, 1000, 10);
    struct Case
    {
        double left, span, anchor, factor;
        double wantLeft, wantSpan;
    };
    const Case cases[] = {
        {0, 1000, 250, 0.8, 50, 800},   // in about a quarter: the anchor stays a quarter in
        {100, 200, 200, 1.25, 75, 250}, // out about the middle
        {0, 12, 6, 0.5, 1, 10},         // never below the least span
        {0, 900, 100, 1.25, 0, 1000},   // never wider than the range
        {800, 200, 900, 1.5, 700, 300}, // out at the end: pushed back inside
        {0, 5000, 100, 0.8, 0, 1000},   // a window wider than the range comes inside
    };
    for (const Case& c : cases) {
        const ChartWindow w =
            ZoomWindowX(XWindow(c.left, c.span), c.anchor, c.factor, limits, true);
        EXPECT_DOUBLE_EQ(w.left, c.wantLeft) << c.left << " " << c.span << " " << c.factor;
        EXPECT_DOUBLE_EQ(w.span, c.wantSpan) << c.left << " " << c.span << " " << c.factor;
        EXPECT_GE(w.xGridStep, 1.0f); // whole samples on an index axis
    }
}

TEST(ChartWindowArithmetic, PanBandAndValueRanges)
{
    const ChartXLimits limits = Limits(0, 1000, 10);
    EXPECT_DOUBLE_EQ(PanWindowX(XWindow(100, 200), -150, limits).left, 0);
    EXPECT_DOUBLE_EQ(PanWindowX(XWindow(700, 200), 50.5, limits).left, 750.5);
    EXPECT_DOUBLE_EQ(PanWindowX(XWindow(700, 200), 500, limits).left, 800);

    const ChartWindow band = WindowOverX(XWindow(0, 1000), 420, 300, limits, true);
    EXPECT_DOUBLE_EQ(band.left, 300);
    EXPECT_DOUBLE_EQ(band.span, 120);
    const ChartWindow thin = WindowOverX(XWindow(0, 1000), 500, 502, limits, true);
    EXPECT_DOUBLE_EQ(thin.left, 496); // widened about its middle to ten samples
    EXPECT_DOUBLE_EQ(thin.span, 10);

    const ChartRange range{0.0f, 100.0f, 10.0f};
    const ChartRange in = ZoomRange(range, 20.0f, 0.5f);
    EXPECT_FLOAT_EQ(in.minimum, 10.0f);
    EXPECT_FLOAT_EQ(in.maximum, 60.0f);
    EXPECT_FLOAT_EQ(in.step, 5.0f); // as many grid lines as before
    const ChartRange over = RangeOver(range, 80.0f, 30.0f);
    EXPECT_FLOAT_EQ(over.minimum, 30.0f);
    EXPECT_FLOAT_EQ(over.maximum, 80.0f);
    EXPECT_EQ(RangeOver(range, 5.0f, 5.0f), range); // nothing to zoom into
    EXPECT_FLOAT_EQ(PanRange(range, -2.5f).maximum, 97.5f);

    for (const auto& [rough, nice] :
         {std::pair{0.13, 0.2}, {1.0, 1.0}, {3.3, 5.0}, {7.0, 10.0}, {1200.0, 2000.0}}) {
        EXPECT_DOUBLE_EQ(NiceStep(rough), nice) << rough;
    }
}

TEST(ZoomHistoryTest, BackForwardAndANewBranch)
{
    ZoomHistory history;
    const ChartWindow a = XWindow(0, 100);
    const ChartWindow b = XWindow(0, 50);
    const ChartWindow c = XWindow(25, 50);
    const ChartWindow d = XWindow(10, 20);
    EXPECT_FALSE(history.Back(a));
    history.Record(a, b);
    history.Record(b, c);
    EXPECT_EQ(history.Back(c), b);
    EXPECT_EQ(history.Back(b), a);
    EXPECT_FALSE(history.Back(a)); // the oldest
    EXPECT_EQ(history.Forward(a), b);
    EXPECT_EQ(history.Forward(b), c);
    EXPECT_FALSE(history.Forward(c));

    // The view moved without a step (scroll bar): Back returns to where it was
    // and Forward to the moved view.
    EXPECT_EQ(history.Back(d), c);
    EXPECT_EQ(history.Forward(c), d);
    // A step after going back drops the steps ahead.
    EXPECT_EQ(history.Back(d), c);
    EXPECT_EQ(history.Back(c), b);
    history.Record(b, a);
    EXPECT_FALSE(history.CanForward(a));
    EXPECT_EQ(history.Back(a), b);
    EXPECT_EQ(*history.Base(), a);
}

// A chart of 1000 samples on an index axis, showing them all at first.
struct NavigatedChart : ChartFixture
{
    int windowChanges = 0;
    std::vector<std::pair<int, int>> cursors;

    explicit NavigatedChart(bool stacked = false, int points = 1000)
    {
        Load(2, points, Index, Wave);
        chart.SetTimeFormat(true, "%M:%S");
        chart.SetStacked(stacked);
        for (int c = 0; c < 2; ++c) {
            chart.SetYRange(c, 0.0f, 100.0f);
            chart.SetYGridStep(c, 10.0f);
        }
        chart.SetDefaultYRange(0.0f, 100.0f);
        Show(0, static_cast<float>(points - 1), points - 1);
        chart.SetListener({.windowChanged = [this] { ++windowChanges; },
                           .cursorsChanged = [this](int a, int b) { cursors.emplace_back(a, b); }});
    }
    const TrendView& View() const { return chart.View(); }
    // The x value under a pixel column, as the view maps it.
    double XAt(int px) const
    {
        return View().Scroll().position +
               (px - View().Geometry().plot.left) / static_cast<double>(View().XPixelsPerUnit());
    }
    int PixelOf(double x) const
    {
        return View().Geometry().plot.left +
               static_cast<int>(static_cast<float>(x - View().Scroll().position) *
                                View().XPixelsPerUnit());
    }
    int MiddleY() const { return (View().Geometry().plot.top + View().Geometry().plot.bottom) / 2; }
    int PlotX(double fraction) const
    {
        const ChartRect& plot = View().Geometry().plot;
        return plot.left + static_cast<int>(fraction * plot.Width());
    }
};

TEST(ChartNavigation, WheelZoomsAboutThePointerWithinOnePixel)
{
    NavigatedChart f;
    struct Case
    {
        double fraction;
        double notches;
    };
    const Case cases[] = {{0.1, 1}, {0.5, 3}, {0.83, 2}, {0.3, -1}, {0.66, 10}, {0.5, -2}};
    for (const Case& c : cases) {
        const int px = f.PlotX(c.fraction);
        const double before = f.XAt(px);
        const double span = f.chart.Model().XAxis().span;
        ASSERT_TRUE(f.chart.OnWheel(px, f.MiddleY(), c.notches, ChartNoModifier));
        EXPECT_NEAR(f.chart.Model().XAxis().span, span * std::pow(1.25, -c.notches), 1e-6);
        EXPECT_LE(std::abs(f.PixelOf(before) - px), 1) << c.fraction << " " << c.notches;
    }
    EXPECT_EQ(f.windowChanges, 6);

    // Ten samples at the narrowest, the whole run at the widest.
    while (f.chart.OnWheel(f.PlotX(0.5), f.MiddleY(), 1, ChartNoModifier)) {
    }
    EXPECT_DOUBLE_EQ(f.chart.Model().XAxis().span, 10.0);
    EXPECT_GE(f.View().Scroll().visibleCount, 10);
    while (f.chart.OnWheel(f.PlotX(0.2), f.MiddleY(), -1, ChartNoModifier)) {
    }
    EXPECT_DOUBLE_EQ(f.chart.Model().XAxis().span, 999.0);
    EXPECT_DOUBLE_EQ(f.View().Scroll().position, 0.0);
}

TEST(ChartNavigation, ShiftWheelZoomsThePaneValuesAndCtrlWheelPans)
{
    NavigatedChart stacked(true);
    const ChartRect pane = stacked.View().Geometry().panes[1];
    const int y = pane.top + (pane.bottom - pane.top) / 4;
    const int before = stacked.View().ValueToY(1, 60.0f);
    ASSERT_TRUE(stacked.chart.OnWheel(stacked.PlotX(0.5), y, 2, ChartShift));
    const ChartChannel& zoomed = stacked.chart.Model().Channel(1);
    EXPECT_NEAR(zoomed.yMax - zoomed.yMin, 100.0 / 1.5625, 1e-3);
    // The value under the pointer keeps its row; the other pane keeps its range.
    const float atPointer = 0.0f + static_cast<float>(pane.bottom - 1 - y) /
                                       (static_cast<float>(pane.bottom - pane.top - 1) / 100.0f);
    EXPECT_LE(std::abs(stacked.View().ValueToY(1, atPointer) - y), 1);
    EXPECT_NE(stacked.View().ValueToY(1, 60.0f), before);
    EXPECT_FLOAT_EQ(stacked.chart.Model().Channel(0).yMax, 100.0f);
    EXPECT_FLOAT_EQ(stacked.chart.Model().XAxis().span, 999.0f);

    // Overlaid, every scale moves so each curve still reads against its labels.
    NavigatedChart overlaid;
    ASSERT_TRUE(overlaid.chart.OnWheel(overlaid.PlotX(0.5), overlaid.MiddleY(), 1, ChartShift));
    EXPECT_FLOAT_EQ(overlaid.chart.Model().Channel(0).yMax, overlaid.chart.Model().Channel(1).yMax);
    EXPECT_FLOAT_EQ(overlaid.chart.Model().Channel(0).yMax,
                    overlaid.chart.Model().DefaultScale().maximum);
    EXPECT_LT(overlaid.chart.Model().Channel(0).yMax, 100.0f);

    overlaid.chart.OnWheel(overlaid.PlotX(0.5), overlaid.MiddleY(), 4, ChartNoModifier);
    const double left = overlaid.View().Scroll().position;
    const double span = overlaid.chart.Model().XAxis().span;
    ASSERT_TRUE(overlaid.chart.OnWheel(0, 0, -1, ChartCtrl)); // towards the user: later
    EXPECT_NEAR(overlaid.View().Scroll().position, left + span / 10, 1e-9);
    EXPECT_DOUBLE_EQ(overlaid.chart.Model().XAxis().span, span);
}

TEST(ChartNavigation, DragsPanAndBandsZoom)
{
    NavigatedChart f;
    f.chart.OnWheel(f.PlotX(0.5), f.MiddleY(), 5, ChartNoModifier); // some room to pan in
    const double left = f.View().Scroll().position;
    const double ppu = f.View().XPixelsPerUnit();
    const int x0 = f.PlotX(0.5);
    const int y0 = f.MiddleY();

    // A jiggle within the threshold is still a click.
    f.chart.OnButtonDown(x0, y0, ChartButton::Left, ChartNoModifier);
    EXPECT_TRUE(f.chart.OnMouseMove(x0 + 2, y0 - 1));
    EXPECT_EQ(f.chart.OnButtonUp(x0 + 2, y0 - 1), ChartGesture::Click);
    EXPECT_DOUBLE_EQ(f.View().Scroll().position, left);

    // Dragged 60 pixels right: the view goes 60 pixels back in time; Shift takes the values too.
    f.chart.OnButtonDown(x0, y0, ChartButton::Left, ChartShift);
    f.chart.OnMouseMove(x0 + 30, y0 + 10);
    f.chart.OnMouseMove(x0 + 60, y0 + 20);
    EXPECT_EQ(f.chart.OnButtonUp(x0 + 60, y0 + 20), ChartGesture::Dragged);
    EXPECT_NEAR(f.View().Scroll().position, left - 60 / ppu, 1e-3);
    EXPECT_GT(f.chart.Model().Channel(0).yMin, 0.0f);
    const float height = f.chart.Model().Channel(0).yMax - f.chart.Model().Channel(0).yMin;
    EXPECT_FLOAT_EQ(height, 100.0f);

    // The right button draws a band; the window becomes the band's time and values.
    const double from = f.XAt(x0 - 100);
    const double to = f.XAt(x0 + 50);
    f.chart.OnButtonDown(x0 - 100, y0 - 40, ChartButton::Right, ChartNoModifier);
    f.chart.OnMouseMove(x0, y0);
    f.chart.OnMouseMove(x0 + 50, y0 + 40);
    EXPECT_EQ(f.chart.OnButtonUp(x0 + 50, y0 + 40), ChartGesture::Banded);
    // The test maps pixels through the view's float scale, the band through a double one.
    EXPECT_NEAR(f.View().Scroll().position, from, 1e-3);
    EXPECT_NEAR(f.chart.Model().XAxis().span, to - from, 1e-3);
    EXPECT_LT(f.chart.Model().Channel(0).yMax - f.chart.Model().Channel(0).yMin, height / 2);
    // Every xor of the band was undone: an even count of xor lines per edge.
    int xors = 0;
    for (const DrawCall& call : f.host.canvas.calls) {
        xors += call.kind == DrawCall::Xor ? 1 : 0;
    }
    EXPECT_EQ(xors % 2, 0);

    // A right click in place offers the menu and changes nothing.
    const ChartWindow shown = f.chart.Window();
    f.chart.OnButtonDown(x0, y0, ChartButton::Right, ChartNoModifier);
    EXPECT_EQ(f.chart.OnButtonUp(x0, y0), ChartGesture::ContextClick);
    EXPECT_EQ(f.chart.Window(), shown);
}

TEST(ChartNavigation, HistoryGoesBackForwardAndHome)
{
    NavigatedChart f;
    const ChartWindow whole = f.chart.Window();
    f.chart.OnWheel(f.PlotX(0.3), f.MiddleY(), 3, ChartNoModifier);
    const ChartWindow zoomed = f.chart.Window();
    f.chart.OnWheel(0, 0, -2, ChartCtrl);
    const ChartWindow panned = f.chart.Window();
    f.chart.OnWheel(f.PlotX(0.5), f.MiddleY(), 1, ChartShift);
    const ChartWindow valued = f.chart.Window();

    struct Step
    {
        ChartKey key;
        const ChartWindow* expected;
        bool moves;
    };
    const Step steps[] = {
        {ChartKey::Back, &panned, true},      {ChartKey::Back, &zoomed, true},
        {ChartKey::Back, &whole, true},       {ChartKey::Back, &whole, false},
        {ChartKey::Forward, &zoomed, true},   {ChartKey::Forward, &panned, true},
        {ChartKey::Forward, &valued, true},   {ChartKey::Forward, &valued, false},
        {ChartKey::WholeRange, &whole, true}, {ChartKey::Back, &valued, true},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(f.chart.OnKey(step.key), step.moves) << static_cast<int>(step.key);
        EXPECT_EQ(f.chart.Window(), *step.expected) << static_cast<int>(step.key);
    }

    // + and - zoom about the cursor; a double-click beside the plot shows the whole range.
    f.chart.SetCursors(600, -1);
    ASSERT_TRUE(f.chart.OnKey(ChartKey::ZoomIn));
    const int cursorX = f.View().SampleToX(600);
    ASSERT_TRUE(f.chart.OnKey(ChartKey::ZoomIn));
    EXPECT_LE(std::abs(f.View().SampleToX(600) - cursorX), 1);
    f.chart.EnableSampleSelect(true);
    f.chart.OnLButtonDblClk(f.PlotX(0.5), f.MiddleY()); // on the plot: selects a sample
    EXPECT_NE(f.chart.Window().span, whole.span);
    f.chart.OnLButtonDblClk(f.View().Geometry().plot.left - 20, f.MiddleY());
    EXPECT_EQ(f.chart.Window(), whole);

    // New scales from the owner start the history afresh.
    f.chart.SetYRange(0, 10.0f, 20.0f);
    EXPECT_FALSE(f.chart.OnKey(ChartKey::Back));
}

TEST(ChartNavigation, TwoCursorsCompareTimesAndValues)
{
    NavigatedChart f;
    f.chart.SetXSpan(500); // a pixel column or more for every sample
    const int y = f.MiddleY();
    f.chart.OnButtonDown(f.View().SampleToX(100), y, ChartButton::Left, ChartNoModifier);
    f.chart.OnButtonUp(f.View().SampleToX(100), y);
    f.host.Clear();
    f.chart.OnButtonDown(f.View().SampleToX(400), y, ChartButton::Left, ChartShift);
    EXPECT_EQ(f.chart.OnButtonUp(f.View().SampleToX(400), y), ChartGesture::SecondClick);
    ASSERT_EQ(f.cursors.size(), 2u);
    EXPECT_EQ(f.cursors[1], std::make_pair(100, 400));

    // Sample n sits n seconds after 1970: the read-out shows both times and their distance.
    f.chart.TrackCursor(f.View().SampleToX(700), y); // the pointer does not change a pair
    EXPECT_EQ(f.View().Cursor().xText, "01:40 | 06:40 | \xce\x94t +0:05:00");
    const auto value = [](int c, int i) { return Wave(c, i); };
    const std::string& text = f.View().Cursor().texts[1];
    EXPECT_EQ(text.substr(0, text.find(' ')), FormatFixed(value(1, 100), 0)) << text;
    EXPECT_NE(text.find("\xce\x94 " + std::string(value(1, 400) >= value(1, 100) ? "+" : "-")),
              std::string::npos)
        << text;
    // Both marks are drawn, the second dashed.
    int solid = 0;
    int dashed = 0;
    for (const DrawCall& call : f.host.canvas.calls) {
        if (call.kind == DrawCall::Line && call.from.x == call.to.x &&
            call.from.y == f.View().Geometry().plot.top) {
            solid +=
                call.pen.style == ChartPenStyle::Solid && call.from.x == f.View().SampleToX(100);
            dashed +=
                call.pen.style == ChartPenStyle::Dash && call.from.x == f.View().SampleToX(400);
        }
    }
    EXPECT_GE(solid, 1);
    EXPECT_GE(dashed, 1);

    ASSERT_TRUE(f.chart.Navigator().ZoomToCursors());
    EXPECT_DOUBLE_EQ(f.View().Scroll().position, 100);
    EXPECT_DOUBLE_EQ(f.chart.Model().XAxis().span, 300);

    // The arrow keys move the first cursor: one sample, or a tenth of the view with Ctrl.
    ASSERT_TRUE(f.chart.OnKey(ChartKey::Right));
    EXPECT_EQ(f.cursors.back(), std::make_pair(101, 400));
    const int tenth = f.View().Scroll().visibleCount / 10;
    ASSERT_TRUE(f.chart.OnKey(ChartKey::Right, ChartCtrl));
    EXPECT_EQ(f.chart.FirstCursor(), 101 + tenth);

    // New data clears both.
    f.Load(2, 50, Index, Wave);
    EXPECT_EQ(f.chart.FirstCursor(), -1);
    EXPECT_EQ(f.chart.SecondCursor(), -1);
}

} // namespace
