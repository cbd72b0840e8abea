#pragma once

#include <cstdint>
#include <string>

// Colours are 0x00BBGGRR, the layout the chart's callers and stored settings use.
using ChartColor = std::uint32_t;

constexpr ChartColor ChartRgb(int r, int g, int b)
{
    return static_cast<ChartColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int ChartRed(ChartColor c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int ChartGreen(ChartColor c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int ChartBlue(ChartColor c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}

// Right and bottom are exclusive, as in the window system's rectangles.
struct ChartRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    ChartRect Inflated(int d) const { return {left - d, top - d, right + d, bottom + d}; }
    friend bool operator==(const ChartRect&, const ChartRect&) = default;
};

struct ChartPoint
{
    int x = 0;
    int y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// Numbered as stored pen styles are: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none.
enum class ChartPenStyle
{
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5
};

// A pen style number from outside; unknown numbers draw solid.
constexpr ChartPenStyle PenStyleOf(int style)
{
    if (style < 0 || style > static_cast<int>(ChartPenStyle::Null)) {
        return ChartPenStyle::Solid;
    }
    return static_cast<ChartPenStyle>(style);
}

struct ChartPen
{
    ChartColor color = 0;
    int width = 1;
    ChartPenStyle style = ChartPenStyle::Solid;
    friend bool operator==(const ChartPen&, const ChartPen&) = default;
};

// Text placement inside a rectangle; always a single line.
enum ChartAlign : unsigned
{
    AlignLeft = 0x0,
    AlignHCenter = 0x1,
    AlignRight = 0x2,
    AlignTop = 0x0,
    AlignVCenter = 0x4,
    AlignBottom = 0x8,
};

struct ChartFont
{
    std::string face;
    int weight = 500; // 100..900
    int charWidth = 7;
    int charHeight = 14;
    bool rotated = false; // text runs bottom to top
    friend bool operator==(const ChartFont&, const ChartFont&) = default;
};
