// Hit tests, cross-hair, scrolling, sample selection and window events.
#include "canvas/ChartCanvas.h"
#include "chart/ChartDrawingScope.h"
#include "chart/ChartText.h"
#include "chart/TrendChart.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Turns mouse, keyboard, scroll and focus events into changes of the view. HitSample maps a pixel
// column to the visible sample whose column holds it, and HitChannel finds the stacked pane under
// a point, answering -1 in overlaid mode. HitTest joins the two into the snapped point that
// TrackCursor uses for the cross-hair. The cross-hair is drawn by XOR, so drawing it again at the
// same point erases it; m_crossHair records where it stands, with {-1, -1} meaning none. Whatever
// moves m_nScrollPos is followed by UpdateVisibleWindow before the next redraw, because hit tests
// and drawing read m_nFirstVisible and m_nVisibleCount.
int TrendChart::HitChannel(int x, int y) const
{
    if (!m_bStacked || m_nVisibleChannels < 1) {
        return -1;
    }
    for (int c = 0; c < m_nChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (channel.visible && channel.pane.Contains(x, y)) {
            return c;
        }
    }
    return -1;
}

// Sample k's column runs from the end of column k-1 up to where sample k+1 starts, and the last
// column runs to the plot's width. Example: with three visible samples and column ends 4, 9 and
// the plot width, d = 5 bisects to mid = 1 (9 > 5, hi = 1), then mid = 0 (4 <= 5, lo = 1), so the
// hit is the second visible sample.
int TrendChart::HitSample(int x, int* snapX) const
{
    const int d = x - m_plot.left;
    const int count = m_nVisibleCount;
    // A point left or right of the plot, or a window with no visible samples, hits nothing.
    if (count <= 0 || d < 0 || d >= m_nPlotWidth) {
        return -1;
    }
    const float xppu = XPixelsPerUnit();
    // End of the k-th visible sample's column: where the next sample starts.
    auto columnEnd = [&](int k) {
        if (k >= count - 1) {
            return m_nPlotWidth;
        }
        const auto dx =
            static_cast<float>(GetSampleX(m_nFirstVisible + k + 1, false) - m_nScrollPos);
        return TruncToPixel(dx * xppu);
    };
    int hit = -1;
    if (m_bIndexAxis || (m_xOrderKnown && m_xAscending)) {
        // Column ends ascend with the samples: bisect for the first column ending after d.
        int lo = 0;
        int hi = count - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (columnEnd(mid) > d) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        hit = lo;
    } else {
        // For unsorted x, columns are walked in order, each starting where the previous one ended;
        // a column whose end is not past its start covers nothing. If no column holds d, nothing
        // is hit.
        int start = 0;
        for (int k = 0; k < count; ++k) {
            const int end = columnEnd(k);
            if (d >= start && d < end) {
                hit = k;
                break;
            }
            start = end;
        }
        if (hit < 0) {
            return -1;
        }
    }
    // The snap position is the sample's own pixel column, not the mouse's x.
    if (snapX != nullptr) {
        *snapX = SampleToX(m_nFirstVisible + hit);
    }
    return m_nFirstVisible + hit;
}

// Outside the curve area, or when no sample is hit, the returned hit keeps its default values. The
// snap y is the value's row clamped into its pane, or -1 when no pane was hit, which XorCrossHair
// draws as a vertical line only.
ChartHit TrendChart::HitTest(int x, int y) const
{
    // The plot height already stops above the scroll bar.
    const ChartRect area{m_plot.left, m_plot.top, m_plot.right, m_plot.top + m_nPlotHeight};
    ChartHit hit;
    if (!area.Contains(x, y)) {
        return hit;
    }
    int snapX = -1;
    hit.sample = HitSample(x, &snapX);
    if (hit.sample < 0) {
        return hit;
    }
    hit.channel = HitChannel(x, y);
    hit.snap = ChartPoint{snapX, hit.channel >= 0 ? ValueToYClamped(hit.channel, hit.sample) : -1};
    return hit;
}

void TrendChart::XorCrossHair(ChartCanvas& canvas, ChartPoint at)
{
    if (at.x == -1 && at.y == -1) {
        return;
    }
    if (at.y != -1) {
        canvas.XorLine({m_plot.left, at.y}, {m_plot.right, at.y}, CrossHairColor);
    }
    canvas.XorLine({at.x, m_plot.top}, {at.x, m_plot.top + m_nPlotHeight}, CrossHairColor);
}

