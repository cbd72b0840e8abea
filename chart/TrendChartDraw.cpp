// The chart image: frame, backgrounds, curves and the read-out row.
#include "canvas/ChartCanvas.h"
#include "chart/ChartDrawingScope.h"
#include "chart/ChartText.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::size_t ReadoutChars = 38;
constexpr ChartColor Black = ChartRgb(0, 0, 0);
constexpr ChartColor White = ChartRgb(255, 255, 255);

std::string ValueText(double value, int decimals, const std::string& unit)
{
    return FitText(FormatFixed(value, decimals) + " " + unit, ReadoutChars + 1);
}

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
    if (m_host == nullptr) {
        m_crossHair = {-1, -1};
        return;
    }
    if (m_clientWidth > 0 && m_clientHeight > 0) {
        ChartDrawingScope scope(m_host, m_clientWidth, m_clientHeight);
        if (scope.Canvas() != nullptr) {
            DrawChart(*scope.Canvas());
        }
        m_crossHair = {-1, -1};
    }
    m_host->Invalidate(invalidate);
}

void TrendChart::DrawFrame(ChartCanvas& canvas)
{
    for (int i = 1; i <= m_nFrame; ++i) {
        canvas.OutlineRect(m_plot.Inflated(i), FrameColor);
    }
}

void TrendChart::DrawFocusFrame(ChartCanvas& canvas, bool focused)
{
    const ChartColor inner = focused ? (FrameColor | ChartRgb(0, 0, 255)) : FrameColor;
    const ChartColor outer = focused ? inner : OuterBkColor;
    canvas.OutlineRect(m_plot.Inflated(1), inner);
    canvas.OutlineRect(m_plot.Inflated(2), outer);
}

