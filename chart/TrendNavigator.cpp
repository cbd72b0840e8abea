/*
 * Turns wheel turns, presses, drags, bands and double-clicks on the chart into new view windows,
 * keeping a back and forward history and telling the listener. A gesture runs Press, then any
 * number of Move calls, then Release, and m_press carries the state between them. Move pans the
 * view live from the window saved at the press, so Release only has to record the whole drag once.
 * Step applies a window and records it, while Back and Forward apply a history entry without
 * recording. Pixels map to x positions and values through the view's geometry and the window in
 * force when the gesture began.
 */
#include "chart/TrendNavigator.h"

#include <cmath>
#include <cstdlib>

namespace {

// PaneAt's answer for a point over no pane.
constexpr int NoPane = -2;
// A band narrower than this is a slip of the hand, not a zoom; one flatter
// than BandMinHeight zooms the time axis alone.
constexpr int BandMinWidth = 3;
constexpr int BandMinHeight = 8;

} // namespace

void TrendNavigator::Reset()
{
    m_history.Clear();
    m_press = PressState{};
}

ChartWindow TrendNavigator::HomeWindow() const
{
    // Starts from the history's base window, or the live one when there is none, so its other
    // settings are kept; only the left edge and span are forced to the model's full x limits, with
    // a grid step fitted to that span.
    const ChartWindow live = m_view.Window();
    const ChartWindow* base = m_history.Base();
    ChartWindow home = base != nullptr ? *base : live;
    const ChartXLimits limits = XLimitsOf(m_model);
    if (!(home.left == limits.minimum && home.span == limits.maxSpan)) {
        home.left = limits.minimum;
        home.span = limits.maxSpan;
        home.xGridStep = XGridStepFor(home.span, m_model.XAxis().indexAxis);
    }
    return home;
}

bool TrendNavigator::Step(const ChartWindow& before, const ChartWindow& next)
{
    // Refuses an unchanged window and an empty chart. The history records what the view holds
    // after applying, paired with the window before, so Back returns to it.
    if (next == before || m_model.DataSize() == 0) {
        return false;
    }
    m_view.ApplyWindow(next);
    m_history.Record(before, m_view.Window());
    WindowChanged();
    return true;
}

void TrendNavigator::Show(const ChartWindow& window)
{
    Step(m_view.Window(), window);
}

bool TrendNavigator::Back()
{
    // Going back or forward records nothing, so repeated Back and Forward move through the same
    // entries.
    const auto window = m_history.Back(m_view.Window());
    if (!window) {
        return false;
    }
    m_view.ApplyWindow(*window);
    WindowChanged();
    return true;
}

bool TrendNavigator::Forward()
{
    const auto window = m_history.Forward(m_view.Window());
    if (!window) {
        return false;
    }
    m_view.ApplyWindow(*window);
    WindowChanged();
    return true;
}

bool TrendNavigator::Home()
{
    return Step(m_view.Window(), HomeWindow());
}

ChartRect TrendNavigator::CurveArea() const
{
    const ChartGeometry& geo = m_view.Geometry();
    return ChartRect{geo.plot.left, geo.plot.top, geo.plot.right, geo.plot.top + geo.plotHeight};
}

double TrendNavigator::XAt(int px, const ChartWindow& window) const
{
    const ChartGeometry& geo = m_view.Geometry();
    // Pixels per x unit over plotWidth - 1 columns, at least 1. Example: plotWidth 501 and span
    // 100 give 5 pixels per unit, so a point 50 pixels right of the plot's left edge reads left +
    // 10.
    const double ppu = static_cast<double>(std::max(geo.plotWidth - 1, 1)) / window.span;
    return window.left + (px - geo.plot.left) / ppu;
}

float TrendNavigator::PixelsPerValue(int channel, const ChartRange& range) const
{
    // A stacked channel uses its own pane; -1, the shared scale, uses the whole curve area.
    const ChartRect pane =
        channel >= 0 ? m_view.Geometry().panes[static_cast<std::size_t>(channel)] : CurveArea();
    return static_cast<float>(pane.bottom - pane.top - 1) / (range.maximum - range.minimum);
}

float TrendNavigator::ValueAt(int channel, int py, const ChartWindow& window) const
{
    const ChartRange& range =
        channel >= 0 ? window.channels[static_cast<std::size_t>(channel)] : window.shared;
    const ChartRect pane =
        channel >= 0 ? m_view.Geometry().panes[static_cast<std::size_t>(channel)] : CurveArea();
    // The pane's last row, bottom - 1, reads as the range minimum. Example: pane rows 0..100 with
    // range 0..100 give one pixel per value, so py 100 reads 0 and py 0 reads 100.
    return range.minimum +
           static_cast<float>(pane.bottom - 1 - py) / PixelsPerValue(channel, range);
}

