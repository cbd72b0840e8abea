// Layout of the plot and panes, the scroll window and pixel mapping.
#include "chart/ChartText.h"
#include "chart/TrendScales.h"
#include "chart/TrendView.h"

#include <algorithm>
#include <cmath>

bool TrendView::UpdateMargins()
{
    const int cw = CharWidth();
    const int th = m_titleFont.charHeight;
    // A scale column is as wide as its longest label, so no label is cut at the window's edge.
    const int room = m_nFrame + 2;
    const TrendScales scales(m_model, m_geo, m_labelFont, m_nFrame);
    const int left =
        std::max(m_model.Appearance().axisTitles ? 8 * cw + th : 6 * cw,
                 scales.ColumnsWidth(false) + room + (m_model.Appearance().axisTitles ? th : 0));
    const int right = std::max(m_model.Appearance().axisTitles ? 5 * cw + th : 6 * cw,
                               scales.ColumnsWidth(true) + room);
    const bool changed = left != m_geo.leftMargin || right != m_geo.rightMargin;
    m_geo.leftMargin = left;
    m_geo.rightMargin = right;
    return changed;
}

void TrendView::ComputeLayout()
{
    m_geo.plot = ChartRect{m_geo.leftMargin + m_nFrame, m_geo.topMargin + m_nFrame,
                           m_geo.clientWidth - m_geo.rightMargin - m_nFrame,
                           m_geo.clientHeight - m_geo.bottomMargin - m_nFrame};
    m_geo.plotWidth = m_geo.plot.Width();
    m_geo.plotHeight = m_geo.plot.Height();

    m_geo.visibleChannels = 0;
    for (int c = 0; c < TrendModel::MaxChannels; ++c) {
        const ChartChannel& channel = Channel(c);
        if (channel.Allocated() && channel.visible) {
            ++m_geo.visibleChannels;
        }
    }
    if (IsScrollNeeded()) {
        m_geo.plotHeight -= ScrollBarHeight;
    }
    const int curveBottom = m_geo.plot.top + m_geo.plotHeight;
    // Margins change at drawing time too, not only with the window size: keep the bar at the plot's
    // foot.
    const ChartRect barRect{m_geo.plot.left, m_geo.plot.bottom - ScrollBarHeight, m_geo.plot.right,
                            m_geo.plot.bottom};
    if (m_scroll.bar.visible && !(m_scroll.bar.rect == barRect)) {
        m_scroll.bar.rect = barRect;
        SyncScrollBar();
    }
    // Every allocated channel gets the whole curve area, hidden ones too; in stacked mode the loop
    // below then overwrites the panes of visible channels only.
    for (int c = 0; c < TrendModel::MaxChannels; ++c) {
        if (Channel(c).Allocated()) {
            m_geo.panes[static_cast<std::size_t>(c)] =
                ChartRect{m_geo.plot.left, m_geo.plot.top, m_geo.plot.right, curveBottom};
        }
    }
    // Besides the unstacked case, this return keeps n from being zero in the division below.
    if (!m_model.Appearance().stacked || m_geo.visibleChannels < 1) {
        return;
    }
    const int n = m_geo.visibleChannels;
    // The height each pane gets once the 2-pixel gaps between n panes are taken out: plotHeight
    // 302 and n 3 give (302 - 4) / 3 = 99.33.
    const float h = static_cast<float>(m_geo.plotHeight - 2 * n + 2) / static_cast<float>(n);
    int k = 0;
    int previousBottom = m_geo.plot.top;
    for (int c = 0; c < TrendModel::MaxChannels; ++c) {
        const ChartChannel& channel = Channel(c);
        if (!channel.Allocated() || !channel.visible) {
            continue;
        }
        ChartRect& pane = m_geo.panes[static_cast<std::size_t>(c)];
        ++k;
        pane.top = k == 1 ? m_geo.plot.top : previousBottom + 2;
        // The k-th bottom lies k shares plus k - 1 gaps below the top, and the last pane ends at
        // curveBottom so rounding leaves no strip. With top 20 and the numbers above, TruncToPixel
        // gets 119.33 and 220.67, and the third pane ends at 322; each later top is the previous
        // bottom + 2.
        pane.bottom = k < n ? TruncToPixel(static_cast<float>(k) * h +
                                           static_cast<float>(m_geo.plot.top + 2 * (k - 1)))
                            : curveBottom;
        previousBottom = pane.bottom;
    }
}

