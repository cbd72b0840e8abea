// Grid lines, axis labels, scales, limit lines and axis titles.
#include "canvas/ChartCanvas.h"
#include "chart/ChartText.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Grid loops stop when a step no longer moves the value (a step too small
// for a float at that magnitude) and never run away on absurd steps.
constexpr int MaxGridSteps = 100000;

// False when adding the step left the float unchanged, or moved it back for a negative step. Each
// grid loop stops on false, so no value repeats forever.
bool Advances(float v, float next)
{
    return next > v;
}

// Dots every second row from top, so height 5 gives rows top, top+2 and top+4. The caller's buffer
// is reused, so repeated lines need no new allocation.
void DottedVertical(ChartCanvas& canvas, int x, int top, int height,
                    std::vector<ChartPoint>& buffer)
{
    buffer.clear();
    for (int y = top; y < top + height; y += 2) {
        buffer.push_back({x, y});
    }
    canvas.Pixels(buffer, TrendChart::GridColor);
}

// Dots every second column from left, the same way as the vertical lines.
void DottedHorizontal(ChartCanvas& canvas, int y, int left, int width,
                      std::vector<ChartPoint>& buffer)
{
    buffer.clear();
    for (int x = left; x < left + width; x += 2) {
        buffer.push_back({x, y});
    }
    canvas.Pixels(buffer, TrendChart::GridColor);
}

struct XLabel
{
    std::string text;
    int left = 0;
    int right = 0;
};

} // namespace

// On an index axis v is a sample position. It is truncated to an index and shown as that sample's
// time, or as empty outside the data; empty labels are never drawn. Otherwise the value itself is
// shown with the x scale's decimals, trailing zeros trimmed.
std::string TrendChart::XLabelText(float v) const
{
    if (m_bIndexAxis) {
        const int i = TruncToPixel(v);
        if (i < 0 || i >= m_nPoints) {
            return {};
        }
        return TrimZeros(FormatTime(XValue(i)));
    }
    return TrimZeros(FormatFixed(v, m_nXScaleDecimals));
}

// On two-line labels the text splits at its last blank and the longer half sets the width. For
// example, "ab cdef" counts 4 characters, not 7.
int TrendChart::XLabelWidth(const std::string& text) const
{
    std::size_t chars = CountCodePoints(text);
    const auto blank = text.rfind(' ');
    if (m_nTimeLabelLines == 2 && blank != std::string::npos) {
        chars = std::max(CountCodePoints(std::string_view(text).substr(0, blank)),
                         CountCodePoints(std::string_view(text).substr(blank + 1)));
    }
    return static_cast<int>(chars) * CharWidth();
}

// Splits at the same blank XLabelWidth measures: the part after it goes on top and the part before
// it at the bottom of the box.
void TrendChart::DrawXLabel(ChartCanvas& canvas, const ChartRect& box, const std::string& text)
{
    const auto blank = text.rfind(' ');
    if (m_nTimeLabelLines == 2 && blank != std::string::npos) {
        canvas.Text(box, std::string_view(text).substr(blank + 1), AlignHCenter | AlignTop);
        canvas.Text(box, std::string_view(text).substr(0, blank), AlignHCenter | AlignBottom);
    } else {
        canvas.Text(box, text, AlignHCenter | AlignTop);
    }
}

