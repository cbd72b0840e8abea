#pragma once

#include "canvas/ChartTypes.h"

#include <span>
#include <string_view>

// The drawing operations the chart needs from a 2-D layer. Lines leave out
// their end pixel, so a closed path returns exactly to its start.
class ChartCanvas
{
public:
    virtual ~ChartCanvas() = default;

    virtual void FillRect(const ChartRect& rect, ChartColor color) = 0;
    // One-pixel outline along the rectangle's inside edge.
    virtual void OutlineRect(const ChartRect& rect, ChartColor color) = 0;
    virtual void Line(ChartPoint from, ChartPoint to, const ChartPen& pen) = 0;
    virtual void Pixels(std::span<const ChartPoint> points, ChartColor color) = 0;
    // Outline of the ellipse in the bounding box, in the pen; the inside is left alone.
    virtual void Ellipse(const ChartRect& box, const ChartPen& pen) = 0;

    virtual void SetFont(const ChartFont& font) = 0;
    virtual void SetTextColor(ChartColor color) = 0;
    // Opaque text paints this colour behind the glyphs; transparent leaves the background.
    virtual void SetTextBackground(bool opaque, ChartColor color) = 0;
    virtual void Text(const ChartRect& rect, std::string_view text, unsigned align) = 0;
    // Text running upwards from (x, y) in the current (rotated) font.
    virtual void RotatedText(ChartPoint origin, std::string_view text) = 0;
    virtual int TextWidth(std::string_view text) = 0;

    virtual void SetClip(const ChartRect& rect) = 0;
    virtual void ClearClip() = 0;

    // A one-pixel solid line whose colour is XOR-ed with the image; drawing it twice restores the
    // image.
    virtual void XorLine(ChartPoint from, ChartPoint to, ChartColor color) = 0;
};
