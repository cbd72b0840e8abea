// Hit tests, cross-hair, scrolling, sample selection and window events.
#include "canvas/ChartCanvas.h"
#include "chart/ChartDrawingScope.h"
#include "chart/ChartText.h"
#include "chart/TrendView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// Panes overlap when channels are overlaid, so only the stacked layout can name a channel. The
// first visible pane containing the point wins.
int TrendView::HitChannel(int x, int y) const
{
    if (!m_model.Appearance().stacked || m_geo.visibleChannels < 1) {
        return -1;
    }
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (channel.visible && Pane(c).Contains(x, y)) {
            return c;
        }
    }
    return -1;
}

int TrendView::HitSample(int x, int* snapX) const
{
    // d is the offset from the plot's left edge. Points left of the plot, past its width, or with
    // an empty window miss.
    const int d = x - m_geo.plot.left;
    const int count = m_scroll.visibleCount;
    if (count <= 0 || d < 0 || d >= m_geo.plotWidth) {
        return -1;
    }
    const float xppu = XPixelsPerUnit();
    // End of the k-th visible sample's column: where the next sample starts.
    auto columnEnd = [&](int k) {
        // The last visible sample's column runs to the plot's right edge.
        if (k >= count - 1) {
            return m_geo.plotWidth;
        }
        const auto dx = static_cast<float>(
            static_cast<double>(m_model.SampleX(m_scroll.firstVisible + k + 1, false)) -
            m_scroll.position);
        return TruncToPixel(dx * xppu);
    };
    int hit = -1;
    if (m_model.XAxis().indexAxis || m_model.XAscending()) {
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
        // Column ends need not ascend here, so every column is scanned in turn. d in no column
        // gives a miss.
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
    if (snapX != nullptr) {
        *snapX = SampleToX(m_scroll.firstVisible + hit);
    }
    return m_scroll.firstVisible + hit;
}

ChartHit TrendView::HitTest(int x, int y) const
{
    // The plot height already stops above the scroll bar.
    const ChartRect area{m_geo.plot.left, m_geo.plot.top, m_geo.plot.right,
                         m_geo.plot.top + m_geo.plotHeight};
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
    // The snap y is -1 unless a stacked channel was hit, so the cross-hair then has no horizontal
    // line.
    hit.snap = ChartPoint{snapX, hit.channel >= 0 ? ValueToYClamped(hit.channel, hit.sample) : -1};
    return hit;
}

void TrendView::XorCrossHair(ChartCanvas& canvas, ChartPoint at)
{
    // (-1, -1) means no cross-hair. A y of -1 draws only the vertical line. Both lines are
    // inverted, so drawing the same point again erases them.
    if (at.x == -1 && at.y == -1) {
        return;
    }
    if (at.y != -1) {
        canvas.XorLine({m_geo.plot.left, at.y}, {m_geo.plot.right, at.y}, CrossHairColor);
    }
    canvas.XorLine({at.x, m_geo.plot.top}, {at.x, m_geo.plot.top + m_geo.plotHeight},
                   CrossHairColor);
}

void TrendView::TrackCursor(int x, int y)
{
    if (m_model.XAxis().span <= 0 || m_model.DataSize() == 0) {
        return;
    }
    const ChartHit hit = HitTest(x, y);
    // Any coordinate other than -1 means a cross-hair is on screen now and must be erased before
    // the next one is drawn.
    const bool shown = !(m_cursor.crossHair.x == -1 && m_cursor.crossHair.y == -1);
    if (hit.sample < 0) {
        if (shown) {
            // A miss erases the cross-hair on screen and forgets it. If no canvas can be had, it
            // is still forgotten.
            ChartDrawingScope scope(m_host, m_geo.clientWidth, m_geo.clientHeight);
            if (scope.Canvas() != nullptr) {
                XorCrossHair(*scope.Canvas(), m_cursor.crossHair);
                m_host->Invalidate(nullptr);
            }
        }
        m_cursor.crossHair = {-1, -1};
        m_cursor.channel = -1;
        return;
    }
    // An unchanged snap point redraws nothing, which also keeps the read-out as it is.
    if (hit.snap == m_cursor.crossHair) {
        return;
    }
    bool fits = true;
    {
        ChartDrawingScope scope(m_host, m_geo.clientWidth, m_geo.clientHeight);
        if (ChartCanvas* canvas = scope.Canvas()) {
            // The old cross-hair is erased before the new one is drawn. Swapping these would leave
            // both images on screen.
            XorCrossHair(*canvas, m_cursor.crossHair);
            XorCrossHair(*canvas, hit.snap);
            canvas->SetFont(m_labelFont);
            fits = UpdateReadout(*canvas, hit.sample);
            m_host->Invalidate(nullptr);
        } else {
            // With no canvas the read-out text is still formatted, so the state matches the
            // cursor.
            FormatReadout(hit.sample);
        }
    }
    // Recorded after drawing, so the next move erases exactly this position.
    m_cursor.crossHair = hit.snap;
    m_cursor.sample = hit.sample;
    m_cursor.channel = hit.channel;
    if (!fits) {
        // The read-out wants another number of rows: the plot moves, so all of it is drawn anew
        // and the cross-hair comes back with the next move.
        RedrawImage(nullptr);
    }
}

bool TrendView::ScrollBy(double delta)
{
    // The left edge is kept within [minimum, maximum − span]. When the range is narrower than the
    // span, the high limit is applied last and wins.
    const double low = TruncToPixel(m_model.XAxis().minimum);
    const double high = TruncToPixel(m_model.XAxis().maximum) - m_model.XAxis().span;
    double p = m_scroll.position + delta;
    if (p <= low) {
        p = low;
    }
    if (p >= high) {
        p = high;
    }
    // A move the limits cancel returns false, so callers skip the redraw.
    if (p == m_scroll.position) {
        return false;
    }
    m_scroll.position = p;
    m_bViewAtStart = false;
    // Bar units are x units divided by the scale: position 500 with scale 2.5 puts the bar at 200.
    m_scroll.bar.position = TruncToPixel(m_scroll.position / static_cast<double>(m_scroll.scale));
    SyncScrollBar();
    return true;
}

void TrendView::ShowSelection()
{
    const int index = m_model.SelectedSample();
    // With no selection, only a redraw.
    if (index < 0) {
        Refresh();
        return;
    }
    const auto x = static_cast<double>(m_model.SampleX(index, false));
    const double pos = m_scroll.position;
    const double span = m_model.XAxis().span;
    // A selection off either side is brought in a tenth of a span from that edge. Span 100,
    // position 0 and x 250 give newPos 160, which puts the sample 90 units from the left edge.
    const double tenth = std::trunc(span / 10);
    double newPos = pos;
    if (x < pos) {
        newPos = x - tenth;
    } else if (x >= pos + span) {
        newPos = x - span + tenth;
    }
    if (newPos != pos) {
        m_bViewAtStart = false;
        // The new position is kept within int range and not left of the axis minimum. It is not
        // held below the maximum.
        m_scroll.position = std::clamp<double>(newPos, INT32_MIN, INT32_MAX);
        if (m_model.XAxis().minimum > static_cast<float>(m_scroll.position)) {
            m_scroll.position = TruncToPixel(m_model.XAxis().minimum);
        }
        // A hidden bar keeps its old position.
        if (m_scroll.bar.visible) {
            m_scroll.bar.position =
                TruncToPixel(m_scroll.position / static_cast<double>(m_scroll.scale));
            SyncScrollBar();
        }
        UpdateVisibleWindow();
    }
    RecentreOn(index);
    m_cursor.sample = index;
    Refresh();
}

void TrendView::RecentreOn(int index)
{
    // Bring the selected value onto its pane's middle row when it lies outside the pane.
    // Channels drawn against one scale (overlaid, with the same range) move by the same amount,
    // the shared default scale with them, so they go on reading against the scale shown.
    // The panes are measured afresh: with the refresh switch off they may not be laid out yet.
    ComputeLayout();
    // Marks channels already shifted, so a shared scale moves once however many channels use it.
    std::array<bool, TrendModel::MaxChannels> moved{};
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (!channel.visible || moved[static_cast<std::size_t>(c)]) {
            continue;
        }
        const float v = GetValue(c, index);
        const int y = ValueToY(c, v);
        const float ppu = YPixelsPerUnit(c);
        const ChartRect& pane = Pane(c);
        // A value already inside its pane is left alone. A zero scale is skipped, since it cannot
        // be divided by.
        if ((y >= pane.top && y < pane.bottom) || ppu == 0.0f) {
            continue;
        }
        const int middle = (pane.top + pane.bottom) / 2;
        const float oldMin = channel.yMin;
        const float oldMax = channel.yMax;
        // Puts v on the middle row. Take pane 0..100 and ppu 2: middle is 50, so newMin = v − 49/2
        // = v − 24.5.
        const float newMin = v - static_cast<float>(pane.bottom - middle - 1) / ppu;
        // Earlier channels were handled or skipped in turn, so the search starts at c.
        for (int k = c; k < m_model.ChannelCount(); ++k) {
            const ChartChannel& other = Channel(k);
            const bool shared = k == c || (!m_model.Appearance().stacked && other.Allocated() &&
                                           other.yMin == oldMin && other.yMax == oldMax);
            if (shared && !moved[static_cast<std::size_t>(k)]) {
                m_model.ShiftYRange(k, newMin);
                moved[static_cast<std::size_t>(k)] = true;
            }
        }
        if (!m_model.Appearance().stacked && m_model.DefaultScale().minimum == oldMin &&
            m_model.DefaultScale().maximum == oldMax) {
            m_model.ShiftDefaultYRange(newMin);
        }
    }
}

