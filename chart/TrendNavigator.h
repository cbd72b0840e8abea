#pragma once

#include "chart/TrendModel.h"
#include "chart/TrendView.h"
#include "chart/TrendWindow.h"
#include "chart/ZoomHistory.h"

#include <algorithm>
#include <functional>

// What a mouse button's release turned out to be.
enum class ChartGesture
{
    None,
    Click,        // pressed and released in place: the first cursor moved there
    SecondClick,  // the same with Shift: the second cursor
    ContextClick, // the right button in place: the owner may offer its menu
    Dragged,      // the view was dragged
    Banded,       // a rubber band was drawn and zoomed into
};

// Tells the owner what the user changed; either may be left empty.
struct ChartListener
{
    // The window (x window or value ranges) changed by the user's hand.
    std::function<void()> windowChanged;
    // The user's cursors (samples, -1: none) changed.
    std::function<void(int first, int second)> cursorsChanged;
};

// Turns the user's wheel, drags, rubber bands, zoom keys and history keys
// into windows for a TrendView, and remembers each step. Pixels are client
// pixels against the view's last layout. Knows no window system: the widget
// passes notches (one for each click of a wheel) and its modifier keys. The
// model and view outlive it; one thread (the host's) calls it.
class TrendNavigator
{
public:
    TrendNavigator(TrendModel& model, TrendView& view) : m_model(model), m_view(view) {}
    TrendNavigator(const TrendNavigator&) = delete;
    TrendNavigator& operator=(const TrendNavigator&) = delete;

    void SetListener(ChartListener listener) { m_listener = std::move(listener); }
    // Pixels the pointer may move with a button down and still click; 3 unless set.
    void SetDragThreshold(int pixels) { m_threshold = std::max(pixels, 0); }

    // The owner replaced the data or its scales: what was remembered goes, and
    // the view as it then stands is where the whole range returns the values to.
    void Reset();

    // The whole x range, with the value ranges the first remembered step left
    // (or the present ones); the owner's grid where the view already spans it all.
    ChartWindow HomeWindow() const;
    // Shows a window as one remembered step (the owner's zoom lists).
    void Show(const ChartWindow& window);
    bool Back();
    bool Forward();
    bool Home();
    bool CanBack() const { return m_history.CanBack(m_view.Window()); }
    bool CanForward() const { return m_history.CanForward(m_view.Window()); }

    // Wheel at a point: time zoom about the pointer; Shift: values of the pane
    // under it about the pointer's value; Ctrl: pans a tenth of the view per
    // notch. Positive notches (away from the user) zoom in and pan back in time.
    bool Wheel(int x, int y, double notches, unsigned modifiers);
    // The time axis `factor` times as wide about the first cursor (or the middle).
    bool ZoomAtCursor(double factor);
    // The x window from one cursor to the other.
    bool ZoomToCursors();

    void Press(int x, int y, ChartButton button, unsigned modifiers);
    // True while a press is under way: the move belongs to it, not to the cross-hair.
    bool Move(int x, int y);
    ChartGesture Release(int x, int y);
    bool Pressed() const { return m_press.active; }
    // Double-click: beside the plot, or anywhere when double-clicks select no
    // sample, the whole range; true when that is what it did.
    bool DoubleClick(int x, int y, bool sampleSelect);

    // Runs an action that may have moved the user's cursors, and tells the listener when it did.
    template <typename F> auto WatchingCursors(F&& action)
    {
        const int first = m_view.Cursor().first;
        const int second = m_view.Cursor().second;
        auto result = action();
        NotifyCursors(first, second);
        return result;
    }
    void NotifyCursors(int firstBefore, int secondBefore);

private:
    struct PressState
    {
        bool active = false;
        bool moved = false;
        bool band = false;   // a rubber band rather than a drag
        bool values = false; // the drag moves values too
        ChartButton button = ChartButton::Left;
        unsigned modifiers = ChartNoModifier;
        int x = 0;
        int y = 0;
        int pane = -1; // the stacked pane pressed in; -1 overlaid (all channels)
        ChartWindow start;
        ChartRect bandRect;
        bool bandShown = false;
    };

    // Applies `next` and remembers the step from `before`; false when nothing changed.
    bool Step(const ChartWindow& before, const ChartWindow& next);
    ChartRect CurveArea() const;
    double XAt(int px, const ChartWindow& window) const;
    // The value at pixel row py on a channel's pane (-1: the shared scale) in a window.
    float ValueAt(int channel, int py, const ChartWindow& window) const;
    float PixelsPerValue(int channel, const ChartRange& range) const;
    // The channels whose values the pane at (x, y) shows: one stacked, all overlaid.
    int PaneAt(int x, int y) const;
    bool InPane(int pane, int channel) const;
    template <typename F> void ForEachRange(ChartWindow& window, int pane, F&& f) const;
    ChartRect BandOf(int x, int y) const;
    void WindowChanged();

    TrendModel& m_model;
    TrendView& m_view;
    ChartListener m_listener;
    ZoomHistory m_history;
    PressState m_press;
    int m_threshold = 3;
};
