/*
 * Implements the chart's drawing interface with a QPainter kept on an off-screen QImage. Begin
 * sizes the image and starts the painter, the drawing overrides paint while it is active, End
 * finishes, and Image returns the result. Pen, font and text settings are stored in members
 * between calls, while ToQColor and ToQFont convert the chart's colour and font types.
 */
#pragma once

#include "ChartCanvas.h"

#include <QFont>
#include <QImage>
#include <QPainter>

// Draws the chart with QPainter into an off-screen QImage.
class QtChartCanvas final : public ChartCanvas
{
public:
    QtChartCanvas() = default;
    ~QtChartCanvas() override;

    // Makes the image width x height (when it differs) and starts painting on it.
    bool Begin(int width, int height);
    void End();
    // True only between a Begin that succeeded and End.
    bool Active() const { return m_painter.isActive(); }
    const QImage& Image() const { return m_image; }

    void FillRect(const ChartRect& rect, ChartColor color) override;
    void OutlineRect(const ChartRect& rect, ChartColor color) override;
    void Line(ChartPoint from, ChartPoint to, const ChartPen& pen) override;
    void Pixels(std::span<const ChartPoint> points, ChartColor color) override;
    void Ellipse(const ChartRect& box, const ChartPen& pen) override;
    void SetFont(const ChartFont& font) override;
    void SetTextColor(ChartColor color) override;
    void SetTextBackground(bool opaque, ChartColor color) override;
    void Text(const ChartRect& rect, std::string_view text, unsigned align) override;
    void RotatedText(ChartPoint origin, std::string_view text) override;
    int TextWidth(std::string_view text) override;
    void SetClip(const ChartRect& rect) override;
    void ClearClip() override;
    void XorLine(ChartPoint from, ChartPoint to, ChartColor color) override;

    static QColor ToQColor(ChartColor color);
    static QFont ToQFont(const ChartFont& font);

private:
    void ApplyPen(const ChartPen& pen);

    QImage m_image;
    QPainter m_painter;
    QFont m_font;
    ChartFont m_chartFont;
    // Starts as a Null-style pen.
    ChartPen m_pen{0xFFFFFFFFu, -1, ChartPenStyle::Null};
    QColor m_textColor{Qt::black};
    // Set together with m_textBk by SetTextBackground.
    bool m_opaqueText = false;
    QColor m_textBk{Qt::white};
};