// Grid values are multiples of the step, from the first at or after the scroll position to the end
// of the span. For example, scroll 95, span 50 and step 20 give 100, 120 and 140. Every label is
// measured before any is drawn, so a single overlap anywhere can thin out the whole row.
void TrendChart::DrawXAxis(ChartCanvas& canvas)
{
    const float step = m_xGridStep;
    const int top = m_plot.bottom + m_nFrame + 1;
    const int bottom = top + m_nBottomMargin - 2;
    std::vector<XLabel> labels;
    std::vector<ChartPoint> dots;
    if (step > 0.0f) {
        const float pos = static_cast<float>(m_nScrollPos);
        const float vEnd = static_cast<float>(static_cast<std::int64_t>(m_nScrollPos) + m_nSpan);
        const float xppu = XPixelsPerUnit();
        const auto k0 = static_cast<std::int64_t>(std::ceil(pos / step));
        float v = step * static_cast<float>(k0);
        int previousGx = m_plot.left - 1;
        bool overlap = false;
        for (int n = 0; v <= vEnd && n < MaxGridSteps; ++n) {
            const int gx = TruncToPixel((v - pos) * xppu + static_cast<float>(m_plot.left));
            // Skips lines on the plot border, at the span's end, or on the same pixel as the last
            // drawn line, which happens when steps are under a pixel apart.
            if (gx > m_plot.left && gx < m_plot.right && gx != previousGx && v != vEnd) {
                DottedVertical(canvas, gx, m_plot.top, m_nPlotHeight, dots);
                previousGx = gx;
            }
            XLabel label{XLabelText(v), 0, 0};
            const int width = XLabelWidth(label.text);
            label.left = gx - width / 2;
            label.right = label.left + width;
            if (!labels.empty() && label.left <= labels.back().right) {
                overlap = true;
            }
            labels.push_back(std::move(label));
            const float next = v + step;
            if (!Advances(v, next)) {
                break;
            }
            v = next;
        }
        canvas.SetTextColor(ChartRgb(0, 0, 0));
        std::string lastDrawn;
        const std::size_t count = labels.size();
        for (std::size_t j = 0; j < count; ++j) {
            // When any boxes touch, only the first and last labels are drawn. A text equal to the
            // one just drawn, as when several steps truncate to one sample, is drawn once.
            const bool wanted = count < 2 || !overlap || j == 0 || j + 1 == count;
            if (wanted && !labels[j].text.empty() && labels[j].text != lastDrawn) {
                DrawXLabel(canvas, ChartRect{labels[j].left, top, labels[j].right, bottom},
                           labels[j].text);
                lastDrawn = labels[j].text;
            }
        }
    }
    if (!m_xUnit.empty()) {
        // The unit goes two pixels after the last label, or past the plot's right edge when there
        // is no label.
        const int left = (labels.empty() ? m_plot.right : labels.back().right) + 2;
        canvas.Text(ChartRect{left, top, m_plot.right + m_nRightMargin, bottom},
                    "(" + m_xUnit + ")", AlignLeft | AlignTop);
    }
}

void TrendChart::DrawYScale(ChartCanvas& canvas, const YScaleLayout& scale)
{
    const float minimum = scale.minimum;
    const float maximum = scale.maximum;
    const float step = scale.step;
    // The negated comparisons also refuse NaN, a zero or negative step, and an empty range.
    if (!(step > 0.0f) || !(maximum > minimum)) {
        return;
    }
    const ChartRect& rect = scale.rect;
    // Uses the channel's decimals, raised to StepDecimals(step) where that is larger.
    const int decimals = std::max(scale.decimals, StepDecimals(step));
    const int cw = CharWidth();
    const int ch = m_labelFont.charHeight;
    // One less than the rect height, so the maximum lands on the top row. For example, rows 0..101
    // over the range 0..50 give 2 pixels per unit.
    const float ppu = static_cast<float>(rect.bottom - rect.top - 1) / (maximum - minimum);
    const auto k0 = static_cast<std::int64_t>(std::ceil(minimum / step));
    float v = static_cast<float>(k0) * step;
    int previousY = rect.bottom;
    // Labels go up the scale; one that would cover the label below it is left out. Glyphs do not
    // fill their boxes, so boxes may share two rows.
    constexpr int SharedRows = 2;
    int labelAbove = std::numeric_limits<int>::max();
    std::vector<ChartPoint> dots;
    for (int n = 0; v <= maximum && n < MaxGridSteps; ++n) {
        // With 2 pixels per unit and minimum 0, v = 10 lands 20 rows above rect.bottom - 1.
        const int y = TruncToPixel(static_cast<float>(rect.bottom - 1) - (v - minimum) * ppu);
        if (y > rect.top && y < rect.bottom - 1 && y != previousY && v != maximum) {
            DottedHorizontal(canvas, y, rect.left, rect.right - rect.left, dots);
            previousY = y;
        }
        const std::string text = FormatScaleValue(v, decimals);
        const int width = static_cast<int>(CountCodePoints(text)) * cw;
        ChartRect box;
        unsigned align = AlignVCenter;
        if (scale.rightSide) {
            box.left = rect.right + m_nFrame + cw / 2;
            box.right = box.left + width;
            align |= AlignLeft;
        } else {
            box.right = rect.left - m_nFrame - cw / 2;
            box.left = box.right - width;
            align |= AlignRight;
        }
        box.top = y - ch / 2;
        box.bottom = box.top + ch;
        const unsigned horizontal = align & (AlignLeft | AlignHCenter | AlignRight);
        // Stacked with several panes: a label past an edge is pulled inside its pane and aligned
        // to that edge.
        if (m_bStacked && m_nVisibleChannels > 1) {
            // A pane keeps its labels within itself, clear of its neighbours' labels.
            if (box.top < rect.top) {
                box.top = rect.top;
                box.bottom = box.top + ch;
                align = horizontal | AlignTop;
            }
            if (box.bottom > rect.bottom) {
                box.bottom = rect.bottom;
                box.top = box.bottom - ch;
                align = horizontal | AlignBottom;
            }
        } else if (m_nVisibleChannels > 1) {
            if (box.top < rect.top) {
                box.top = rect.top - cw / 2;
                align = horizontal | AlignTop;
            }
            box.bottom = box.top + ch;
            if (box.bottom >= rect.bottom) {
                box.bottom = rect.bottom + cw / 2;
                box.top = box.bottom - ch;
                align = horizontal | AlignBottom;
            }
        }
        // labelAbove is the top of the last label drawn, starting at int max so the first label
        // always passes. With ch 14 and a drawn box 93..107, a next box 88..102 fails because 102
        // - 2 > 93.
        if (box.bottom - SharedRows <= labelAbove) {
            canvas.Text(box, text, align);
            labelAbove = box.top;
        }
        const float next = v + step;
        if (!Advances(v, next)) {
            break;
        }
        v = next;
    }
}

