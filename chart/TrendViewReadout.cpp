// The cursor read-out: the time and each shown channel's value in boxes above the plot,
// wrapped into as many rows as the plot's width needs.
#include "canvas/ChartCanvas.h"
#include "chart/ChartText.h"
#include "chart/TrendView.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t ReadoutChars = 38;
constexpr ChartColor Black = ChartRgb(0, 0, 0);
constexpr ChartColor White = ChartRgb(255, 255, 255);

std::string ValueText(double value, int decimals, const std::string& unit)
{
    return FitText(FormatFixed(value, decimals) + " " + unit, ReadoutChars + 1);
}

} // namespace

bool TrendView::UpdateReadout(ChartCanvas& canvas, int sample)
{
    if (!m_model.Appearance().readout) {
        return true;
    }
    FormatReadout(sample);
    if (TopMarginFor(LayoutReadout(canvas)) != m_geo.topMargin) {
        return false;
    }
    DrawReadout(canvas);
    return true;
}

bool TrendView::FitReadoutRows(ChartCanvas& canvas)
{
    int rows = 0;
    if (m_model.Appearance().readout) {
        FormatReadout(m_cursor.sample);
        rows = LayoutReadout(canvas);
    }
    const int top = TopMarginFor(rows);
    if (top == m_geo.topMargin) {
        return false;
    }
    m_geo.topMargin = top;
    return true;
}

void TrendView::FormatReadout(int sample)
{
    if (m_cursor.first >= 0 && m_cursor.second >= 0 && m_cursor.first < m_model.DataSize() &&
        m_cursor.second < m_model.DataSize()) {
        FormatCursorPair();
        return;
    }
    const int s = ClampToWindow(sample);
    if (m_model.XAxis().indexAxis) {
        m_cursor.xText =
            FitText(m_model.FormatTime(m_scroll.visibleCount > 0 ? m_model.XValue(s) : 0),
                    ReadoutChars + 1);
    } else {
        const std::int64_t x = m_scroll.visibleCount > 0 ? m_model.SampleX(s, false) : 0;
        m_cursor.xText = ValueText(static_cast<double>(x), m_model.XAxis().readoutDecimals,
                                   m_model.XAxis().unit);
    }
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (channel.visible) {
            m_cursor.texts[static_cast<std::size_t>(c)] =
                ValueText(GetValue(c, s), channel.readoutDecimals, channel.unit);
        }
    }
}

int TrendView::TopMarginFor(int rows) const
{
    return 2 * m_labelFont.charHeight - 2 + (std::max(rows, 1) - 1) * ReadoutRowPitch();
}

int TrendView::ReadoutRowPitch() const
{
    // A box's outline lies one pixel outside it: rows keep two pixels between outlines.
    return m_labelFont.charHeight + 6;
}

int TrendView::LayoutReadout(ChartCanvas& canvas)
{
    canvas.SetFont(m_labelFont);
    const int cw = CharWidth();
    auto chars = [&](int fixedIndex, const std::string& text) {
        const int n = m_model.Appearance().fixedReadoutWidths
                          ? m_model.Appearance().readoutWidths[static_cast<std::size_t>(fixedIndex)]
                          : static_cast<int>(CountCodePoints(text));
        return std::max(n, 1);
    };
    // A box is at least as wide as its text: a fixed width never lets a value run into the next.
    auto valueWidth = [&](int fixedIndex, const std::string& text) {
        return std::max(cw * chars(fixedIndex, text), canvas.TextWidth(text)) + 4;
    };
    struct Item
    {
        ChartRect* name;
        ChartRect* value;
        int nameWidth;
        int valueWidth;
        int Width() const { return nameWidth + 1 + valueWidth; }
    };
    std::vector<Item> items;
    items.push_back({&m_cursor.xNameBox, &m_cursor.xValueBox,
                     canvas.TextWidth(m_model.XAxis().name) + 4, valueWidth(0, m_cursor.xText)});
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (channel.visible) {
            const auto k = static_cast<std::size_t>(c);
            items.push_back({&m_cursor.nameBoxes[k], &m_cursor.valueBoxes[k],
                             canvas.TextWidth(channel.name) + 4,
                             valueWidth(c + 1, m_cursor.texts[static_cast<std::size_t>(c)])});
        }
    }
    // Rows end at the plot's right edge and may reach back to the window's left edge, clear of
    // its outline; a row longer than that starts at the left edge and runs on over the right
    // margin. An item that does not fit within the window starts the next row.
    const int first = 1;
    const int room = std::max(m_geo.plot.right, m_geo.clientWidth - 2) - first;
    std::vector<std::pair<std::size_t, int>> rows; // (first item, width)
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int width = items[i].Width();
        if (rows.empty() || rows.back().second + 1 + width > room) {
            rows.emplace_back(i, width);
        } else {
            rows.back().second += 1 + width;
        }
    }
    const int count = static_cast<int>(rows.size());
    const int lastBottom = m_geo.plot.top - m_nFrame - 4;
    for (int r = 0; r < count; ++r) {
        const auto [start, width] = rows[static_cast<std::size_t>(r)];
        const std::size_t end =
            r + 1 < count ? rows[static_cast<std::size_t>(r) + 1].first : items.size();
        const int bottom = lastBottom - (count - 1 - r) * ReadoutRowPitch();
        const int top = bottom - m_labelFont.charHeight - 2;
        int left = std::max(first, m_geo.plot.right - width);
        for (std::size_t i = start; i < end; ++i) {
            *items[i].name = ChartRect{left, top, left + items[i].nameWidth, bottom};
            left = items[i].name->right + 1;
            *items[i].value = ChartRect{left, top, left + items[i].valueWidth, bottom};
            left = items[i].value->right + 1;
        }
    }
    return count;
}

void TrendView::DrawReadout(ChartCanvas& canvas)
{
    // The rows' strip is cleared from the leftmost box on: a value that moved with the cursor
    // leaves nothing behind, and a scale's top label left of the rows stays whole.
    const int top = m_cursor.xNameBox.top;
    const int bottom = m_geo.plot.top - m_nFrame - 4;
    int left = std::min(m_geo.plot.left - m_nFrame, m_cursor.xNameBox.left - 1);
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (channel.visible) {
            left = std::min(left, m_cursor.nameBoxes[static_cast<std::size_t>(c)].left - 1);
        }
    }
    canvas.FillRect({left, top - 1, m_geo.plot.right + m_nFrame, bottom + 1},
                    m_model.Appearance().outerBk);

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
    nameBox(m_cursor.xNameBox, m_model.XAxis().name, Black);
    valueBox(m_cursor.xValueBox);
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (!channel.visible) {
            continue;
        }
        nameBox(m_cursor.nameBoxes[static_cast<std::size_t>(c)],
                channel.name.empty() ? FormatPrintf("%d", c + 1) : channel.name, channel.color);
        valueBox(m_cursor.valueBoxes[static_cast<std::size_t>(c)]);
    }
    canvas.SetTextColor(Black);
    canvas.FillRect(m_cursor.xValueBox, White);
    canvas.Text(m_cursor.xValueBox, m_cursor.xText, AlignHCenter | AlignVCenter);
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (!channel.visible) {
            continue;
        }
        const ChartRect& box = m_cursor.valueBoxes[static_cast<std::size_t>(c)];
        canvas.FillRect(box, White);
        canvas.Text({box.left + 2, box.top, box.right, box.bottom},
                    m_cursor.texts[static_cast<std::size_t>(c)], AlignLeft | AlignVCenter);
    }
}