void TrendView::OnSize(int width, int height)
{
    // Negative sizes count as 0. Layout comes first, since the scroll bar and the visible window
    // depend on the plot's width.
    m_geo.clientWidth = std::max(width, 0);
    m_geo.clientHeight = std::max(height, 0);
    ComputeLayout();
    UpdateScrollBar();
    UpdateVisibleWindow();
    RedrawImage(nullptr);
}

bool TrendView::OnMouseMove(int x, int y)
{
    // A plot under 32 pixels in either direction ignores the mouse.
    if (m_geo.plotHeight < 32 || m_geo.plotWidth < 32 || m_model.XAxis().span <= 0 ||
        m_model.DataSize() == 0) {
        return false;
    }
    TrackCursor(x, y);
    return true;
}

void TrendView::OnLButtonDblClk(int x, int y)
{
    if (!m_bSampleSelect) {
        return;
    }
    const int channel = HitChannel(x, y);
    const int sample = HitSample(x);
    // A second double-click on the same channel and sample does nothing, so the owner is not
    // notified twice. A miss passes sample -1 on as it is.
    if (channel == m_nLastDblChannel && sample == m_nLastDblSample) {
        return;
    }
    m_nLastDblChannel = channel;
    m_nLastDblSample = sample;
    m_model.SelectSample(sample);
    if (m_notify) {
        m_notify(channel, sample, NotifyItemChanged);
    }
    // The redraw wipes the cross-hair, so it is forgotten rather than erased. Erasing it would
    // draw it again.
    m_cursor.crossHair = {-1, -1};
    const ChartRect plot = m_geo.plot;
    RedrawImage(&plot);
}

