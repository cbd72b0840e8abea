#include "PanelImage.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <algorithm>

namespace {

QColor ToQColor(ChartColor c)
{
    return QColor(ChartRed(c), ChartGreen(c), ChartBlue(c));
}

QRect ToQRect(const ChartRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont MakePanelFont(const ChartFont& fontSpec)
{
    const QString face = QString::fromStdString(fontSpec.face);
    const QString family = QFontDatabase::hasFamily(face)
                               ? face
                               : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QFont font;
    // Faces that carry the degree signs stand in for glyphs the monospace face lacks.
    font.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::Monospace);
    font.setKerning(false);
    // Weights above the scale ask for the heaviest the face has.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(fontSpec.weight, 100, 900)));
    // The cell height includes the face's ascent and descent.
    font.setPixelSize(fontSpec.charHeight);
    const int natural = QFontMetrics(font).height();
    if (natural > 0) {
        font.setPixelSize(std::max(1, fontSpec.charHeight * fontSpec.charHeight / natural));
    }
    // The width is a character's advance; a monospace face is squeezed to it.
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    if (advance > 0 && fontSpec.charWidth > 0) {
        font.setStretch(std::clamp(100 * fontSpec.charWidth / advance, 1, 4000));
    }
    return font;
}

QImage LoadPicture(const char* path)
{
    QImage image(QString::fromLatin1(path));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QFont PanelQFont(const ChartFont& font)
{
    static QHash<QString, QFont> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(QString::fromStdString(font.face))
                            .arg(font.weight)
                            .arg(font.charWidth)
                            .arg(font.charHeight);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    const QFont made = MakePanelFont(font);
    cache.insert(key, made);
    return made;
}

const QImage& PanelTile()
{
    static const QImage tile = LoadPicture(":/live/tile.png");
    return tile;
}

const QImage& InstrumentPicture(int type)
{
    static const QImage wide = LoadPicture(":/live/meter_wide.png");
    static const QImage square = LoadPicture(":/live/meter_square.png");
    return PictureFor(type).resource == 328 ? square : wide;
}

QtPanelCanvas::QtPanelCanvas(QImage& image) : m_painter(&image)
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
}

QtPanelCanvas::~QtPanelCanvas() = default;

void QtPanelCanvas::FillRect(const ChartRect& rect, ChartColor color)
{
    if (rect.Width() > 0 && rect.Height() > 0) {
        m_painter.fillRect(ToQRect(rect), ToQColor(color));
    }
}

void QtPanelCanvas::OutlineRect(const ChartRect& r, ChartColor color)
{
    if (r.Width() <= 0 || r.Height() <= 0) {
        return;
    }
    const QColor c = ToQColor(color);
    m_painter.fillRect(QRect(r.left, r.top, r.Width(), 1), c);
    m_painter.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), c);
    m_painter.fillRect(QRect(r.left, r.top, 1, r.Height()), c);
    m_painter.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), c);
}

void QtPanelCanvas::Line(ChartPoint from, ChartPoint to, const ChartPen& pen)
{
    m_painter.setPen(QPen(ToQColor(pen.color), 0));
    m_painter.drawLine(from.x, from.y, to.x, to.y);
}

void QtPanelCanvas::Pixels(std::span<const ChartPoint> points, ChartColor color)
{
    m_painter.setPen(QPen(ToQColor(color), 0));
    for (const ChartPoint& p : points) {
        m_painter.drawPoint(p.x, p.y);
    }
}

void QtPanelCanvas::Ellipse(const ChartRect& box, const ChartPen& pen)
{
    m_painter.setPen(QPen(ToQColor(pen.color), 0));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(QRect(box.left, box.top, box.Width() - 1, box.Height() - 1));
}

void QtPanelCanvas::SetFont(const ChartFont& font)
{
    m_painter.setFont(PanelQFont(font));
}

void QtPanelCanvas::SetTextColor(ChartColor color)
{
    m_textColor = ToQColor(color);
}

void QtPanelCanvas::SetTextBackground(bool /*opaque*/, ChartColor /*color*/)
{
    // The panel's text is always drawn on what lies beneath it.
}

void QtPanelCanvas::Text(const ChartRect& rect, std::string_view text, unsigned align)
{
    if (text.empty()) {
        return;
    }
    int flags = Qt::TextSingleLine | Qt::TextDontClip;
    flags |= (align & AlignHCenter) ? Qt::AlignHCenter
             : (align & AlignRight) ? Qt::AlignRight
                                    : Qt::AlignLeft;
    flags |= (align & AlignBottom) ? Qt::AlignBottom : Qt::AlignTop;
    m_painter.setPen(m_textColor);
    m_painter.drawText(ToQRect(rect), flags, ToQString(text));
}

void QtPanelCanvas::RotatedText(ChartPoint origin, std::string_view text)
{
    m_painter.save();
    m_painter.translate(origin.x, origin.y);
    m_painter.rotate(-90.0);
    m_painter.setPen(m_textColor);
    m_painter.drawText(0, m_painter.fontMetrics().ascent(), ToQString(text));
    m_painter.restore();
}

int QtPanelCanvas::TextWidth(std::string_view text)
{
    return m_painter.fontMetrics().horizontalAdvance(ToQString(text));
}

void QtPanelCanvas::SetClip(const ChartRect& rect)
{
    m_painter.setClipRect(ToQRect(rect));
}

void QtPanelCanvas::ClearClip()
{
    m_painter.setClipping(false);
}

void QtPanelCanvas::XorLine(ChartPoint from, ChartPoint to, ChartColor color)
{
    m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    m_painter.setPen(QPen(ToQColor(color), 0));
    m_painter.drawLine(from.x, from.y, to.x, to.y);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void RenderPanel(QImage& image, const StatusTexts& texts, const PanelState& state)
{
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), InstrumentPicture(state.type),
                    QRect(kFaceLeft, kFaceTop, image.width(), image.height()));
    }
    QtPanelCanvas canvas(image);
    DrawPanel(canvas, texts, state);
}
