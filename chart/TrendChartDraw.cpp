// The chart image: frame, backgrounds and curves.
#include "canvas/ChartCanvas.h"
#include "chart/ChartDrawingScope.h"
#include "chart/ChartText.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Paints the chart image. Refresh lays the chart out and hands over to RedrawImage, which opens a
// drawing scope on the host, lets DrawChart paint into its canvas and invalidates the host.
// DrawChart first lets the margins and the read-out rows settle, recomputing the layout whenever
// either moves the plot. It then paints from the outside in: margin bands, frame, pane
// backgrounds, bands, axes, curves and read-out. CollectCurveSamples picks the samples once per
// image, and DrawCurve reuses that list for every visible channel.
constexpr ChartColor White = ChartRgb(255, 255, 255);

} // namespace

void TrendChart::Refresh()
{
    if (!m_bRefresh) {
        return;
    }
    ComputeLayout();
    RedrawImage(nullptr);
}

void TrendChart::RedrawImage(const ChartRect* invalidate)
{
    // Without a host nothing is drawn, and no cross-hair is left on screen for a later XOR to
    // erase.
    if (m_host == nullptr) {
        m_crossHair = {-1, -1};
        return;
    }
    if (m_clientWidth > 0 && m_clientHeight > 0) {
        ChartDrawingScope scope(m_host, m_clientWidth, m_clientHeight);
        if (scope.Canvas() != nullptr) {
            DrawChart(*scope.Canvas());
        }
        // The new image holds no cross-hair; marking it absent keeps the next XorCrossHair from
        // drawing the line it meant to erase.
        m_crossHair = {-1, -1};
    }
    m_host->Invalidate(invalidate);
}

void TrendChart::DrawFrame(ChartCanvas& canvas)
{
    // Ring i lies i pixels outside the plot, so the m_nFrame rings fill the gap that ComputeLayout
    // leaves between the margins and the plot.
    for (int i = 1; i <= m_nFrame; ++i) {
        canvas.OutlineRect(m_plot.Inflated(i), FrameColor);
    }
}

void TrendChart::DrawFocusFrame(ChartCanvas& canvas, bool focused)
{
    // Only the two innermost rings change. With focus both take the frame colour with blue ORed
    // in. Without it, the inner ring goes back to the frame colour and the outer ring to the outer
    // background.
    const ChartColor inner = focused ? (FrameColor | ChartRgb(0, 0, 255)) : FrameColor;
    const ChartColor outer = focused ? inner : OuterBkColor;
    canvas.OutlineRect(m_plot.Inflated(1), inner);
    canvas.OutlineRect(m_plot.Inflated(2), outer);
}

void TrendChart::DrawBackgrounds(ChartCanvas& canvas)
{
    // Overlaid channels share one background, while each visible stacked pane gets its own
    // channel's colour.
    if (!m_bStacked) {
        canvas.FillRect(m_plot, m_plotBk);
        return;
    }
    for (int c = 0; c < m_nChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (channel.visible) {
            canvas.FillRect(channel.pane, channel.bkColor);
        }
    }
}

void TrendChart::DrawChart(ChartCanvas& canvas)
{
    ++m_nDrawCount;
    // Margins follow the widths of the scale labels, so a change must reach the plot rectangle
    // before anything is painted.
    if (UpdateMargins()) {
        ComputeLayout();
    }
    // The read-out's rows sit above the plot, which gives up the height they take.
    if (FitReadoutRows(canvas)) {
        ComputeLayout();
    }
    const int w = m_clientWidth;
    const int h = m_clientHeight;
    canvas.FillRect({0, m_nTopMargin, m_nLeftMargin, h - m_nBottomMargin}, OuterBkColor);
    canvas.FillRect({w - m_nRightMargin, m_nTopMargin, w, h - m_nBottomMargin}, OuterBkColor);
    canvas.FillRect({0, 0, w, m_nTopMargin}, OuterBkColor);
    canvas.FillRect({0, h - m_nBottomMargin, w, h}, OuterBkColor);
    canvas.SetTextBackground(false, White);
    canvas.SetFont(m_labelFont);

    DrawFrame(canvas);
    if (m_host != nullptr && m_host->HasFocus()) {
        DrawFocusFrame(canvas, true);
    }
    DrawBackgrounds(canvas);
    DrawTrendBands(*this, m_bands, canvas);
    DrawAxes(canvas);

    // With nothing to plot, the image stops after the axes, with no curves and no read-out.
    if (m_nVisibleChannels == 0 || m_nPoints == 0) {
        canvas.SetFont(m_labelFont);
        return;
    }
    CollectCurveSamples();
    for (int c = 0; c < m_nChannels; ++c) {
        if (m_channels[static_cast<std::size_t>(c)].visible) {
            DrawCurve(canvas, c);
        }
    }
    // DrawCurve leaves the last pane's clip set, and the read-out lies outside the panes.
    canvas.ClearClip();
    if (m_nVisibleCount > 0) {
        // Scrolling may have left the cursor outside the window; clamping keeps the read-out on a
        // sample that is shown.
        m_nCursorSample = ClampToWindow(m_nCursorSample);
    }
    UpdateReadout(canvas, m_nCursorSample);
    canvas.SetFont(m_labelFont);
    if (IsScrollNeeded() && m_host != nullptr) {
        m_host->InvalidateScrollBar();
    }
}