// The order matters: the old cross-hair is XORed away before the new one is drawn, and the
// read-out is updated in the same scope. Without a canvas, only the read-out text is formatted.
void TrendChart::TrackCursor(int x, int y)
{
    if (m_nSpan <= 0 || m_nPoints == 0) {
        return;
    }
    const ChartHit hit = HitTest(x, y);
    const bool shown = !(m_crossHair.x == -1 && m_crossHair.y == -1);
    // Off any sample, a shown cross-hair is erased once and then recorded as absent.
    if (hit.sample < 0) {
        if (shown) {
            ChartDrawingScope scope(m_host, m_clientWidth, m_clientHeight);
            if (scope.Canvas() != nullptr) {
                XorCrossHair(*scope.Canvas(), m_crossHair);
                m_host->Invalidate(nullptr);
            }
        }
        m_crossHair = {-1, -1};
        m_nCursorChannel = -1;
        return;
    }
    // An unchanged snap point returns early; drawing it twice would erase it.
    if (hit.snap == m_crossHair) {
        return;
    }
    bool fits = true;
    {
        ChartDrawingScope scope(m_host, m_clientWidth, m_clientHeight);
        if (ChartCanvas* canvas = scope.Canvas()) {
            XorCrossHair(*canvas, m_crossHair);
            XorCrossHair(*canvas, hit.snap);
            canvas->SetFont(m_labelFont);
            fits = UpdateReadout(*canvas, hit.sample);
            m_host->Invalidate(nullptr);
        } else {
            FormatReadout(hit.sample);
        }
    }
    m_crossHair = hit.snap;
    m_nCursorSample = hit.sample;
    m_nCursorChannel = hit.channel;
    if (!fits) {
        // The read-out wants another number of rows: the plot moves, so all of it is drawn anew
        // and the cross-hair comes back with the next move.
        RedrawImage(nullptr);
    }
}

// The new position is clamped to [low, high], where high is the end of the x range minus the span.
// Example: range 0..1000, span 200, position 750, delta 100 gives p = 850, clamped to 800. Returns
// false when nothing moved, so callers can skip the redraw.
bool TrendChart::ScrollBy(int delta)
{
    const int low = TruncToPixel(m_xMin);
    const int high = TruncToPixel(m_xMax) - m_nSpan;
    std::int64_t p = static_cast<std::int64_t>(m_nScrollPos) + delta;
    if (p <= low) {
        p = low;
    }
    if (p >= high) {
        p = high;
    }
    if (p == m_nScrollPos) {
        return false;
    }
    m_nScrollPos = static_cast<int>(p);
    m_bViewAtStart = false;
    // The bar works in units divided by m_scrollScale.
    m_bar.position = TruncToPixel(static_cast<float>(m_nScrollPos) / m_scrollScale);
    SyncScrollBar();
    return true;
}

// The index is bounded to -1..m_nPoints-1, and -1 clears the selection. A sample outside the
// window is brought in a tenth of the span from the nearer edge. Example: span 200, position 800,
// sample at x = 1050: 1050 >= 1000 gives a new position of 1050 - 200 + 20 = 870, which puts the
// sample 180 units into the window. Returns the previous selection.
int TrendChart::SelectSample(int nIndex)
{
    const int previous = m_nSelSample;
    int index = nIndex < 0 ? -1 : nIndex;
    if (index >= m_nPoints) {
        index = m_nPoints - 1;
    }
    m_nSelSample = index;
    if (index < 0) {
        Refresh();
        return previous;
    }
    const std::int64_t x = GetSampleX(index, false);
    const std::int64_t pos = m_nScrollPos;
    std::int64_t newPos = pos;
    if (x < pos) {
        newPos = x - m_nSpan / 10;
    } else if (x >= pos + m_nSpan) {
        newPos = x - m_nSpan + m_nSpan / 10;
    }
    if (newPos != pos) {
        m_bViewAtStart = false;
        m_nScrollPos = static_cast<int>(std::clamp<std::int64_t>(newPos, INT32_MIN, INT32_MAX));
        // Only the low end of the x range bounds the new position here.
        if (m_xMin > static_cast<float>(m_nScrollPos)) {
            m_nScrollPos = TruncToPixel(m_xMin);
        }
        if (m_bar.visible) {
            m_bar.position = TruncToPixel(static_cast<float>(m_nScrollPos) / m_scrollScale);
            SyncScrollBar();
        }
        UpdateVisibleWindow();
    }
    // The window is already updated, so the layout RecentreOn recomputes matches the new view; the
    // read-out cursor then follows the selection.
    RecentreOn(index);
    m_nCursorSample = index;
    Refresh();
    return previous;
}