int TrendNavigator::PaneAt(int x, int y) const
{
    // NoPane outside the curve area, -1 for any point over overlaid curves, and on stacked curves
    // the channel hit or NoPane between panes.
    if (!CurveArea().Contains(x, y)) {
        return NoPane;
    }
    if (!m_model.Appearance().stacked) {
        return -1;
    }
    const int channel = m_view.HitChannel(x, y);
    return channel >= 0 ? channel : NoPane;
}

template <typename F> void TrendNavigator::ForEachRange(ChartWindow& window, int pane, F&& f) const
{
    // A stacked pane moves just its own range.
    if (pane >= 0) {
        f(pane, window.channels[static_cast<std::size_t>(pane)]);
        return;
    }
    // Overlaid curves share the one plot: all their scales move together, so
    // each still reads against its own labels.
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        f(c, window.channels[static_cast<std::size_t>(c)]);
    }
    f(-1, window.shared);
}

bool TrendNavigator::Wheel(int x, int y, double notches, unsigned modifiers)
{
    // Needs data, a nonzero turn and at least two plot columns.
    if (m_model.DataSize() == 0 || notches == 0.0 || m_view.Geometry().plotWidth < 2) {
        return false;
    }
    const ChartWindow before = m_view.Window();
    const ChartXLimits limits = XLimitsOf(m_model);
    const double factor = std::pow(ChartZoomStep, -notches);
    ChartWindow next = before;
    // Ctrl pans by a tenth of the span per notch, toward lower x for positive notches: span 100
    // and one notch pan by -10. Shift zooms the y ranges under the pointer about the value there;
    // otherwise x zooms about the pointer's x, or about the window's centre when the pointer is
    // outside the plot's columns. The factor is ChartZoomStep raised to -notches.
    if ((modifiers & ChartCtrl) != 0) {
        next = PanWindowX(before, -notches * before.span / 10, limits);
    } else if ((modifiers & ChartShift) != 0) {
        const int pane = PaneAt(x, y);
        if (pane == NoPane) {
            return false;
        }
        ForEachRange(next, pane, [&](int c, ChartRange& range) {
            range = ZoomRange(range, ValueAt(c, y, before), static_cast<float>(factor));
        });
    } else {
        const ChartRect area = CurveArea();
        const double anchor =
            x >= area.left && x < area.right ? XAt(x, before) : before.left + before.span / 2;
        next = ZoomWindowX(before, anchor, factor, limits, m_model.XAxis().indexAxis);
    }
    return Step(before, next);
}

bool TrendNavigator::ZoomAtCursor(double factor)
{
    if (m_model.DataSize() == 0) {
        return false;
    }
    const ChartWindow before = m_view.Window();
    const int cursor = m_view.Cursor().first;
    // Zooms about the first cursor's sample, or about the window's centre when no cursor is set.
    const double anchor = cursor >= 0 ? static_cast<double>(m_model.SampleX(cursor, false))
                                      : before.left + before.span / 2;
    return Step(before,
                ZoomWindowX(before, anchor, factor, XLimitsOf(m_model), m_model.XAxis().indexAxis));
}

bool TrendNavigator::ZoomToCursors()
{
    const int a = m_view.Cursor().first;
    const int b = m_view.Cursor().second;
    // Both cursors must be set and inside the data; the new window then spans their two x
    // positions.
    if (a < 0 || b < 0 || a >= m_model.DataSize() || b >= m_model.DataSize()) {
        return false;
    }
    const ChartWindow before = m_view.Window();
    return Step(before, WindowOverX(before, static_cast<double>(m_model.SampleX(a, false)),
                                    static_cast<double>(m_model.SampleX(b, false)),
                                    XLimitsOf(m_model), m_model.XAxis().indexAxis));
}

void TrendNavigator::Press(int x, int y, ChartButton button, unsigned modifiers)
{
    m_press = PressState{};
    m_press.active = true;
    m_press.button = button;
    m_press.modifiers = modifiers;
    m_press.x = x;
    m_press.y = y;
    // The right button or Ctrl drags a band; Shift without a band also pans the values. The window
    // at the press is kept so each Move pans from it rather than from the last step.
    m_press.band = button == ChartButton::Right || (modifiers & ChartCtrl) != 0;
    m_press.values = !m_press.band && (modifiers & ChartShift) != 0;
    m_press.pane = PaneAt(x, y);
    m_press.start = m_view.Window();
}

ChartRect TrendNavigator::BandOf(int x, int y) const
{
    const ChartRect area = CurveArea();
    // Clamps both corners into the curve area and orders them, so a drag up and left gives the
    // same rectangle as one down and right.
    const auto clampX = [&](int v) { return std::clamp(v, area.left, area.right - 1); };
    const auto clampY = [&](int v) { return std::clamp(v, area.top, area.bottom - 1); };
    return ChartRect{clampX(std::min(x, m_press.x)), clampY(std::min(y, m_press.y)),
                     clampX(std::max(x, m_press.x)), clampY(std::max(y, m_press.y))};
}