void TrendChart::CollectCurveSamples()
{
    // Of the samples in one pixel column only the first is drawn, plus the
    // selected one. A sample starts a new column exactly when its pixel differs
    // from its predecessor's, so the choice does not depend on the channel.
    m_curveSamples.clear();
    const int first = m_nFirstVisible;
    const int last = m_nFirstVisible + m_nVisibleCount - 1;
    const float xppu = XPixelsPerUnit();
    const std::int64_t pos = m_nScrollPos;
    int previousX = 0;
    for (int i = first; i <= last; ++i) {
        // On an index axis a sample's number is its x; otherwise its stored x value is used,
        // measured from the scroll position.
        const std::int64_t x = m_bIndexAxis ? i : m_xValues[static_cast<std::size_t>(i)];
        const int px = m_plot.left + TruncToPixel(static_cast<float>(x - pos) * xppu);
        // previousX follows every sample, kept or not. Example: samples on pixels 10, 10, 11, 11
        // keep samples 0 and 2, plus the selected one even when it shares a column.
        if (i == first || px != previousX || i == m_nSelSample) {
            m_curveSamples.push_back({i, px});
        }
        previousX = px;
    }
}

void TrendChart::DrawCurve(ChartCanvas& canvas, int c)
{
    const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
    canvas.SetClip(channel.pane);
    const ChartPen pen{channel.color, channel.penWidth, PenStyleOf(channel.penStyle)};
    const int r = m_nNodeTag;
    ChartPoint previous;
    ChartPoint selection{-1, -1};
    bool selected = false;
    bool firstPoint = true;
    // Each entry carries the sample index in x and its pixel column in y.
    for (const ChartPoint sample : m_curveSamples) {
        const int i = sample.x;
        const int px = sample.y;
        const ChartPoint point{px, ValueToY(c, GetValue(c, i))};
        if (!firstPoint) {
            canvas.Line(previous, point, pen);
            // A node circle of radius m_nNodeTag marks a point only when it lies more than that
            // radius from its predecessor: sideways, or up or down within the same column. The
            // first point never gets one, and a radius of 0 turns them off.
            const bool apart = std::abs(px - previous.x) > r ||
                               (px == previous.x && std::abs(point.y - previous.y) > r);
            if (r > 0 && apart) {
                canvas.Ellipse({px - r, point.y - r, px + r, point.y + r}, pen);
            }
        }
        firstPoint = false;
        previous = point;
        if (i == m_nSelSample) {
            selection = point;
            selected = true;
        }
    }
    if (!selected) {
        return;
    }
    // A darker triangle pointing down at the selected point.
    const ChartPen marker{(channel.color >> 1) & 0x00FFFFFFu, 1, ChartPenStyle::Solid};
    const int sx = selection.x;
    const int sy = selection.y;
    // Nested outlines shrink toward the tip to fill the triangle. At k = 0 they join (sx-4, sy-8),
    // (sx+4, sy-8) and (sx, sy); at k = 3 they join (sx-1, sy-5), (sx+1, sy-5) and (sx, sy-3).
    for (int k = 0; k < 4; ++k) {
        const ChartPoint tip{sx, sy - k};
        const ChartPoint left{sx - 4 + k, sy - 8 + k};
        const ChartPoint right{sx + 4 - k, sy - 8 + k};
        canvas.Line(tip, left, marker);
        canvas.Line(left, right, marker);
        canvas.Line(right, tip, marker);
    }
}