// Stacked: one left-side scale per visible channel over its pane. Overlaid with dual scale and
// both scale channels valid: those two channels' scales, left then right. Otherwise: one shared
// default scale with channel -1.
std::vector<TrendChart::YScaleLayout> TrendChart::DrawnYScales() const
{
    std::vector<YScaleLayout> scales;
    if (m_bStacked && m_nVisibleChannels >= 1) {
        for (int c = 0; c < m_nChannels; ++c) {
            const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
            if (channel.visible) {
                scales.push_back({channel.pane, channel.yMin, channel.yMax, channel.yGridStep,
                                  channel.scaleDecimals, false, c});
            }
        }
        return scales;
    }
    // A scale channel beyond the allocated ones has no maintained pane: the shared scale stands in.
    const int left = m_scaleChannel[0];
    const int right = m_scaleChannel[1];
    if (m_bDualScale && IsChannel(left) && IsChannel(right)) {
        for (const auto& [c, side] : {std::pair{left, false}, std::pair{right, true}}) {
            const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
            scales.push_back({channel.pane, channel.yMin, channel.yMax, channel.yGridStep,
                              channel.scaleDecimals, side, c});
        }
        return scales;
    }
    // The shared scale spans the rows the curves use, above the scroll bar.
    const ChartRect curves{m_plot.left, m_plot.top, m_plot.right, m_plot.top + m_nPlotHeight};
    // Decimals 0, so shared labels get only what StepDecimals(step) asks for.
    scales.push_back({curves, m_defYMin, m_defYMax, m_defYStep, 0, false, -1});
    return scales;
}

// Formats the same values DrawYScale walks on one side and returns the longest in pixels, skipping
// scales DrawYScale would not draw.
int TrendChart::WidestScaleLabel(bool rightSide) const
{
    std::size_t widest = 0;
    for (const YScaleLayout& scale : DrawnYScales()) {
        if (scale.rightSide != rightSide || !(scale.step > 0.0f) ||
            !(scale.maximum > scale.minimum)) {
            continue;
        }
        const int decimals = std::max(scale.decimals, StepDecimals(scale.step));
        float v = std::ceil(scale.minimum / scale.step) * scale.step;
        for (int n = 0; v <= scale.maximum && n < MaxGridSteps; ++n) {
            widest = std::max(widest, CountCodePoints(FormatScaleValue(v, decimals)));
            const float next = v + scale.step;
            if (!Advances(v, next)) {
                break;
            }
            v = next;
        }
    }
    return static_cast<int>(widest) * CharWidth();
}

