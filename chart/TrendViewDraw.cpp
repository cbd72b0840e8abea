// The chart image: frame, backgrounds and curves.
#include "canvas/ChartCanvas.h"
#include "canvas/ChartContrast.h"
#include "chart/ChartDrawingScope.h"
#include "chart/ChartText.h"
#include "chart/TrendAxes.h"
#include "chart/TrendView.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr ChartColor White = ChartRgb(255, 255, 255);

} // namespace

void TrendView::DrawFrame(ChartCanvas& canvas)
{
    // Draws m_nFrame outlines, each one pixel further out from the plot.
    for (int i = 1; i <= m_nFrame; ++i) {
        canvas.OutlineRect(m_geo.plot.Inflated(i), FrameColor);
    }
}

void TrendView::DrawFocusFrame(ChartCanvas& canvas, bool focused)
{
    // Focused, both rings take the frame colour with the blue bits set. Unfocused, the outer ring
    // takes the outer background, which erases the second ring that focus drew.
    const ChartColor inner = focused ? (FrameColor | ChartRgb(0, 0, 255)) : FrameColor;
    const ChartColor outer = focused ? inner : m_model.Appearance().outerBk;
    canvas.OutlineRect(m_geo.plot.Inflated(1), inner);
    canvas.OutlineRect(m_geo.plot.Inflated(2), outer);
}

void TrendView::DrawBackgrounds(ChartCanvas& canvas)
{
    // Overlaid channels share one fill. Stacked channels each fill their own pane, and hidden
    // channels' panes are left as they are.
    if (!m_model.Appearance().stacked) {
        canvas.FillRect(m_geo.plot, m_model.Appearance().plotBk);
        return;
    }
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (channel.visible) {
            canvas.FillRect(Pane(c), channel.bkColor);
        }
    }
}

void TrendView::DrawEmptyText(ChartCanvas& canvas)
{
    const ChartColor background = m_model.Appearance().plotBk;
    canvas.FillRect(m_geo.plot, background);
    canvas.SetFont(m_labelFont);
    const ChartColor black = ChartRgb(0, 0, 0);
    const ChartColor white = ChartRgb(255, 255, 255);
    // Black or white, whichever contrasts more with the plot background.
    canvas.SetTextColor(
        ChartContrast(black, background) >= ChartContrast(white, background) ? black : white);
    // Line by line, the block centred: the plot may be narrower than the text.
    std::vector<std::string_view> lines;
    std::string_view rest = m_model.EmptyText();
    // Splits at each newline. Text without a newline gives one line, and a trailing newline gives
    // an empty last line.
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    lines.push_back(rest);
    const int pitch = m_labelFont.charHeight + 2;
    const int height = pitch * static_cast<int>(lines.size());
    int width = 0;
    for (const std::string_view line : lines) {
        width = std::max(width, canvas.TextWidth(line));
    }
    // A plot narrower than the text grows under it, so every line stands on
    // the colour it was chosen for.
    const int centre = (m_geo.plot.left + m_geo.plot.right) / 2;
    // Half the widest line plus one character. Take plot 100..200 (centre 150), text width 300 and
    // charWidth 8: half is 158, so the block spans max(0, min(100, -8)) = 0 to min(clientWidth,
    // max(200, 308)).
    const int half = width / 2 + m_labelFont.charWidth;
    const ChartRect block{std::max(0, std::min(m_geo.plot.left, centre - half)),
                          m_geo.plot.top + (m_geo.plot.Height() - height) / 2,
                          std::min(m_geo.clientWidth, std::max(m_geo.plot.right, centre + half)),
                          0};
    // The fill reaches half a pitch above and below the text, so that the margin behind the block
    // matches the text's background.
    canvas.FillRect(
        {block.left, block.top - pitch / 2, block.right, block.top + height + pitch / 2},
        background);
    int top = block.top;
    for (const std::string_view line : lines) {
        canvas.Text({block.left, top, block.right, top + pitch}, line, AlignHCenter | AlignVCenter);
        top += pitch;
    }
}