void TrendChart::RecentreOn(int index)
{
    // Bring the selected value onto its pane's middle row when it lies outside the pane.
    // Channels drawn against one scale (overlaid, with the same range) move by the same amount,
    // the shared default scale with them, so they go on reading against the scale shown.
    // The panes are measured afresh: with the refresh switch off they may not be laid out yet.
    ComputeLayout();
    // The flags stop a channel that shares an earlier channel's range from being moved twice.
    std::array<bool, MaxChannels> moved{};
    for (int c = 0; c < m_nChannels; ++c) {
        const ChartChannel& channel = m_channels[static_cast<std::size_t>(c)];
        if (!channel.visible || moved[static_cast<std::size_t>(c)]) {
            continue;
        }
        const float v = GetValue(c, index);
        const int y = ValueToY(c, v);
        const float ppu = YPixelsPerUnit(c);
        // A scale with no pixels per unit cannot be recentred.
        if ((y >= channel.pane.top && y < channel.pane.bottom) || ppu == 0.0f) {
            continue;
        }
        const int middle = (channel.pane.top + channel.pane.bottom) / 2;
        const float oldMin = channel.yMin;
        const float oldMax = channel.yMax;
        // Example: pane 0..101, range 100 over 100 rows (ppu = 1), so middle = 50 and newMin = v -
        // 50; ValueToY then gives 100 - (v - newMin) = 50, the middle row.
        const float newMin = v - static_cast<float>(channel.pane.bottom - middle - 1) / ppu;
        for (int k = c; k < m_nChannels; ++k) {
            ChartChannel& other = m_channels[static_cast<std::size_t>(k)];
            // Ranges are matched by exact float equality, and only the channels from c onwards are
            // checked.
            const bool shared = k == c || (!m_bStacked && other.Allocated() &&
                                           other.yMin == oldMin && other.yMax == oldMax);
            if (shared && !moved[static_cast<std::size_t>(k)]) {
                other.yMin = newMin;
                other.yMax = newMin + (oldMax - oldMin);
                moved[static_cast<std::size_t>(k)] = true;
            }
        }
        if (!m_bStacked && m_defYMin == oldMin && m_defYMax == oldMax) {
            m_defYMin = newMin;
            m_defYMax = newMin + (oldMax - oldMin);
        }
    }
}

// Negative sizes count as zero. The order is needed: the scroll bar takes its rectangle from the
// new plot, and the visible window reads the scroll position UpdateScrollBar sets.
void TrendChart::OnSize(int width, int height)
{
    m_clientWidth = std::max(width, 0);
    m_clientHeight = std::max(height, 0);
    ComputeLayout();
    UpdateScrollBar();
    UpdateVisibleWindow();
    RedrawImage(nullptr);
}

bool TrendChart::OnMouseMove(int x, int y)
{
    // Plots under 32 pixels in either direction, or with nothing to show, ignore the mouse and
    // report false.
    if (m_nPlotHeight < 32 || m_nPlotWidth < 32 || m_nSpan <= 0 || m_nPoints == 0) {
        return false;
    }
    TrackCursor(x, y);
    return true;
}

void TrendChart::OnLButtonDown(int x, int y)
{
    TrackCursor(x, y);
}

// A double-click on the same channel and sample as the last one is ignored without a notification.
// A miss (-1) is stored and notified like any other change.
void TrendChart::OnLButtonDblClk(int x, int y)
{
    if (!m_bSampleSelect) {
        return;
    }
    const int channel = HitChannel(x, y);
    const int sample = HitSample(x);
    if (channel == m_nLastDblChannel && sample == m_nLastDblSample) {
        return;
    }
    m_nLastDblChannel = channel;
    m_nLastDblSample = sample;
    m_nSelSample = sample;
    if (m_notify) {
        m_notify(channel, sample, NotifyItemChanged);
    }
    m_crossHair = {-1, -1};
    // Only the plot is invalidated; the redraw covers the old cross-hair, which is why it is
    // marked absent.
    const ChartRect plot = m_plot;
    RedrawImage(&plot);
}

// The focus rings are redrawn in place, without a full redraw.
void TrendChart::OnSetFocus()
{
    ChartDrawingScope scope(m_host, m_clientWidth, m_clientHeight);
    if (scope.Canvas() != nullptr) {
        DrawFocusFrame(*scope.Canvas(), true);
        m_host->Invalidate(nullptr);
    }
}

