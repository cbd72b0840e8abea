// The vertical scales: where each column goes, its labels, grid lines and colour keys.
#include "chart/TrendScales.h"

#include "canvas/ChartCanvas.h"
#include "chart/ChartText.h"
#include "chart/GridSteps.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A colour key is a stripe per curve along the scale, beside the plot's frame.
constexpr int StripeWidth = 3;
constexpr int StripePitch = StripeWidth + 1;

void DottedHorizontal(ChartCanvas& canvas, int y, int left, int width,
                      std::vector<ChartPoint>& buffer)
{
    buffer.clear();
    for (int x = left; x < left + width; x += 2) {
        buffer.push_back({x, y});
    }
    canvas.Pixels(buffer, TrendView::GridColor);
}

float RoundedTo(float value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return static_cast<float>(std::round(static_cast<double>(value) * scale) / scale);
}

int KeyWidth(const std::vector<ChartColor>& keys)
{
    return keys.empty() ? 0 : StripePitch * static_cast<int>(keys.size()) + 1;
}

} // namespace

TrendScales::TrendScales(const TrendModel& model, const ChartGeometry& geometry,
                         const ChartFont& labelFont, int frame)
    : m_model(model), m_geo(geometry), m_labelFont(labelFont),
      m_charWidth(labelFont.charWidth != 0 ? labelFont.charWidth : labelFont.charHeight / 2),
      m_nFrame(frame), m_scales(DrawnYScales())
{
}

void TrendScales::DrawScaleKeys(ChartCanvas& canvas, const YScaleLayout& scale) const
{
    const ChartRect& rect = scale.rect;
    // The first stripe clears the focus frame, two pixels outside the plot.
    int x = scale.rightSide ? rect.right + m_nFrame + scale.offset + 1
                            : rect.left - m_nFrame - scale.offset - 1 - StripeWidth;
    const int pitch = scale.rightSide ? StripePitch : -StripePitch;
    for (const ChartColor color : scale.keys) {
        canvas.FillRect({x, rect.top, x + StripeWidth, rect.bottom}, color);
        x += pitch;
    }
}