void TrendView::DrawFocus(bool focused)
{
    // Only the frame rings are drawn, not the whole chart.
    ChartDrawingScope scope(m_host, m_geo.clientWidth, m_geo.clientHeight);
    if (scope.Canvas() != nullptr) {
        DrawFocusFrame(*scope.Canvas(), focused);
        m_host->Invalidate(nullptr);
    }
}

void TrendView::OnHScroll(ChartScrollCode code, int thumbPosition)
{
    const double oldPos = m_scroll.position;
    const double oldSpan = m_model.XAxis().span;
    switch (code) {
    case ChartScrollCode::LineLeft:
    case ChartScrollCode::LineRight:
    case ChartScrollCode::PageLeft:
    case ChartScrollCode::PageRight: {
        // A line scrolls by lineStep and a page by the whole span. A move the limits cancel
        // returns without a redraw.
        const double step =
            (code == ChartScrollCode::LineLeft || code == ChartScrollCode::LineRight)
                ? m_scroll.lineStep
                : m_model.XAxis().span;
        const bool left = code == ChartScrollCode::LineLeft || code == ChartScrollCode::PageLeft;
        if (!ScrollBy(left ? -step : step)) {
            return;
        }
        break;
    }
    case ChartScrollCode::ThumbTrack:
        m_bViewAtStart = false;
        // The position is the thumb times the scale, truncated. It is not checked against the axis
        // range.
        m_scroll.position =
            TruncToPixel(static_cast<double>(static_cast<std::uint32_t>(thumbPosition)) *
                         static_cast<double>(m_scroll.scale));
        m_scroll.bar.position = thumbPosition;
        SyncScrollBar();
        break;
    // ThumbPosition, Left, Right and EndScroll do nothing.
    default:
        return;
    }
    if (m_scroll.position != oldPos || m_model.XAxis().span != oldSpan) {
        UpdateVisibleWindow();
    }
    RedrawImage(nullptr);
}

