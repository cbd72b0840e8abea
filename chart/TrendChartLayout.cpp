// Layout of the plot and panes, the scroll window and pixel mapping.
#include "chart/ChartText.h"
#include "chart/TrendChart.h"

#include <algorithm>
#include <cmath>

// Lays out the chart and maps data to pixels. UpdateMargins sizes the side margins from the fonts
// and scale labels. ComputeLayout then places the plot inside the margins and frame, takes the
// scroll bar's height from the curve area, and gives each allocated channel a pane: the whole
// curve area when overlaid, or stacked strips 2 pixels apart. UpdateScrollBar maps the x range
// onto bar units and sets m_nScrollPos, and UpdateVisibleWindow turns the position and span into
// the first visible sample and the count. The pixel mappings read the plot, panes and scroll
// position, so they hold only after this order of calls.
bool TrendChart::UpdateMargins()
{
    const int cw = CharWidth();
    const int th = m_titleFont.charHeight;
    // A scale column is as wide as its longest label, so no label is cut at the window's edge.
    const int room = m_nFrame + 2;
    const int left = std::max(m_bAxisTitles ? 8 * cw + th : 6 * cw,
                              ScaleColumnsWidth(false) + room + (m_bAxisTitles ? th : 0));
    const int right =
        std::max(m_bAxisTitles ? 5 * cw + th : 6 * cw, ScaleColumnsWidth(true) + room);
    const bool changed = left != m_nLeftMargin || right != m_nRightMargin;
    m_nLeftMargin = left;
    m_nRightMargin = right;
    return changed;
}

void TrendChart::ComputeLayout()
{
    m_plot = ChartRect{m_nLeftMargin + m_nFrame, m_nTopMargin + m_nFrame,
                       m_clientWidth - m_nRightMargin - m_nFrame,
                       m_clientHeight - m_nBottomMargin - m_nFrame};
    m_nPlotWidth = m_plot.Width();
    m_nPlotHeight = m_plot.Height();

    m_nVisibleChannels = 0;
    for (int c = 0; c < MaxChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (channel.Allocated() && channel.visible) {
            ++m_nVisibleChannels;
        }
    }
    // The bar's height comes off the curve area, not off m_plot; the bar sits in the plot's bottom
    // rows.
    if (IsScrollNeeded()) {
        m_nPlotHeight -= ScrollBarHeight;
    }
    const int curveBottom = m_plot.top + m_nPlotHeight;
    // Margins change at drawing time too, not only with the window size: keep the bar at the plot's
    // foot.
    const ChartRect barRect{m_plot.left, m_plot.bottom - ScrollBarHeight, m_plot.right,
                            m_plot.bottom};
    if (m_bar.visible && !(m_bar.rect == barRect)) {
        m_bar.rect = barRect;
        SyncScrollBar();
    }
    for (ChartChannel& channel : m_channels) {
        if (channel.Allocated()) {
            channel.pane = ChartRect{m_plot.left, m_plot.top, m_plot.right, curveBottom};
        }
    }
    if (!m_bStacked || m_nVisibleChannels < 1) {
        return;
    }
    const int n = m_nVisibleChannels;
    // Example: plot height 100 with three stacked panes gives h = (100 - 6 + 2) / 3 = 32, so the
    // panes cover rows 0..32, 34..66 and 68..100 from the top. The last pane always ends at
    // curveBottom, which absorbs any rounding.
    const float h = static_cast<float>(m_nPlotHeight - 2 * n + 2) / static_cast<float>(n);
    int k = 0;
    int previousBottom = m_plot.top;
    for (ChartChannel& channel : m_channels) {
        if (!channel.Allocated() || !channel.visible) {
            continue;
        }
        ++k;
        channel.pane.top = k == 1 ? m_plot.top : previousBottom + 2;
        channel.pane.bottom = k < n ? TruncToPixel(static_cast<float>(k) * h +
                                                   static_cast<float>(m_plot.top + 2 * (k - 1)))
                                    : curveBottom;
        previousBottom = channel.pane.bottom;
    }
}

bool TrendChart::IsScrollNeeded() const
{
    // Scrolling is needed only when the span is shorter than the x range.
    return m_nSpan > 0 && m_nPoints > 0 && static_cast<float>(m_nSpan) < m_xMax - m_xMin;
}

void TrendChart::SyncScrollBar()
{
    if (m_host != nullptr) {
        m_host->ScrollBarChanged(m_bar);
    }
}