// Scrolling is needed only with a positive span, some data and a span narrower than the x range: a
// range of 0..1000 with span 200 scrolls, and span 1000 does not.
bool TrendView::IsScrollNeeded() const
{
    return m_model.XAxis().span > 0 && m_model.DataSize() > 0 &&
           static_cast<float>(m_model.XAxis().span) <
               m_model.XAxis().maximum - m_model.XAxis().minimum;
}

// The divisor that keeps bar values within 32767: a maximum of 65534 gives 2, and any maximum up
// to 32767 gives 1.
float TrendView::ScrollScale() const
{
    return m_model.XAxis().maximum > 32767.0f ? m_model.XAxis().maximum / 32767.0f : 1.0f;
}

// Without a host, the bar's state stays in m_scroll only.
void TrendView::SyncScrollBar()
{
    if (m_host != nullptr) {
        m_host->ScrollBarChanged(m_scroll.bar);
    }
}

// When no scrolling is needed, hides the bar and pins the view at the x minimum. Otherwise it sets
// the bar's range and page in scaled units, keeps the thumb inside them and derives
// m_scroll.position from the thumb. The bar rectangle comes from m_geo.plot, and ComputeLayout
// moves it again when the margins change.
void TrendView::UpdateScrollBar()
{
    m_scroll.scale = 1.0f;
    if (!IsScrollNeeded()) {
        m_scroll.lineStep = 1;
        m_scroll.position = TruncToPixel(m_model.XAxis().minimum);
        m_scroll.bar.visible = false;
        SyncScrollBar();
        return;
    }
    m_scroll.scale = ScrollScale();
    m_scroll.bar.rect = ChartRect{m_geo.plot.left, m_geo.plot.bottom - ScrollBarHeight,
                                  m_geo.plot.right, m_geo.plot.bottom};
    m_scroll.bar.minimum = TruncToPixel(m_model.XAxis().minimum / m_scroll.scale);
    // One below the scaled maximum, so that with the page the last thumb position is maximum -
    // span.
    m_scroll.bar.maximum = TruncToPixel(m_model.XAxis().maximum / m_scroll.scale) - 1;
    m_scroll.bar.page = TruncToPixel(static_cast<float>(m_model.XAxis().span) / m_scroll.scale);
    if (m_bViewAtStart || m_scroll.bar.position < m_scroll.bar.minimum ||
        m_scroll.bar.position > m_scroll.bar.maximum) {
        m_scroll.bar.position = m_scroll.bar.minimum;
    }
    // A bar never lets its thumb run past the end of the range.
    const int last = m_scroll.bar.maximum - std::max(m_scroll.bar.page - 1, 0);
    // Example at scale 1: range 0..1000 and span 200 give minimum 0, maximum 999, page 200 and
    // last 999 - 199 = 800. That is the same left edge ClampLeft allows.
    m_scroll.bar.position = std::max(m_scroll.bar.minimum, std::min(m_scroll.bar.position, last));
    // A line step is a twentieth of the span and at least one: span 200 gives 10, span 15 gives 1.
    m_scroll.lineStep = std::max(1, static_cast<int>(m_model.XAxis().span / 20));
    // A position the bar already stands for keeps its fraction: a zoomed view
    // does not jump by part of a unit when the window is resized.
    if (m_bViewAtStart || TruncToPixel(m_scroll.position / static_cast<double>(m_scroll.scale)) !=
                              m_scroll.bar.position) {
        // At scale 2, a position of 100 and a thumb at 50 agree, so the position is kept; a thumb
        // moved to 60 sets it to 120.
        m_scroll.position =
            TruncToPixel(static_cast<float>(m_scroll.bar.position) * m_scroll.scale);
    }
    m_scroll.bar.visible = true;
    SyncScrollBar();
}

