// The x axis with its grid, limit lines and axis titles.
#include "canvas/ChartCanvas.h"
#include "chart/ChartText.h"
#include "chart/GridSteps.h"
#include "chart/TrendScales.h"
#include "chart/TrendView.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws one grid line as every second pixel from top down to just above top + height. Top 10 and
// height 5 give rows 10, 12 and 14. The caller's buffer is cleared and reused, so the points do
// not pile up across lines.
void DottedVertical(ChartCanvas& canvas, int x, int top, int height,
                    std::vector<ChartPoint>& buffer)
{
    buffer.clear();
    for (int y = top; y < top + height; y += 2) {
        buffer.push_back({x, y});
    }
    canvas.Pixels(buffer, TrendView::GridColor);
}

// One x label and the pixel columns it would span, centred on its grid line. Labels are kept until
// the loop ends so that overlap can be judged before any is drawn.
struct XLabel
{
    std::string text;
    int left = 0;
    int right = 0;
};

} // namespace

// On an index axis the value is truncated to a sample index and shown as that sample's formatted
// time. An index outside the data gives an empty string, which DrawXAxis skips. On any other axis
// the value is printed with the axis's decimals and its trailing zeros trimmed.
std::string TrendView::XLabelText(float v) const
{
    if (m_model.XAxis().indexAxis) {
        const int i = TruncToPixel(v);
        if (i < 0 || i >= m_model.DataSize()) {
            return {};
        }
        return TrimZeros(m_model.FormatTime(m_model.XValue(i)));
    }
    return TrimZeros(FormatFixed(v, m_model.XAxis().scaleDecimals));
}

// With two label rows, the last space splits the text and only the longer part counts. "ab cde" is
// 3 characters wide, not 6.
int TrendView::XLabelWidth(const std::string& text) const
{
    std::size_t chars = CountCodePoints(text);
    const auto blank = text.rfind(' ');
    if (m_nTimeLabelLines == 2 && blank != std::string::npos) {
        chars = std::max(CountCodePoints(std::string_view(text).substr(0, blank)),
                         CountCodePoints(std::string_view(text).substr(blank + 1)));
    }
    return static_cast<int>(chars) * CharWidth();
}

void TrendView::DrawXLabel(ChartCanvas& canvas, const ChartRect& box, const std::string& text)
{
    const auto blank = text.rfind(' ');
    // The part after the last space goes on the top row and the part before it on the bottom row.
    // Text without a space stays on one row.
    if (m_nTimeLabelLines == 2 && blank != std::string::npos) {
        canvas.Text(box, std::string_view(text).substr(blank + 1), AlignHCenter | AlignTop);
        canvas.Text(box, std::string_view(text).substr(0, blank), AlignHCenter | AlignBottom);
    } else {
        canvas.Text(box, text, AlignHCenter | AlignTop);
    }
}

void TrendView::DrawXAxis(ChartCanvas& canvas)
{
    // Grid values are the multiples of step from the first one at or after the left edge. Position
    // 25 and step 10 give k0 3 and v 30. With xppu 2 and plot.left 50, that grid line lands at
    // column 60.
    const float step = m_model.XAxis().gridStep;
    const int top = m_geo.plot.bottom + m_nFrame + 1;
    const int bottom = top + m_geo.bottomMargin - 2;
    std::vector<XLabel> labels;
    std::vector<ChartPoint> dots;
    if (step > 0.0f) {
        const float pos = static_cast<float>(m_scroll.position);
        const float vEnd =
            static_cast<float>(static_cast<std::int64_t>(m_scroll.position) + m_model.XAxis().span);
        const float xppu = XPixelsPerUnit();
        const auto k0 = static_cast<std::int64_t>(std::ceil(pos / step));
        float v = step * static_cast<float>(k0);
        int previousGx = m_geo.plot.left - 1;
        bool overlap = false;
        // The loop stops past the window's end, after MaxGridSteps, or when adding step no longer
        // changes v in float precision.
        for (int n = 0; v <= vEnd && n < MaxGridSteps; ++n) {
            const int gx = TruncToPixel((v - pos) * xppu + static_cast<float>(m_geo.plot.left));
            // No line is drawn on the frame's edges, at the window's end value, or twice in one
            // pixel column. A label is still made for each of these values.
            if (gx > m_geo.plot.left && gx < m_geo.plot.right && gx != previousGx && v != vEnd) {
                DottedVertical(canvas, gx, m_geo.plot.top, m_geo.plotHeight, dots);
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
            // If any two neighbouring labels overlap, only the first and the last are drawn. Empty
            // texts and a repeat of the text drawn just before are also skipped.
            const bool wanted = count < 2 || !overlap || j == 0 || j + 1 == count;
            if (wanted && !labels[j].text.empty() && labels[j].text != lastDrawn) {
                DrawXLabel(canvas, ChartRect{labels[j].left, top, labels[j].right, bottom},
                           labels[j].text);
                lastDrawn = labels[j].text;
            }
        }
    }
    if (!m_model.XAxis().unit.empty()) {
        // The unit goes two pixels right of the last label, or right of the plot when there are no
        // labels.
        const int left = (labels.empty() ? m_geo.plot.right : labels.back().right) + 2;
        canvas.Text(ChartRect{left, top, m_geo.plot.right + m_geo.rightMargin, bottom},
                    "(" + m_model.XAxis().unit + ")", AlignLeft | AlignTop);
    }
}

void TrendView::DrawLimitLines(ChartCanvas& canvas)
{
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (!channel.visible) {
            continue;
        }
        for (const ChartLimitLine& line : channel.limits) {
            // A limit line outside the channel's y range is skipped rather than drawn at the
            // pane's edge.
            if (!line.shown || line.value < channel.yMin || line.value > channel.yMax) {
                continue;
            }
            const int y = ValueToY(c, line.value);
            canvas.Line({Pane(c).left, y}, {Pane(c).right, y},
                        ChartPen{line.color, 1, PenStyleOf(line.style)});
        }
    }
}

void TrendView::DrawAxisTitles(ChartCanvas& canvas)
{
    // Titles are drawn only when enabled and either exactly one channel shows or the channels are
    // stacked, so that each title has a pane of its own.
    if (!m_model.Appearance().axisTitles || m_geo.visibleChannels < 1 ||
        (m_geo.visibleChannels != 1 && !m_model.Appearance().stacked)) {
        return;
    }
    canvas.SetFont(m_titleFont);
    canvas.SetTextBackground(true, TitleBkColor);
    // A zero character width falls back to half the height.
    const int titleWidth =
        m_titleFont.charWidth != 0 ? m_titleFont.charWidth : m_titleFont.charHeight / 2;
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (!channel.visible) {
            continue;
        }
        const std::string text = channel.name + "(" + channel.unit + ")";
        const int length = static_cast<int>(CountCodePoints(text));
        canvas.SetTextColor(channel.color);
        // The anchor is half the text's length below the pane's middle, which centres the rotated
        // title vertically on the pane.
        canvas.RotatedText({2, (Pane(c).top + Pane(c).bottom) / 2 + length * titleWidth / 2}, text);
    }
    // The background mode and the label font are restored, since the axes drawn later expect them.
    canvas.SetTextBackground(false, TitleBkColor);
    canvas.SetFont(m_labelFont);
}

void TrendView::DrawAxes(ChartCanvas& canvas)
{
    // Order matters: each later part is drawn over the earlier ones.
    DrawXAxis(canvas);
    TrendScales(m_model, m_geo, m_labelFont, m_nFrame).Draw(canvas);
    DrawLimitLines(canvas);
    DrawAxisTitles(canvas);
}