void TrendChart::UpdateScrollBar()
{
    m_scrollScale = 1.0f;
    if (!IsScrollNeeded()) {
        m_nLineStep = 1;
        m_nScrollPos = TruncToPixel(m_xMin);
        m_bar.visible = false;
        SyncScrollBar();
        return;
    }
    // Bar units are kept within 32767. Example: xMax 65534 gives a scale of 2 and a maximum of
    // 32766 (with xMin 0).
    if (m_xMax > 32767.0f) {
        m_scrollScale = m_xMax / 32767.0f;
    }
    m_bar.rect =
        ChartRect{m_plot.left, m_plot.bottom - ScrollBarHeight, m_plot.right, m_plot.bottom};
    m_bar.minimum = TruncToPixel(m_xMin / m_scrollScale);
    m_bar.maximum = TruncToPixel(m_xMax / m_scrollScale) - 1;
    m_bar.page = TruncToPixel(static_cast<float>(m_nSpan) / m_scrollScale);
    if (m_bViewAtStart || m_bar.position < m_bar.minimum || m_bar.position > m_bar.maximum) {
        m_bar.position = m_bar.minimum;
    }
    // A bar never lets its thumb run past the end of the range.
    const int last = m_bar.maximum - std::max(m_bar.page - 1, 0);
    m_bar.position = std::max(m_bar.minimum, std::min(m_bar.position, last));
    m_nLineStep = std::max(1, m_nSpan / 20);
    // The scroll position is derived from the bar, so both agree after rounding.
    m_nScrollPos = TruncToPixel(static_cast<float>(m_bar.position) * m_scrollScale);
    m_bar.visible = true;
    SyncScrollBar();
}

void TrendChart::CheckXOrder()
{
    if (m_xOrderKnown) {
        return;
    }
    // The result is cached until m_xOrderKnown is cleared. Equal neighbours still count as
    // ascending.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(m_nPoints), m_xValues.size());
    m_xAscending =
        std::is_sorted(m_xValues.begin(), m_xValues.begin() + static_cast<std::ptrdiff_t>(count));
    m_xOrderKnown = true;
}

void TrendChart::UpdateVisibleWindow()
{
    const std::int64_t low = m_nScrollPos;
    const std::int64_t high = low + m_nSpan;
    CheckXOrder();
    // Example: x values 0, 10, 20, 30 with a window of 5..25: the first search stops at index 1
    // and the second at index 3, giving two visible samples. With no sample in the window,
    // m_nFirstVisible keeps its previous value.
    if (m_bIndexAxis || m_xAscending) {
        // With ascending x the taken samples are one run: from the first at or
        // after the left edge up to the last at or before the right edge.
        int lo = 0;
        int hi = m_nPoints;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (GetSampleX(mid, false) < low) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        const int first = lo;
        hi = m_nPoints;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (GetSampleX(mid, false) <= high) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        m_nVisibleCount = lo - first;
        if (m_nVisibleCount > 0) {
            m_nFirstVisible = first;
        }
        return;
    }
    // Unsorted samples are scanned only until the first x beyond the right edge; any later ones
    // are not counted.
    int count = 0;
    for (int i = 0; i < m_nPoints; ++i) {
        const std::int64_t x = GetSampleX(i, false);
        if (x < low) {
            continue;
        }
        if (x > high) {
            break;
        }
        if (count == 0) {
            m_nFirstVisible = i;
        }
        ++count;
    }
    m_nVisibleCount = count;
}

float TrendChart::XPixelsPerUnit() const
{
    // The span maps onto width - 1 pixels, so x = position + span lands on the last column; a span
    // below 1 counts as 1.
    return static_cast<float>(m_nPlotWidth - 1) / static_cast<float>(std::max(m_nSpan, 1));
}

int TrendChart::SampleToX(int nIndex) const
{
    const auto dx = static_cast<float>(GetSampleX(nIndex, false) - m_nScrollPos);
    return m_plot.left + TruncToPixel(dx * XPixelsPerUnit());
}

float TrendChart::YPixelsPerUnit(int nChannel) const
{
    if (!IsChannel(nChannel)) {
        return 0.0f;
    }
    const ChartChannel& channel = m_channels[static_cast<std::size_t>(nChannel)];
    // The value range maps onto height - 1 rows, so yMax lands on pane.top. An invalid channel has
    // no scale.
    return static_cast<float>(channel.pane.bottom - channel.pane.top - 1) /
           (channel.yMax - channel.yMin);
}

int TrendChart::ValueToY(int nChannel, float value) const
{
    if (nChannel < 0 || nChannel >= MaxChannels) {
        return 0;
    }
    const ChartChannel& channel = m_channels[static_cast<std::size_t>(nChannel)];
    // yMin maps to the pane's bottom row, and larger values move up the pane.
    const float y = static_cast<float>(channel.pane.bottom - 1) -
                    (value - channel.yMin) * YPixelsPerUnit(nChannel);
    return TruncToPixel(y);
}

int TrendChart::ValueToYClamped(int nChannel, int nSample) const
{
    // The sample is bounded by m_nCapacity rather than by m_nPoints; the result is clamped into
    // the pane, and the max keeps the bounds ordered for a pane with no rows.
    if (!IsChannel(nChannel) || nSample < 0 || nSample >= m_nCapacity) {
        return -1;
    }
    const ChartChannel& channel = m_channels[static_cast<std::size_t>(nChannel)];
    const int y = ValueToY(nChannel, GetValue(nChannel, nSample));
    return std::clamp(y, channel.pane.top, std::max(channel.pane.top, channel.pane.bottom - 1));
}
