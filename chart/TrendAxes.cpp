// The axes: the x axis with its grid, the vertical scales, limit lines and axis titles.
#include "chart/TrendAxes.h"

#include "canvas/ChartCanvas.h"
#include "chart/ChartText.h"
#include "chart/GridSteps.h"
#include "chart/TrendScales.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Plots every second pixel down the plot, from `top` to just above `top + height`. The caller's
// buffer is cleared and refilled, so its storage is reused for each grid line.
void DottedVertical(ChartCanvas& canvas, int x, int top, int height,
                    std::vector<ChartPoint>& buffer)
{
    buffer.clear();
    for (int y = top; y < top + height; y += 2) {
        buffer.push_back({x, y});
    }
    canvas.Pixels(buffer, TrendView::GridColor);
}

struct XLabel
{
    std::string text;
    int left = 0;
    int right = 0;
};

} // namespace

TrendAxes::TrendAxes(const TrendView& view, int frame, int timeLabelLines)
    : m_view(view), m_model(view.Model()), m_geo(view.Geometry()), m_labelFont(view.LabelFont()),
      m_titleFont(view.TitleFont()),
      m_charWidth(m_labelFont.charWidth != 0 ? m_labelFont.charWidth : m_labelFont.charHeight / 2),
      m_nFrame(frame), m_nTimeLabelLines(timeLabelLines)
{
}

std::string TrendAxes::XLabelText(float v) const
{
    // On an index axis, `v` is truncated to a sample index and labelled with that sample's time.
    // An index outside the data gives an empty label, which is never drawn.
    if (m_model.XAxis().indexAxis) {
        const int i = TruncToPixel(v);
        if (i < 0 || i >= m_model.DataSize()) {
            return {};
        }
        return TrimZeros(m_model.FormatTime(m_model.XValue(i)));
    }
    return TrimZeros(FormatFixed(v, m_model.XAxis().scaleDecimals));
}

int TrendAxes::XLabelWidth(const std::string& text) const
{
    std::size_t chars = CountCodePoints(text);
    const auto blank = text.rfind(' ');
    // With two label rows, the width is that of the longer part around the last space. For
    // example, "A BCDE" measures 4 characters, not 6.
    if (m_nTimeLabelLines == 2 && blank != std::string::npos) {
        chars = std::max(CountCodePoints(std::string_view(text).substr(0, blank)),
                         CountCodePoints(std::string_view(text).substr(blank + 1)));
    }
    return static_cast<int>(chars) * m_charWidth;
}

void TrendAxes::DrawXLabel(ChartCanvas& canvas, const ChartRect& box, const std::string& text) const
{
    const auto blank = text.rfind(' ');
    if (m_nTimeLabelLines == 2 && blank != std::string::npos) {
        // The part after the last space goes on the top row and the part before it on the bottom
        // row; both are centred in the same box.
        canvas.Text(box, std::string_view(text).substr(blank + 1), AlignHCenter | AlignTop);
        canvas.Text(box, std::string_view(text).substr(0, blank), AlignHCenter | AlignBottom);
    } else {
        canvas.Text(box, text, AlignHCenter | AlignTop);
    }
}