void TrendScales::DrawYScale(ChartCanvas& canvas, const YScaleLayout& scale) const
{
    const float minimum = scale.minimum;
    const float maximum = scale.maximum;
    const float step = scale.step;
    if (!(step > 0.0f) || !(maximum > minimum)) {
        return;
    }
    const ChartRect& rect = scale.rect;
    const int decimals = std::max(scale.decimals, StepDecimals(step));
    const int cw = m_charWidth;
    const int ch = m_labelFont.charHeight;
    const float ppu = static_cast<float>(rect.bottom - rect.top - 1) / (maximum - minimum);
    const auto k0 = static_cast<std::int64_t>(std::ceil(minimum / step));
    float v = static_cast<float>(k0) * step;
    int previousY = rect.bottom;
    // Labels go up the scale; one that would cover the label below it is left out. Glyphs do not
    // fill their boxes, so boxes may share two rows.
    constexpr int SharedRows = 2;
    int labelAbove = std::numeric_limits<int>::max();
    std::vector<ChartPoint> dots;
    const int inset = scale.offset + KeyWidth(scale.keys) + cw / 2;
    DrawScaleKeys(canvas, scale);
    for (int n = 0; v <= maximum && n < MaxGridSteps; ++n) {
        // The label's row is that of the value its text reads, not of the step's multiple,
        // which a float step puts a little off.
        const float shown = RoundedTo(v, decimals);
        const int y = TruncToPixel(static_cast<float>(rect.bottom - 1) - (shown - minimum) * ppu);
        if (!scale.extra && y > rect.top && y < rect.bottom - 1 && y != previousY && v != maximum) {
            DottedHorizontal(canvas, y, rect.left, rect.right - rect.left, dots);
            previousY = y;
        }
        const std::string text = FormatScaleValue(shown, decimals);
        const int width = static_cast<int>(CountCodePoints(text)) * cw;
        ChartRect box;
        unsigned align = AlignVCenter;
        if (scale.rightSide) {
            box.left = rect.right + m_nFrame + inset;
            box.right = box.left + width;
            align |= AlignLeft;
        } else {
            box.right = rect.left - m_nFrame - inset;
            box.left = box.right - width;
            align |= AlignRight;
        }
        box.top = y - ch / 2;
        box.bottom = box.top + ch;
        const unsigned horizontal = align & (AlignLeft | AlignHCenter | AlignRight);
        if (m_model.Appearance().stacked && m_geo.visibleChannels > 1) {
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
        } else {
            // The end labels lean into the scale, clear of the read-out and the time axis.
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

TrendScales::YScaleLayout TrendScales::ChannelScale(int c, bool rightSide) const
{
    const ChartChannel& channel = m_model.Channel(c);
    return {m_geo.panes.at(static_cast<std::size_t>(c)),
            channel.yMin,
            channel.yMax,
            channel.yGridStep,
            channel.scaleDecimals,
            rightSide,
            c};
}

std::vector<TrendScales::YScaleLayout> TrendScales::DrawnYScales() const
{
    std::vector<YScaleLayout> scales;
    if (m_model.Appearance().stacked && m_geo.visibleChannels >= 1) {
        for (int c = 0; c < m_model.ChannelCount(); ++c) {
            if (m_model.Channel(c).visible) {
                scales.push_back(ChannelScale(c, false));
            }
        }
    } else {
        // A scale channel beyond the allocated ones has no maintained pane: the shared scale
        // stands in.
        const int left = m_model.Appearance().scaleChannel[0];
        const int right = m_model.Appearance().scaleChannel[1];
        if (m_model.Appearance().dualScale && m_model.IsChannel(left) && m_model.IsChannel(right)) {
            for (const auto& [c, side] : {std::pair{left, false}, std::pair{right, true}}) {
                scales.push_back(ChannelScale(c, side));
            }
        } else {
            // The shared scale spans the rows the curves use, above the scroll bar.
            const ChartRect curves{m_geo.plot.left, m_geo.plot.top, m_geo.plot.right,
                                   m_geo.plot.top + m_geo.plotHeight};
            scales.push_back({curves, m_model.DefaultScale().minimum,
                              m_model.DefaultScale().maximum, m_model.DefaultScale().step, 0, false,
                              -1});
        }
        AddOverlaidColumns(scales);
    }
    const int cw = m_charWidth;
    int rightOffset = 0;
    for (YScaleLayout& scale : scales) {
        scale.labelWidth = ScaleLabelWidth(scale);
        if (scale.rightSide) {
            scale.offset = rightOffset;
            rightOffset += ScaleColumnWidth(scale) + cw;
        }
    }
    return scales;
}

void TrendScales::AddOverlaidColumns(std::vector<YScaleLayout>& scales) const
{
    // Every overlaid curve reads against a scale with its own range: one already drawn, or a
    // column of its own on the right, shared by the curves of one range.
    const std::size_t drawn = scales.size();
    std::vector<std::vector<int>> readers(drawn);
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = m_model.Channel(c);
        if (!channel.Allocated() || !channel.visible) {
            continue;
        }
        const auto same = std::find_if(scales.begin(), scales.end(), [&](const YScaleLayout& s) {
            return s.minimum == channel.yMin && s.maximum == channel.yMax;
        });
        if (same != scales.end()) {
            const auto k = static_cast<std::size_t>(same - scales.begin());
            if (k < drawn) {
                readers[k].push_back(c);
            } else {
                same->keys.push_back(channel.color);
            }
            continue;
        }
        YScaleLayout column = ChannelScale(c, true);
        column.extra = true;
        column.keys.push_back(channel.color);
        scales.push_back(std::move(column));
    }
    // A scale drawn in its one reader's colour names that curve alone, as does the black shared
    // scale of a lone curve; any other scale carries a stripe for each curve it reads.
    for (std::size_t k = 0; k < drawn; ++k) {
        const int own = scales[k].channel;
        const bool named = readers[k].size() == 1 &&
                           (readers[k][0] == own || (own < 0 && m_geo.visibleChannels == 1));
        if (readers[k].empty() || named) {
            continue;
        }
        for (const int c : readers[k]) {
            scales[k].keys.push_back(m_model.Channel(c).color);
        }
    }
}

int TrendScales::ScaleLabelWidth(const YScaleLayout& scale) const
{
    if (!(scale.step > 0.0f) || !(scale.maximum > scale.minimum)) {
        return 0;
    }
    std::size_t widest = 0;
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
    return static_cast<int>(widest) * m_charWidth;
}

int TrendScales::ScaleColumnWidth(const YScaleLayout& scale) const
{
    return KeyWidth(scale.keys) + m_charWidth / 2 + scale.labelWidth;
}

int TrendScales::ColumnsWidth(bool rightSide) const
{
    int width = 0;
    for (const YScaleLayout& scale : m_scales) {
        if (scale.rightSide == rightSide) {
            width = std::max(width, scale.offset + ScaleColumnWidth(scale));
        }
    }
    return width;
}

void TrendScales::DrawSeparators(ChartCanvas& canvas, int channel, int lastVisible) const
{
    if (!m_model.Appearance().stacked || m_geo.visibleChannels < 2 || channel == lastVisible) {
        return;
    }
    const ChartRect& pane = m_geo.panes.at(static_cast<std::size_t>(channel));
    const ChartPen pen{TrendView::SeparatorColor, 1, ChartPenStyle::Solid};
    canvas.Line({pane.left, pane.bottom}, {pane.right, pane.bottom}, pen);
    canvas.Line({pane.left, pane.bottom + 1}, {pane.right + 1, pane.bottom + 1}, pen);
}

void TrendScales::Draw(ChartCanvas& canvas) const
{
    int lastVisible = -1;
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        if (m_model.Channel(c).visible) {
            lastVisible = c;
        }
    }
    const bool dual = !m_model.Appearance().stacked && m_model.Appearance().dualScale;
    for (const YScaleLayout& scale : m_scales) {
        if ((dual || scale.extra) && scale.channel >= 0) {
            canvas.SetTextColor(m_model.Channel(scale.channel).color);
        } else if (!m_model.Appearance().stacked) {
            canvas.SetTextColor(ChartRgb(0, 0, 0));
        }
        DrawYScale(canvas, scale);
        if (m_model.Appearance().stacked && scale.channel >= 0) {
            DrawSeparators(canvas, scale.channel, lastVisible);
        }
    }
    canvas.SetTextColor(ChartRgb(0, 0, 0));
}