// Stacked panes except the last visible get a double line under them. The second line sits one row
// lower and reaches one pixel further right.
void TrendChart::DrawSeparators(ChartCanvas& canvas, int channel, int lastVisible)
{
    if (!m_bStacked || m_nVisibleChannels < 2 || channel == lastVisible) {
        return;
    }
    const ChartRect& pane = m_channels[static_cast<std::size_t>(channel)].pane;
    const ChartPen pen{SeparatorColor, 1, ChartPenStyle::Solid};
    canvas.Line({pane.left, pane.bottom}, {pane.right, pane.bottom}, pen);
    canvas.Line({pane.left, pane.bottom + 1}, {pane.right + 1, pane.bottom + 1}, pen);
}

// Finds the last visible channel first so that it gets no separator. Dual overlaid scales take
// their channel's colour, and other overlaid scales take black. Stacked scales keep whatever text
// colour is current. Black is restored at the end.
void TrendChart::DrawYScales(ChartCanvas& canvas)
{
    int lastVisible = -1;
    for (int c = 0; c < m_nChannels; ++c) {
        if (m_channels[static_cast<std::size_t>(c)].visible) {
            lastVisible = c;
        }
    }
    const bool dual = !m_bStacked && m_bDualScale;
    for (const YScaleLayout& scale : DrawnYScales()) {
        if (dual && scale.channel >= 0) {
            canvas.SetTextColor(m_channels[static_cast<std::size_t>(scale.channel)].color);
        } else if (!m_bStacked) {
            canvas.SetTextColor(ChartRgb(0, 0, 0));
        }
        DrawYScale(canvas, scale);
        if (m_bStacked && scale.channel >= 0) {
            DrawSeparators(canvas, scale.channel, lastVisible);
        }
    }
    canvas.SetTextColor(ChartRgb(0, 0, 0));
}

// Only shown limits inside the channel's y range are drawn, each across its pane in the limit's
// colour and style.
void TrendChart::DrawLimitLines(ChartCanvas& canvas)
{
    for (int c = 0; c < m_nChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (!channel.visible) {
            continue;
        }
        for (const ChartLimitLine& line : channel.limits) {
            if (!line.shown || line.value < channel.yMin || line.value > channel.yMax) {
                continue;
            }
            const int y = ValueToY(c, line.value);
            canvas.Line({channel.pane.left, y}, {channel.pane.right, y},
                        ChartPen{line.color, 1, PenStyleOf(line.style)});
        }
    }
}

void TrendChart::DrawAxisTitles(ChartCanvas& canvas)
{
    // Titles appear only when enabled, with at least one visible channel, and either stacked panes
    // or a single visible channel.
    if (!m_bAxisTitles || m_nVisibleChannels < 1 || (m_nVisibleChannels != 1 && !m_bStacked)) {
        return;
    }
    canvas.SetFont(m_titleFont);
    canvas.SetTextBackground(true, TitleBkColor);
    const int titleWidth =
        m_titleFont.charWidth != 0 ? m_titleFont.charWidth : m_titleFont.charHeight / 2;
    for (int c = 0; c < m_nChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (!channel.visible) {
            continue;
        }
        // Each title is shifted by half its length in characters from the pane centre, so the
        // rotated text centres on the pane. For example, 10 characters at width 9 shift by 45.
        const std::string text = channel.name + "(" + channel.unit + ")";
        const int length = static_cast<int>(CountCodePoints(text));
        canvas.SetTextColor(channel.color);
        canvas.RotatedText(
            {2, (channel.pane.top + channel.pane.bottom) / 2 + length * titleWidth / 2}, text);
    }
    // Turns the text background off and restores the label font, so later text is drawn as before.
    canvas.SetTextBackground(false, TitleBkColor);
    canvas.SetFont(m_labelFont);
}

// Draw order: x axis, value scales with separators, limit lines, then titles on top.
void TrendChart::DrawAxes(ChartCanvas& canvas)
{
    DrawXAxis(canvas);
    DrawYScales(canvas);
    DrawLimitLines(canvas);
    DrawAxisTitles(canvas);
}