void TrendAxes::DrawXAxis(ChartCanvas& canvas) const
{
    const float step = m_model.XAxis().gridStep;
    // Labels start one pixel below the frame under the plot and use the bottom margin less two
    // pixels.
    const int top = m_geo.plot.bottom + m_nFrame + 1;
    const int bottom = top + m_geo.bottomMargin - 2;
    std::vector<XLabel> labels;
    std::vector<ChartPoint> dots;
    if (step > 0.0f) {
        const float pos = static_cast<float>(m_view.Scroll().position);
        const float vEnd = static_cast<float>(m_view.Scroll().position + m_model.XAxis().span);
        const float xppu = m_view.XPixelsPerUnit();
        // `k0` is the first grid multiple at or after the scroll position. For example, position 7
        // with step 5 gives k0 = 2, so v starts at 10.
        const auto k0 = static_cast<std::int64_t>(std::ceil(pos / step));
        float v = step * static_cast<float>(k0);
        int previousGx = m_geo.plot.left - 1;
        bool overlap = false;
        for (int n = 0; v <= vEnd && n < MaxGridSteps; ++n) {
            const int gx = TruncToPixel((v - pos) * xppu + static_cast<float>(m_geo.plot.left));
            // A grid line is drawn only strictly inside the plot, never twice on the same pixel,
            // and never at the right edge value `vEnd`. Every value still gets a label entry.
            if (gx > m_geo.plot.left && gx < m_geo.plot.right && gx != previousGx && v != vEnd) {
                DottedVertical(canvas, gx, m_geo.plot.top, m_geo.plotHeight, dots);
                previousGx = gx;
            }
            XLabel label{XLabelText(v), 0, 0};
            const int width = XLabelWidth(label.text);
            label.left = gx - width / 2;
            label.right = label.left + width;
            // A label that touches or overlaps the previous one sets `overlap` for the whole axis.
            if (!labels.empty() && label.left <= labels.back().right) {
                overlap = true;
            }
            labels.push_back(std::move(label));
            const float next = v + step;
            // The loop stops when adding the step no longer raises a float this large, and after
            // MaxGridSteps values in any case.
            if (!Advances(v, next)) {
                break;
            }
            v = next;
        }
        canvas.SetTextColor(ChartRgb(0, 0, 0));
        std::string lastDrawn;
        const std::size_t count = labels.size();
        for (std::size_t j = 0; j < count; ++j) {
            // If any labels collided, only the first and last are drawn. A label with the same
            // text as the one drawn just before it is skipped, since neighbouring values can
            // format alike.
            const bool wanted = count < 2 || !overlap || j == 0 || j + 1 == count;
            if (wanted && !labels[j].text.empty() && labels[j].text != lastDrawn) {
                DrawXLabel(canvas, ChartRect{labels[j].left, top, labels[j].right, bottom},
                           labels[j].text);
                lastDrawn = labels[j].text;
            }
        }
    }
    if (!m_model.XAxis().unit.empty()) {
        // The unit follows the last label two pixels to its right, or starts at the plot's right
        // edge when there are no labels.
        const int left = (labels.empty() ? m_geo.plot.right : labels.back().right) + 2;
        canvas.Text(ChartRect{left, top, m_geo.plot.right + m_geo.rightMargin, bottom},
                    "(" + m_model.XAxis().unit + ")", AlignLeft | AlignTop);
    }
}

void TrendAxes::DrawLimitLines(ChartCanvas& canvas) const
{
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = m_model.Channel(c);
        if (!channel.visible) {
            continue;
        }
        for (const ChartLimitLine& line : channel.limits) {
            // Hidden limits and limits outside the channel's y range are skipped, so no line is
            // drawn outside the range the pane shows.
            if (!line.shown || line.value < channel.yMin || line.value > channel.yMax) {
                continue;
            }
            const int y = m_view.ValueToY(c, line.value);
            canvas.Line({m_geo.panes[static_cast<std::size_t>(c)].left, y},
                        {m_geo.panes[static_cast<std::size_t>(c)].right, y},
                        ChartPen{line.color, 1, PenStyleOf(line.style)});
        }
    }
}

void TrendAxes::DrawAxisTitles(ChartCanvas& canvas) const
{
    // Titles are drawn only when they are switched on and there is exactly one visible channel, or
    // when channels are stacked in separate panes.
    if (!m_model.Appearance().axisTitles || m_geo.visibleChannels < 1 ||
        (m_geo.visibleChannels != 1 && !m_model.Appearance().stacked)) {
        return;
    }
    canvas.SetFont(m_titleFont);
    canvas.SetTextBackground(true, TrendView::TitleBkColor);
    const int titleWidth =
        m_titleFont.charWidth != 0 ? m_titleFont.charWidth : m_titleFont.charHeight / 2;
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = m_model.Channel(c);
        if (!channel.visible) {
            continue;
        }
        const std::string text = channel.name + "(" + channel.unit + ")";
        const int length = static_cast<int>(CountCodePoints(text));
        canvas.SetTextColor(channel.color);
        // The anchor is the pane's vertical middle moved down by half the title's estimated length
        // (code points × char width). For example, a pane from 100 to 300 and a 10-character title
        // at width 6 give y = 230.
        canvas.RotatedText({2, (m_geo.panes[static_cast<std::size_t>(c)].top +
                                m_geo.panes[static_cast<std::size_t>(c)].bottom) /
                                       2 +
                                   length * titleWidth / 2},
                           text);
    }
    // The background and label font are restored, so later text is drawn as before.
    canvas.SetTextBackground(false, TrendView::TitleBkColor);
    canvas.SetFont(m_labelFont);
}

void TrendAxes::Draw(ChartCanvas& canvas) const
{
    // Each step draws over the earlier ones, so the titles end up on top of the scales and limit
    // lines.
    DrawXAxis(canvas);
    TrendScales(m_model, m_geo, m_labelFont, m_nFrame).Draw(canvas);
    DrawLimitLines(canvas);
    DrawAxisTitles(canvas);
}
