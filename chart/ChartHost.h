#pragma once

#include "canvas/ChartTypes.h"

class ChartCanvas;

// State of the chart's horizontal scroll bar, in scroll-bar units.
struct ChartScrollBar
{
    int minimum = 0;
    int maximum = 100;
    int page = 0;
    int position = 0;
    bool visible = false;
    ChartRect rect{0, 0, 100, 16};
    friend bool operator==(const ChartScrollBar&, const ChartScrollBar&) = default;
};

// What the chart needs from the window it lives in. Without a host the chart
// keeps all its state and simply draws nothing.
class ChartHost
{
public:
    virtual ~ChartHost() = default;

    // The off-screen image, resized to width x height when it differs; drawing
    // goes through the returned canvas until EndDrawing. Null: nothing to draw on.
    virtual ChartCanvas* BeginDrawing(int width, int height) = 0;
    virtual void EndDrawing() = 0;
    // Repaint (part of) the window from the image; null means the whole window.
    virtual void Invalidate(const ChartRect* area) = 0;
    virtual bool HasFocus() const = 0;
    // The bar should take this state; redraw says whether it repaints at once.
    virtual void ScrollBarChanged(const ChartScrollBar& bar) = 0;
    virtual void InvalidateScrollBar() = 0;
};