// Finds the run of samples whose x lies in [position, position + span] and stores its first index
// and length. When no sample falls in the window, visibleCount is 0 and firstVisible keeps its
// previous value.
void TrendView::UpdateVisibleWindow()
{
    const double low = m_scroll.position;
    const double high = low + m_model.XAxis().span;
    if (m_model.XAxis().indexAxis || m_model.XAscending()) {
        // With ascending x the taken samples are one run: from the first at or
        // after the left edge up to the last at or before the right edge.
        int lo = 0;
        int hi = m_model.DataSize();
        // Lower bound: the first index whose x is at least low.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (static_cast<double>(m_model.SampleX(mid, false)) < low) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        const int first = lo;
        hi = m_model.DataSize();
        // Starts again from first and finds the first index whose x exceeds high. With x values 0,
        // 10, 20, 30, 40, low 5 and high 30, first is 1, the end is 4, and three samples are
        // visible.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (static_cast<double>(m_model.SampleX(mid, false)) <= high) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        m_scroll.visibleCount = lo - first;
        if (m_scroll.visibleCount > 0) {
            m_scroll.firstVisible = first;
        }
        return;
    }
    int count = 0;
    // Without ascending x, the scan counts from the first sample at or after low and stops at the
    // first sample beyond high.
    for (int i = 0; i < m_model.DataSize(); ++i) {
        const auto x = static_cast<double>(m_model.SampleX(i, false));
        if (x < low) {
            continue;
        }
        if (x > high) {
            break;
        }
        if (count == 0) {
            m_scroll.firstVisible = i;
        }
        ++count;
    }
    m_scroll.visibleCount = count;
}

// Maps span units onto plotWidth - 1 pixels, taking a span below 1 as 1: width 601 and span 200
// give 3 pixels per unit.
float TrendView::XPixelsPerUnit() const
{
    return static_cast<float>(m_geo.plotWidth - 1) /
           static_cast<float>(std::max(m_model.XAxis().span, 1.0));
}

// The column is measured from the scroll position: x 150 with position 100 at 3 pixels per unit
// lands 150 pixels right of plot.left.
int TrendView::SampleToX(int nIndex) const
{
    const auto dx =
        static_cast<float>(static_cast<double>(m_model.SampleX(nIndex, false)) - m_scroll.position);
    return m_geo.plot.left + TruncToPixel(dx * XPixelsPerUnit());
}

// Returns 0 for an index that is not a channel. Otherwise it is the pane's height minus one over
// yMax - yMin, so pane 20..121 with range 0..50 gives 2 pixels per unit.
float TrendView::YPixelsPerUnit(int nChannel) const
{
    if (!m_model.IsChannel(nChannel)) {
        return 0.0f;
    }
    const ChartChannel& channel = Channel(nChannel);
    return static_cast<float>(Pane(nChannel).bottom - Pane(nChannel).top - 1) /
           (channel.yMax - channel.yMin);
}

// yMin maps to the pane's bottom - 1 and yMax to its top: with the pane above, value 50 gives 120
// - 50 * 2 = 20. An index outside 0..MaxChannels - 1 gives 0.
int TrendView::ValueToY(int nChannel, float value) const
{
    if (nChannel < 0 || nChannel >= TrendModel::MaxChannels) {
        return 0;
    }
    const ChartChannel& channel = Channel(nChannel);
    const float y = static_cast<float>(Pane(nChannel).bottom - 1) -
                    (value - channel.yMin) * YPixelsPerUnit(nChannel);
    return TruncToPixel(y);
}

int TrendView::ValueToYClamped(int nChannel, int nSample) const
{
    // Returns -1 for an index that is not a channel or a sample outside the capacity.
    if (!m_model.IsChannel(nChannel) || nSample < 0 || nSample >= m_model.Capacity()) {
        return -1;
    }
    const ChartRect& pane = Pane(nChannel);
    const int y = ValueToY(nChannel, GetValue(nChannel, nSample));
    // std::max keeps the clamp's bounds ordered for a pane whose bottom is not below its top.
    return std::clamp(y, pane.top, std::max(pane.top, pane.bottom - 1));
}