void TrendView::DrawChart(ChartCanvas& canvas)
{
    // Margins and read-out rows are settled before anything is filled, since every fill below uses
    // them. Each change lays the chart out again.
    ++m_nDrawCount;
    if (UpdateMargins()) {
        ComputeLayout();
    }
    // The read-out's rows sit above the plot, which gives up the height they take.
    if (FitReadoutRows(canvas)) {
        ComputeLayout();
    }
    const int w = m_geo.clientWidth;
    const int h = m_geo.clientHeight;
    const ChartColor outer = m_model.Appearance().outerBk;
    // Left and right margin strips first, then the full-width top and bottom strips.
    canvas.FillRect({0, m_geo.topMargin, m_geo.leftMargin, h - m_geo.bottomMargin}, outer);
    canvas.FillRect({w - m_geo.rightMargin, m_geo.topMargin, w, h - m_geo.bottomMargin}, outer);
    canvas.FillRect({0, 0, w, m_geo.topMargin}, outer);
    canvas.FillRect({0, h - m_geo.bottomMargin, w, h}, outer);
    canvas.SetTextBackground(false, White);
    canvas.SetFont(m_labelFont);

    DrawFrame(canvas);
    if (m_host != nullptr && m_host->HasFocus()) {
        DrawFocusFrame(canvas, true);
    }
    DrawBackgrounds(canvas);
    // Only an empty model with an empty-text message stops here. With no message, the axes are
    // still drawn over no data.
    if (m_model.DataSize() == 0 && !m_model.EmptyText().empty()) {
        // Scales and a grid with nothing on them would only suggest a fault.
        DrawEmptyText(canvas);
        return;
    }
    DrawTrendBands(*this, m_model.Bands(), canvas);
    TrendAxes(*this, m_nFrame, m_nTimeLabelLines).Draw(canvas);

    // No visible channel or no data: axes but no curves.
    if (m_geo.visibleChannels == 0 || m_model.DataSize() == 0) {
        canvas.SetFont(m_labelFont);
        return;
    }
    CollectCurveSamples();
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        if (Channel(c).visible) {
            DrawCurve(canvas, c);
        }
    }
    // The last curve's pane clip is dropped, so marks and read-out can draw outside the panes.
    canvas.ClearClip();
    DrawCursorMarks(canvas);
    // A cursor the scroll left off screen is pulled to the window's nearest edge, so the read-out
    // shows a visible sample.
    if (m_scroll.visibleCount > 0) {
        m_cursor.sample = ClampToWindow(m_cursor.sample);
    }
    // The return value is ignored here. FitReadoutRows above has already sized the top margin for
    // the read-out.
    UpdateReadout(canvas, m_cursor.sample);
    canvas.SetFont(m_labelFont);
    if (IsScrollNeeded() && m_host != nullptr) {
        m_host->InvalidateScrollBar();
    }
}

void TrendView::CollectCurveSamples()
{
    // Of the samples in one pixel column only the first is drawn, plus the
    // selected one. A sample starts a new column exactly when its pixel differs
    // from its predecessor's, so the choice does not depend on the channel.
    m_curveSamples.clear();
    const int first = m_scroll.firstVisible;
    const int last = m_scroll.firstVisible + m_scroll.visibleCount - 1;
    const float xppu = XPixelsPerUnit();
    const double pos = m_scroll.position;
    int previousX = 0;
    for (int i = first; i <= last; ++i) {
        // On an index axis the sample's index is its x.
        const std::int64_t x = m_model.XAxis().indexAxis ? i : m_model.XValue(i);
        const int px =
            m_geo.plot.left + TruncToPixel(static_cast<float>(static_cast<double>(x) - pos) * xppu);
        // The first sample is always kept, so previousX's starting value of 0 never decides
        // anything.
        if (i == first || px != previousX || i == m_model.SelectedSample()) {
            m_curveSamples.push_back({i, px});
        }
        previousX = px;
    }
}

void TrendView::DrawCurve(ChartCanvas& canvas, int c)
{
    const ChartChannel& channel = Channel(c);
    canvas.SetClip(Pane(c));
    const ChartPen pen{channel.color, channel.penWidth, PenStyleOf(channel.penStyle)};
    // Node circle radius. At 0 no circles are drawn.
    const int r = m_model.Appearance().nodeTag;
    ChartPoint previous;
    ChartPoint selection{-1, -1};
    bool selected = false;
    bool firstPoint = true;
    for (const ChartPoint sample : m_curveSamples) {
        const int i = sample.x;
        const int px = sample.y;
        const ChartPoint point{px, ValueToY(c, GetValue(c, i))};
        if (!firstPoint) {
            canvas.Line(previous, point, pen);
            // A node circle ends a segment only when the point is more than r pixels from the
            // previous one, horizontally or (in the same column) vertically, so that circles do
            // not pile up. The first point never gets one.
            const bool apart = std::abs(px - previous.x) > r ||
                               (px == previous.x && std::abs(point.y - previous.y) > r);
            if (r > 0 && apart) {
                canvas.Ellipse({px - r, point.y - r, px + r, point.y + r}, pen);
            }
        }
        firstPoint = false;
        previous = point;
        if (i == m_model.SelectedSample()) {
            selection = point;
            selected = true;
        }
    }
    // The triangle is drawn only if the selected sample is among the collected samples.
    if (!selected) {
        return;
    }
    // A darker triangle pointing down at the selected point.
    const ChartPen marker{(channel.color >> 1) & 0x00FFFFFFu, 1, ChartPenStyle::Solid};
    const int sx = selection.x;
    const int sy = selection.y;
    // Four nested triangles, each one pixel smaller. They fill a shape 8 pixels wide whose tip
    // touches the selected point.
    for (int k = 0; k < 4; ++k) {
        const ChartPoint tip{sx, sy - k};
        const ChartPoint left{sx - 4 + k, sy - 8 + k};
        const ChartPoint right{sx + 4 - k, sy - 8 + k};
        canvas.Line(tip, left, marker);
        canvas.Line(left, right, marker);
        canvas.Line(right, tip, marker);
    }
}