void TrendChart::DrawBackgrounds(ChartCanvas& canvas)
{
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
    if (UpdateMargins()) {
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
    canvas.ClearClip();
    if (m_nVisibleCount > 0) {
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
        const std::int64_t x = m_bIndexAxis ? i : m_xValues[static_cast<std::size_t>(i)];
        const int px = m_plot.left + TruncToPixel(static_cast<float>(x - pos) * xppu);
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
    for (const ChartPoint sample : m_curveSamples) {
        const int i = sample.x;
        const int px = sample.y;
        const ChartPoint point{px, ValueToY(c, GetValue(c, i))};
        if (!firstPoint) {
            canvas.Line(previous, point, pen);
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
    for (int k = 0; k < 4; ++k) {
        const ChartPoint tip{sx, sy - k};
        const ChartPoint left{sx - 4 + k, sy - 8 + k};
        const ChartPoint right{sx + 4 - k, sy - 8 + k};
        canvas.Line(tip, left, marker);
        canvas.Line(left, right, marker);
        canvas.Line(right, tip, marker);
    }
}

void TrendChart::UpdateReadout(ChartCanvas& canvas, int sample)
{
    FormatReadout(sample);
    LayoutReadout(canvas);
    DrawReadout(canvas);
}

void TrendChart::FormatReadout(int sample)
{
    const int s = ClampToWindow(sample);
    if (m_bIndexAxis) {
        m_readoutXText = FitText(FormatTime(m_nVisibleCount > 0 ? XValue(s) : 0), ReadoutChars + 1);
    } else {
        const std::int64_t x = m_nVisibleCount > 0 ? GetSampleX(s, false) : 0;
        m_readoutXText = ValueText(static_cast<double>(x), m_nXReadoutDecimals, m_xUnit);
    }
    for (int c = 0; c < m_nChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (channel.visible) {
            m_readoutTexts[static_cast<std::size_t>(c)] =
                ValueText(GetValue(c, s), channel.readoutDecimals, channel.unit);
        }
    }
}

void TrendChart::LayoutReadout(ChartCanvas& canvas)
{
    canvas.SetFont(m_labelFont);
    const int cw = CharWidth();
    const int bottom = m_plot.top - m_nFrame - 4;
    const int top = bottom - m_labelFont.charHeight - 2;
    auto chars = [&](int fixedIndex, const std::string& text) {
        const int n = m_bFixedWidths ? m_readoutWidths[static_cast<std::size_t>(fixedIndex)]
                                     : static_cast<int>(CountCodePoints(text));
        return std::max(n, 1);
    };
    auto next = [&](int left, int width) { return ChartRect{left, top, left + width, bottom}; };

    m_xNameBox = next(m_plot.right, canvas.TextWidth(m_xName) + 4);
    // A box is at least as wide as its text: a fixed width never lets a value run into the next.
    auto valueWidth = [&](int fixedIndex, const std::string& text) {
        return std::max(cw * chars(fixedIndex, text), canvas.TextWidth(text)) + 4;
    };
    m_xValueBox = next(m_xNameBox.right + 1, valueWidth(0, m_readoutXText));
    int right = m_xValueBox.right;
    for (int c = 0; c < m_nChannels; ++c) {
        ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (!channel.visible) {
            continue;
        }
        channel.readoutNameBox = next(right + 1, canvas.TextWidth(channel.name) + 4);
        channel.readoutValueBox =
            next(channel.readoutNameBox.right + 1,
                 valueWidth(c + 1, m_readoutTexts[static_cast<std::size_t>(c)]));
        right = channel.readoutValueBox.right;
    }
    // The row ends at the plot's right edge and grows to the left, but never
    // past the window's left edge: in a narrow chart the time stays whole and
    // the last values run off on the right instead.
    const int shift = std::min(right - m_plot.right, m_xNameBox.left - 1);
    auto moveLeft = [shift](ChartRect& box) {
        box.left -= shift;
        box.right -= shift;
    };
    moveLeft(m_xNameBox);
    moveLeft(m_xValueBox);
    for (int c = 0; c < m_nChannels; ++c) {
        ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (channel.visible) {
            moveLeft(channel.readoutNameBox);
            moveLeft(channel.readoutValueBox);
        }
    }
}

void TrendChart::DrawReadout(ChartCanvas& canvas)
{
    const int top = m_xNameBox.top;
    const int bottom = m_xNameBox.bottom;
    canvas.FillRect({m_plot.left - m_nFrame, top - 1, m_plot.right + m_nFrame, bottom + 1},
                    OuterBkColor);

    auto nameBox = [&](const ChartRect& box, const std::string& text, ChartColor color) {
        canvas.FillRect(box, ReadoutNameColor);
        canvas.SetTextColor(color);
        canvas.Text(box, text, AlignHCenter | AlignVCenter);
        canvas.OutlineRect(box.Inflated(1), Black);
    };
    auto valueBox = [&](const ChartRect& box) {
        canvas.FillRect(box.Inflated(1), White);
        canvas.OutlineRect(box.Inflated(1), Black);
    };
    nameBox(m_xNameBox, m_xName, Black);
    valueBox(m_xValueBox);
    for (int c = 0; c < m_nChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (!channel.visible) {
            continue;
        }
        nameBox(channel.readoutNameBox,
                channel.name.empty() ? FormatPrintf("%d", c + 1) : channel.name, channel.color);
        valueBox(channel.readoutValueBox);
    }
    canvas.SetTextColor(Black);
    canvas.FillRect(m_xValueBox, White);
    canvas.Text(m_xValueBox, m_readoutXText, AlignHCenter | AlignVCenter);
    for (int c = 0; c < m_nChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (!channel.visible) {
            continue;
        }
        canvas.FillRect(channel.readoutValueBox, White);
        const ChartRect& box = channel.readoutValueBox;
        canvas.Text({box.left + 2, box.top, box.right, box.bottom},
                    m_readoutTexts[static_cast<std::size_t>(c)], AlignLeft | AlignVCenter);
    }
}
