#pragma once

#include "ChartCanvas.h"
#include "PanelGeometry.h"

#include <QFont>
#include <QImage>
#include <QPainter>

// The panel's fonts as Qt fonts: the face when installed, else the system's
// monospace face, sized so that a character cell is height x width pixels.
QFont PanelQFont(const ChartFont& font);

// The reading display's pictures, from the program's resources.
const QImage& PanelTile();
const QImage& InstrumentPicture(int type);

// Draws the panel on a QImage with QPainter.
class QtPanelCanvas final : public ChartCanvas
{
public:
    explicit QtPanelCanvas(QImage& image);
    ~QtPanelCanvas() override;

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
    QPainter m_painter;
    QColor m_textColor{Qt::black};
};

// Lays the face region of the type's picture over the image and draws the
// readings on it. The image is kPanelWidth x PanelHeightFor(type).
void RenderPanel(QImage& image, const StatusTexts& texts, const PanelState& state);
