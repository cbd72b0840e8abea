#pragma once

#include "canvas/ChartCanvas.h"

#include <QFont>
#include <QImage>
#include <QPainter>

// The chart's cell font: the named face (with the edition's stand-ins) at
// the cell height and the given weight.
QFont CellQFont(const ChartFont& font);

// The Qt forms of the drawing interface's colour and pen style, for code that
// paints with QPainter beside the canvas (report legends).
QColor QtColorOf(ChartColor color);
Qt::PenStyle QtPenStyleOf(ChartPenStyle style);

// Draws through QPainter into a QImage: the chart into the canvas's own
// image, the reading display into the caller's. Lines leave out their end
// pixel (flat caps), as ChartCanvas requires. GUI thread only (fonts); one
// canvas draws one image at a time.
class QtCanvas final : public ChartCanvas
{
public:
    // Turns a ChartFont into the QFont text is drawn in; called on each font change.
    using FontMaker = QFont (*)(const ChartFont&);

    explicit QtCanvas(FontMaker makeFont = &CellQFont) : m_makeFont(makeFont) {}
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    // Makes the own image width x height (white) when its size differs and
    // starts painting on it. False for an empty size or when painting cannot start.
    bool Begin(int width, int height);
    // Starts painting on `target`, which must outlive End() and keep its size
    // until then. Its format must take QPainter (e.g. RGB32 or ARGB32_Premultiplied).
    bool Begin(QImage& target);
    // Starts painting on any paint device (a QPicture, an SVG generator, a PDF
    // writer), in its own units; `device` must outlive End(). XorLine draws
    // nothing there, as such devices have no pixels to invert.
    bool Begin(QPaintDevice& device);
    // Ends painting; the image then holds everything drawn. Safe to repeat.
    void End();
    bool Active() const { return m_painter.isActive(); }
    // Thinnest pen in canvas units, for devices that scale (paper): 0 keeps
    // one-pixel lines as hairlines, which a printer draws too thin to read.
    void SetMinimumPenWidth(int width) { m_minPenWidth = width; }
    // The own image (what Begin(width, height) draws on).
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

private:
    bool BeginOn(QImage& image);
    void ApplyPen(const ChartPen& pen);
    void ForgetPen();

    FontMaker m_makeFont;
    QImage m_image;
    QImage* m_target = nullptr;
    QPainter m_painter;
    QFont m_font;
    ChartFont m_chartFont;
    ChartPen m_pen{0xFFFFFFFFu, -1, ChartPenStyle::Null}; // none applied yet
    QColor m_textColor{Qt::black};
    bool m_opaqueText = false;
    QColor m_textBk{Qt::white};
    int m_minPenWidth = 0;
};