void TrendChart::OnKillFocus()
{
    ChartDrawingScope scope(m_host, m_clientWidth, m_clientHeight);
    if (scope.Canvas() != nullptr) {
        DrawFocusFrame(*scope.Canvas(), false);
        m_host->Invalidate(nullptr);
    }
}

void TrendChart::OnHScroll(ChartScrollCode code, int thumbPosition)
{
    const int oldPos = m_nScrollPos;
    const int oldSpan = m_nSpan;
    switch (code) {
    case ChartScrollCode::LineLeft:
    case ChartScrollCode::LineRight:
    case ChartScrollCode::PageLeft:
    case ChartScrollCode::PageRight: {
        // Line steps use m_nLineStep and pages the whole span; when ScrollBy moves nothing, no
        // redraw follows.
        const int step = (code == ChartScrollCode::LineLeft || code == ChartScrollCode::LineRight)
                             ? m_nLineStep
                             : m_nSpan;
        const bool left = code == ChartScrollCode::LineLeft || code == ChartScrollCode::PageLeft;
        if (!ScrollBy(left ? -step : step)) {
            return;
        }
        break;
    }
    case ChartScrollCode::ThumbTrack:
        m_bViewAtStart = false;
        // The thumb reports bar units, read as an unsigned 32-bit value and scaled back by
        // m_scrollScale.
        m_nScrollPos = TruncToPixel(static_cast<double>(static_cast<std::uint32_t>(thumbPosition)) *
                                    static_cast<double>(m_scrollScale));
        m_bar.position = thumbPosition;
        SyncScrollBar();
        break;
    default:
        return;
    }
    // The visible window is recomputed only when the position or span changed, but the image is
    // always redrawn.
    if (m_nScrollPos != oldPos || m_nSpan != oldSpan) {
        UpdateVisibleWindow();
    }
    RedrawImage(nullptr);
}

// Returns false when there is nothing to move over. A key not listed leaves the target at the
// current cursor.
bool TrendChart::OnKey(ChartKey key)
{
    if (m_nPoints == 0 || m_nVisibleChannels == 0 || m_nSpan <= 0) {
        return false;
    }
    // A cursor the mouse left off screen starts from the window's nearest edge.
    const int from = m_nVisibleCount > 0 ? ClampToWindow(m_nCursorSample) : m_nCursorSample;
    // A page is one sample short of the visible count, so consecutive pages share one sample; it
    // is at least 1.
    const int page = std::max(m_nVisibleCount - 1, 1);
    int target = from;
    switch (key) {
    case ChartKey::Left:
        target = from - 1;
        break;
    case ChartKey::Right:
        target = from + 1;
        break;
    case ChartKey::PageUp:
        target = from - page;
        break;
    case ChartKey::PageDown:
        target = from + page;
        break;
    case ChartKey::Home:
        target = 0;
        break;
    case ChartKey::End:
        target = m_nPoints - 1;
        break;
    }
    target = std::clamp(target, 0, m_nPoints - 1);

    const std::int64_t x = GetSampleX(target, false);
    const std::int64_t pos = m_nScrollPos;
    // A target left of the window scrolls it to the left edge, and one beyond it scrolls it to the
    // right edge; ScrollBy clamps both.
    if (x < pos) {
        ScrollBy(static_cast<int>(x - pos));
    } else if (x > pos + m_nSpan) {
        ScrollBy(static_cast<int>(x - pos - m_nSpan));
    }
    UpdateVisibleWindow();
    m_nCursorSample = target;
    RedrawImage(nullptr);

    // The cross-hair keeps its row only in stacked mode and only on a visible channel; otherwise
    // it is a vertical line.
    const int channel = m_bStacked && IsChannel(m_nCursorChannel) &&
                                m_channels[static_cast<std::size_t>(m_nCursorChannel)].visible
                            ? m_nCursorChannel
                            : -1;
    const ChartPoint snap{SampleToX(target), channel >= 0 ? ValueToYClamped(channel, target) : -1};
    ChartDrawingScope scope(m_host, m_clientWidth, m_clientHeight);
    if (ChartCanvas* canvas = scope.Canvas()) {
        // RedrawImage has just marked the cross-hair absent, so this XOR draws it fresh over the
        // new image.
        XorCrossHair(*canvas, snap);
        m_host->Invalidate(nullptr);
        m_crossHair = snap;
    }
    m_nCursorChannel = channel;
    return true;
}