bool TrendView::OnKey(ChartKey key, unsigned modifiers)
{
    if (m_model.DataSize() == 0 || m_geo.visibleChannels == 0 || m_model.XAxis().span <= 0) {
        return false;
    }
    // The user's cursor leads; else one the mouse left off screen starts from the
    // window's nearest edge.
    const int from = m_cursor.first >= 0         ? m_cursor.first
                     : m_scroll.visibleCount > 0 ? ClampToWindow(m_cursor.sample)
                                                 : m_cursor.sample;
    // A page is one sample less than the window, so consecutive pages share a sample. With 50
    // visible samples, a page is 49 and a Ctrl step is 5.
    const int page = std::max(m_scroll.visibleCount - 1, 1);
    const int step = (modifiers & ChartCtrl) != 0 ? std::max(m_scroll.visibleCount / 10, 1) : 1;
    int target = from;
    switch (key) {
    case ChartKey::Left:
        target = from - step;
        break;
    case ChartKey::Right:
        target = from + step;
        break;
    case ChartKey::PageUp:
        target = from - page;
        // Page keys pan a whole span first. The check below may then scroll further to reach the
        // target.
        ScrollBy(-m_model.XAxis().span);
        break;
    case ChartKey::PageDown:
        target = from + page;
        ScrollBy(m_model.XAxis().span);
        break;
    case ChartKey::Home:
        target = 0;
        break;
    case ChartKey::End:
        target = m_model.DataSize() - 1;
        break;
    // Zoom, back/forward and whole-range keys are not handled here and return false.
    default:
        return false;
    }
    target = std::clamp(target, 0, m_model.DataSize() - 1);
    m_cursor.first = target;

    const auto x = static_cast<double>(m_model.SampleX(target, false));
    const double pos = m_scroll.position;
    // Scrolls just far enough to bring the target's x into [position, position + span].
    if (x < pos) {
        ScrollBy(x - pos);
    } else if (x > pos + m_model.XAxis().span) {
        ScrollBy(x - pos - m_model.XAxis().span);
    }
    UpdateVisibleWindow();
    m_cursor.sample = target;
    RedrawImage(nullptr);

    // The horizontal line follows only a visible stacked channel the mouse last hovered.
    const int channel = m_model.Appearance().stacked && m_model.IsChannel(m_cursor.channel) &&
                                Channel(m_cursor.channel).visible
                            ? m_cursor.channel
                            : -1;
    const ChartPoint snap{SampleToX(target), channel >= 0 ? ValueToYClamped(channel, target) : -1};
    ChartDrawingScope scope(m_host, m_geo.clientWidth, m_geo.clientHeight);
    // The cross-hair is drawn after RedrawImage so that it lands on the new image. It is recorded
    // only if it was actually drawn.
    if (ChartCanvas* canvas = scope.Canvas()) {
        XorCrossHair(*canvas, snap);
        m_host->Invalidate(nullptr);
        m_cursor.crossHair = snap;
    }
    m_cursor.channel = channel;
    return true;
}
