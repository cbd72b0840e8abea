/*
 * Records every drawing call as a DrawCall in order, so tests can assert what the chart drew
 * without painting anything. RecordingHost returns its single RecordingCanvas from each
 * BeginDrawing, counts drawing begins and invalidations, and keeps the last scroll bar state it
 * was given. Calls pile up across paints until Clear, and tests read them directly or through the
 * Of, LinesIn and Texts filters.
 */
#pragma once

#include "canvas/ChartCanvas.h"
#include "chart/ChartHost.h"

#include <string>
#include <vector>

// Remembers every drawing call so tests can assert what the chart drew.
struct DrawCall
{
    // There is one kind per recorded canvas method. SetFont, SetTextColor, SetTextBackground and
    // TextWidth leave no record.
    enum Kind
    {
        Fill,
        Outline,
        Line,
        Pixels,
        Ellipse,
        Text,
        RotatedText,
        Clip,
        NoClip,
        Xor
    } kind;
    ChartRect rect;
    ChartPoint from;
    ChartPoint to;
    ChartPen pen;
    // Lines and ellipses copy the pen's colour here, and text copies the text colour current at
    // the time of the call.
    ChartColor color = 0;
    std::string text;
    unsigned align = 0;
    std::vector<ChartPoint> points;
};

class RecordingCanvas : public ChartCanvas
{
public:
    std::vector<DrawCall> calls;
    ChartFont font;
    ChartColor textColor = 0;

    void FillRect(const ChartRect& rect, ChartColor color) override
    {
        // Braced lists fill fields in declaration order: kind, rect, from, to, pen, color, text,
        // align.
        calls.push_back({DrawCall::Fill, rect, {}, {}, {}, color});
    }
    void OutlineRect(const ChartRect& rect, ChartColor color) override
    {
        calls.push_back({DrawCall::Outline, rect, {}, {}, {}, color});
    }
    void Line(ChartPoint from, ChartPoint to, const ChartPen& pen) override
    {
        calls.push_back({DrawCall::Line, {}, from, to, pen, pen.color});
    }
    void Pixels(std::span<const ChartPoint> points, ChartColor color) override
    {
        DrawCall call{DrawCall::Pixels, {}, {}, {}, {}, color};
        call.points.assign(points.begin(), points.end());
        calls.push_back(std::move(call));
    }
    void Ellipse(const ChartRect& box, const ChartPen& pen) override
    {
        calls.push_back({DrawCall::Ellipse, box, {}, {}, pen, pen.color});
    }
    // The font is kept only so TextWidth can use its charWidth.
    void SetFont(const ChartFont& f) override { font = f; }
    void SetTextColor(ChartColor color) override { textColor = color; }
    void SetTextBackground(bool, ChartColor) override {}
    void Text(const ChartRect& rect, std::string_view text, unsigned align) override
    {
        calls.push_back({DrawCall::Text, rect, {}, {}, {}, textColor, std::string(text), align});
    }
    void RotatedText(ChartPoint origin, std::string_view text) override
    {
        calls.push_back({DrawCall::RotatedText, {}, origin, {}, {}, textColor, std::string(text)});
    }
    // Every character is as wide as the font's nominal width.
    int TextWidth(std::string_view text) override
    {
        // The count is in bytes, so a multi-byte UTF-8 character counts once per byte. For
        // example, "01:40" at charWidth 7 is 35 pixels wide.
        return static_cast<int>(text.size()) * font.charWidth;
    }
    // Clips are recorded but never applied, so later calls keep their full coordinates.
    void SetClip(const ChartRect& rect) override { calls.push_back({DrawCall::Clip, rect}); }
    void ClearClip() override { calls.push_back({DrawCall::NoClip}); }
    // Xor lines get their own kind, which lets tests count them. Drawing the same xor line twice
    // undoes it.
    void XorLine(ChartPoint from, ChartPoint to, ChartColor color) override
    {
        calls.push_back({DrawCall::Xor, {}, from, to, {}, color});
    }

    // Returns copies in drawing order.
    std::vector<DrawCall> Of(DrawCall::Kind kind) const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& call : calls) {
            if (call.kind == kind) {
                out.push_back(call);
            }
        }
        return out;
    }
    // Only Line calls are considered, matched by pen colour.
    std::vector<DrawCall> LinesIn(ChartColor color) const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& call : Of(DrawCall::Line)) {
            if (call.pen.color == color) {
                out.push_back(call);
            }
        }
        return out;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const DrawCall& call : Of(DrawCall::Text)) {
            out.push_back(call.text);
        }
        return out;
    }
};

// A window stand-in: one recording canvas as the image, counters for the rest.
class RecordingHost : public ChartHost
{
public:
    RecordingCanvas canvas;
    int begun = 0;
    int invalidated = 0;
    bool focus = false;
    ChartScrollBar bar;

    // The size is ignored, and the same canvas is returned each time.
    ChartCanvas* BeginDrawing(int, int) override
    {
        ++begun;
        return &canvas;
    }
    void EndDrawing() override {}
    // Counts every invalidation, whatever the rectangle.
    void Invalidate(const ChartRect*) override { ++invalidated; }
    bool HasFocus() const override { return focus; }
    void ScrollBarChanged(const ChartScrollBar& b) override { bar = b; }
    void InvalidateScrollBar() override {}
    void Clear() { canvas.calls.clear(); }
};