bool TrendNavigator::Move(int x, int y)
{
    if (!m_press.active) {
        return false;
    }
    // Until the pointer leaves the dead zone of m_threshold pixels, Move reports the event handled
    // but does nothing; once it has left, the press stays moved.
    if (!m_press.moved) {
        if (std::abs(x - m_press.x) <= m_threshold && std::abs(y - m_press.y) <= m_threshold) {
            return true;
        }
        m_press.moved = true;
    }
    if (m_model.DataSize() == 0) {
        return true;
    }
    if (m_press.band) {
        const ChartRect band = BandOf(x, y);
        if (!(band == m_press.bandRect)) {
            // A shown band is xored again at its old rectangle before the new one is drawn; an
            // unchanged rectangle draws nothing.
            if (m_press.bandShown) {
                m_view.XorBand(&m_press.bandRect);
            }
            m_press.bandRect = band;
            m_press.bandShown = true;
            m_view.XorBand(&m_press.bandRect);
        }
        return true;
    }
    const ChartWindow& start = m_press.start;
    // The offset is the x under the press minus the x under the pointer, both at the start
    // window's scale: with 5 pixels per unit, dragging 50 pixels right pans by -10, so the curves
    // follow the pointer.
    ChartWindow next = PanWindowX(start, XAt(m_press.x, start) - XAt(x, start), XLimitsOf(m_model));
    if (m_press.values && m_press.pane != NoPane) {
        // Dragged down, the curves go down: the range moves up by the same pixels.
        ForEachRange(next, m_press.pane, [&](int c, ChartRange& range) {
            range = PanRange(range, static_cast<float>(y - m_press.y) / PixelsPerValue(c, range));
        });
    }
    if (!(next == m_view.Window())) {
        m_view.ApplyWindow(next);
    }
    return true;
}

ChartGesture TrendNavigator::Release(int x, int y)
{
    if (!m_press.active) {
        return ChartGesture::None;
    }
    // The press is copied and cleared first, so every path out leaves no gesture active.
    const PressState press = m_press;
    m_press = PressState{};
    if (!press.moved) {
        if (press.button == ChartButton::Right) {
            return ChartGesture::ContextClick;
        }
        const int sample = m_view.HitTest(x, y).sample;
        if (sample < 0) {
            return ChartGesture::None;
        }
        // Shift-click sets the second cursor only when a first one exists; otherwise the click
        // moves the first cursor and keeps the second.
        const bool second = (press.modifiers & ChartShift) != 0 && m_view.Cursor().first >= 0;
        WatchingCursors([&] {
            if (second) {
                m_view.SetCursorMarks(m_view.Cursor().first, sample);
            } else {
                m_view.SetCursorMarks(sample, m_view.Cursor().second);
            }
            return 0;
        });
        return second ? ChartGesture::SecondClick : ChartGesture::Click;
    }
    if (press.band) {
        const ChartRect band = press.bandRect;
        // A shown band is erased; a band never shown, or narrower than BandMinWidth, zooms
        // nothing.
        if (press.bandShown) {
            m_view.XorBand(&band);
        }
        if (!press.bandShown || band.Width() < BandMinWidth) {
            return ChartGesture::None;
        }
        const ChartWindow& start = press.start;
        ChartWindow next = WindowOverX(start, XAt(band.left, start), XAt(band.right, start),
                                       XLimitsOf(m_model), m_model.XAxis().indexAxis);
        // A band at least BandMinHeight tall over a pane also zooms its y ranges: the band's
        // bottom row gives the new minimum and its top row the maximum.
        if (band.Height() >= BandMinHeight && press.pane != NoPane) {
            ForEachRange(next, press.pane, [&](int c, ChartRange& range) {
                range =
                    RangeOver(range, ValueAt(c, band.bottom, start), ValueAt(c, band.top, start));
            });
        }
        Step(start, next);
        return ChartGesture::Banded;
    }
    // The drag already applied the window live, so only the history entry from the press window
    // and the notice remain; a drag that ends at its start records nothing.
    const ChartWindow live = m_view.Window();
    if (!(live == press.start)) {
        m_history.Record(press.start, live);
        WindowChanged();
    }
    return ChartGesture::Dragged;
}

bool TrendNavigator::DoubleClick(int x, int y, bool sampleSelect)
{
    // Inside the curve area with sample selection on, the double-click is left to the caller;
    // anywhere else it goes home.
    if (sampleSelect && CurveArea().Contains(x, y)) {
        return false;
    }
    Home();
    return true;
}

void TrendNavigator::NotifyCursors(int firstBefore, int secondBefore)
{
    const int first = m_view.Cursor().first;
    const int second = m_view.Cursor().second;
    // Calls the listener only when a callback is set and either cursor differs from its value
    // before.
    if ((first != firstBefore || second != secondBefore) && m_listener.cursorsChanged) {
        m_listener.cursorsChanged(first, second);
    }
}

void TrendNavigator::WindowChanged()
{
    if (m_listener.windowChanged) {
        m_listener.windowChanged();
    }
}
