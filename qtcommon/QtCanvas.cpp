/*
 * Implements the ChartCanvas drawing calls on one QPainter. Each Begin overload first ends any
 * running session, then starts the painter on the canvas's own image, on a caller's QImage, or on
 * any paint device. m_target points at the image being painted, so XorLine can flip its pixels
 * directly; it is null for other devices. Shape calls set the painter's pen through ApplyPen,
 * which remembers the last ChartPen in m_pen and skips unchanged pens. Text calls set the pen
 * themselves, so they call ForgetPen to make the next ApplyPen set it again.
 */
#include "qtcommon/QtCanvas.h"

#include "qtcommon/EditionFonts.h"
#include "qtcommon/QtText.h"

#include <QFontMetrics>
#include <QPoint>
#include <QVarLengthArray>
#include <algorithm>

namespace {

// ChartRect edges are used as exclusive here: with left 10 and a width of 10, the QRect covers
// columns 10 to 19, matching OutlineRect's use of right - 1 as the last column.
QRect ToQRect(const ChartRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// HCenter wins over Right and VCenter over Bottom; with neither flag set, text goes left and top.
// TextDontClip lets text run past the box.
int ToQtAlign(unsigned align)
{
    int flags = Qt::TextSingleLine | Qt::TextDontClip;
    flags |= (align & AlignHCenter) ? Qt::AlignHCenter
             : (align & AlignRight) ? Qt::AlignRight
                                    : Qt::AlignLeft;
    flags |= (align & AlignVCenter)  ? Qt::AlignVCenter
             : (align & AlignBottom) ? Qt::AlignBottom
                                     : Qt::AlignTop;
    return flags;
}

} // namespace

// Any style not listed, Solid included, maps to a solid line.
Qt::PenStyle QtPenStyleOf(ChartPenStyle style)
{
    switch (style) {
    case ChartPenStyle::Dash:
        return Qt::DashLine;
    case ChartPenStyle::Dot:
        return Qt::DotLine;
    case ChartPenStyle::DashDot:
        return Qt::DashDotLine;
    case ChartPenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case ChartPenStyle::Null:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

// Only the three colour channels are read, so the QColor is always fully opaque.
QColor QtColorOf(ChartColor color)
{
    return QColor(ChartRed(color), ChartGreen(color), ChartBlue(color));
}

// QFont::Weight spans 100 (thin) to 900 (black); a chart weight of 0 becomes 100 and 1000 becomes
// 900.
QFont CellQFont(const ChartFont& font)
{
    QFont f = CellFont(ToQString(font.face), font.charHeight);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    return f;
}

// Ending here means the painter is never destroyed while still painting.
QtCanvas::~QtCanvas()
{
    End();
}

// The own image is reallocated and whitened only when the size changes. A second Begin at the same
// size keeps the previous drawing's pixels.
bool QtCanvas::Begin(int width, int height)
{
    End();
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (m_image.width() != width || m_image.height() != height) {
        m_image = QImage(width, height, QImage::Format_RGB32);
        m_image.fill(Qt::white);
    }
    return BeginOn(m_image);
}

// A null image fails before the painter is touched.
bool QtCanvas::Begin(QImage& target)
{
    End();
    return !target.isNull() && BeginOn(target);
}

// With m_target null and a device other than m_image, XorLine returns at once. begin() resets the
// painter's pen, so the cached pen is forgotten.
bool QtCanvas::Begin(QPaintDevice& device)
{
    End();
    if (!m_painter.begin(&device)) {
        return false;
    }
    m_target = nullptr;
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setFont(m_font);
    ForgetPen();
    return true;
}

bool QtCanvas::BeginOn(QImage& image)
{
    // Unshare the pixels before painting starts, so that the in-place XOR
    // below never detaches the image under an active painter.
    (void)image.bits();
    if (!m_painter.begin(&image)) {
        return false;
    }
    // Also set for the own image, so XorLine reaches m_image through m_target while painting.
    m_target = &image;
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setFont(m_font);
    ForgetPen();
    return true;
}

// Only an active painter is ended, so End can be repeated. m_target is cleared so XorLine no
// longer writes into an image that is done.
void QtCanvas::End()
{
    if (m_painter.isActive()) {
        m_painter.end();
    }
    m_target = nullptr;
}

// A placeholder pen with width -1, so a later ApplyPen with an ordinary pen sets the painter's pen
// afresh.
void QtCanvas::ForgetPen()
{
    m_pen = ChartPen{0xFFFFFFFFu, -1, ChartPenStyle::Null};
}

void QtCanvas::ApplyPen(const ChartPen& pen)
{
    if (pen == m_pen) {
        return;
    }
    m_pen = pen;
    QPen qpen(QtColorOf(pen.color));
    // Widths 0 and 1 become 0 (Qt's one-pixel cosmetic pen) and are then raised to the minimum.
    // With minimum 0: width 1 gives 0 and width 3 gives 3. With minimum 1: width 1 gives 1.
    qpen.setWidth(std::max(pen.width <= 1 ? 0 : pen.width, m_minPenWidth));
    qpen.setStyle(QtPenStyleOf(pen.style));
    // Flat caps leave out a 1-pixel line's end point, as the chart's paths
    // expect; a scaled pen's points need a square cap to leave any mark.
    qpen.setCapStyle(m_minPenWidth > 0 && pen.width <= 0 ? Qt::SquareCap : Qt::FlatCap);
    qpen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(qpen);
}

// Empty or inverted rectangles draw nothing.
void QtCanvas::FillRect(const ChartRect& rect, ChartColor color)
{
    if (rect.Width() > 0 && rect.Height() > 0) {
        m_painter.fillRect(ToQRect(rect), QtColorOf(color));
    }
}

// Four one-pixel fills keep the outline inside the rectangle and leave the pen unchanged. With
// left 0 and right 10, the side columns are 0 and 9.
void QtCanvas::OutlineRect(const ChartRect& rect, ChartColor color)
{
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    const QColor c = QtColorOf(color);
    m_painter.fillRect(QRect(rect.left, rect.top, rect.Width(), 1), c);
    m_painter.fillRect(QRect(rect.left, rect.bottom - 1, rect.Width(), 1), c);
    m_painter.fillRect(QRect(rect.left, rect.top, 1, rect.Height()), c);
    m_painter.fillRect(QRect(rect.right - 1, rect.top, 1, rect.Height()), c);
}

void QtCanvas::Line(ChartPoint from, ChartPoint to, const ChartPen& pen)
{
    // A Null pen draws nothing, and the cached pen stays as it was.
    if (pen.style == ChartPenStyle::Null) {
        return;
    }
    ApplyPen(pen);
    m_painter.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
}

void QtCanvas::Pixels(std::span<const ChartPoint> points, ChartColor color)
{
    // Width 0 marks a point, so a scaled canvas gives it a square cap.
    ApplyPen(ChartPen{color, m_minPenWidth > 0 ? 0 : 1, ChartPenStyle::Solid});
    // Up to 1024 points stay on the stack; more spill to the heap.
    QVarLengthArray<QPoint, 1024> qpoints;
    qpoints.reserve(static_cast<qsizetype>(points.size()));
    for (const ChartPoint& p : points) {
        qpoints.append(QPoint(p.x, p.y));
    }
    m_painter.drawPoints(qpoints.constData(), static_cast<int>(qpoints.size()));
}

void QtCanvas::Ellipse(const ChartRect& box, const ChartPen& pen)
{
    if (pen.style == ChartPenStyle::Null) {
        return;
    }
    // With no brush only the outline is drawn, and the brush stays off afterwards. The box shrinks
    // by one so the outline ends at right - 1 and bottom - 1.
    ApplyPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(QRect(box.left, box.top, box.Width() - 1, box.Height() - 1));
}

void QtCanvas::SetFont(const ChartFont& font)
{
    // The second test re-applies m_font if the painter's font no longer matches it.
    if (font == m_chartFont && m_painter.font() == m_font) {
        return;
    }
    m_chartFont = font;
    m_font = m_makeFont(font);
    m_painter.setFont(m_font);
}

void QtCanvas::SetTextColor(ChartColor color)
{
    m_textColor = QtColorOf(color);
}

void QtCanvas::SetTextBackground(bool opaque, ChartColor color)
{
    m_opaqueText = opaque;
    m_textBk = QtColorOf(color);
}

void QtCanvas::Text(const ChartRect& rect, std::string_view text, unsigned align)
{
    if (text.empty()) {
        return;
    }
    const QString qtext = ToQString(text);
    const int flags = ToQtAlign(align);
    const QRect box = ToQRect(rect);
    if (m_opaqueText) {
        // Only the area the text covers gets the background, not the whole box.
        m_painter.fillRect(m_painter.boundingRect(box, flags, qtext), m_textBk);
    }
    // Setting a bare colour replaces the painter's pen behind ApplyPen's back, hence ForgetPen.
    m_painter.setPen(m_textColor);
    ForgetPen();
    m_painter.drawText(box, flags, qtext);
}

void QtCanvas::RotatedText(ChartPoint origin, std::string_view text)
{
    if (text.empty()) {
        return;
    }
    const QString qtext = ToQString(text);
    const QFontMetrics metrics(m_font);
    // save/restore wrap the translation and turn, so later drawing goes back to the unturned
    // frame. Turning by -90 degrees makes the text read upward.
    m_painter.save();
    m_painter.translate(origin.x, origin.y);
    m_painter.rotate(-90.0);
    // In the turned frame x runs up the screen and y to the right: the text's
    // top edge lies on the origin's column.
    const QRect cell(0, 0, metrics.horizontalAdvance(qtext), metrics.height());
    if (m_opaqueText) {
        m_painter.fillRect(cell, m_textBk);
    }
    m_painter.setPen(m_textColor);
    m_painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                       qtext);
    m_painter.restore();
    ForgetPen();
}

int QtCanvas::TextWidth(std::string_view text)
{
    // Measured with m_font rather than the painter's font, so it also works when no painting is
    // active.
    return QFontMetrics(m_font).horizontalAdvance(ToQString(text));
}

void QtCanvas::SetClip(const ChartRect& rect)
{
    // Each call replaces the clip; ClearClip switches clipping off without keeping the rectangle.
    m_painter.setClipRect(ToQRect(rect));
}

void QtCanvas::ClearClip()
{
    m_painter.setClipping(false);
}

void QtCanvas::XorLine(ChartPoint from, ChartPoint to, ChartColor color)
{
    // The cross-hair's lines run along the axes: XOR their pixels in place.
    // (Through QPainter each row of a tall line becomes a span of its own, which
    // the raster engine hands to worker threads - far slower than the line itself.)
    if (m_target == nullptr && m_painter.device() != &m_image) {
        return;
    }
    // Alpha bits are masked out. Applying the same XOR twice restores the pixels, so drawing the
    // cross-hair again erases it.
    const QRgb mask = QtColorOf(color).rgb() & 0x00FFFFFFu;
    QImage& image = m_target != nullptr ? *m_target : m_image;
    const int w = image.width();
    const int h = image.height();
    // Example: from.y 10 to to.y 20 flips rows 10 to 19, and from.y 20 to to.y 10 flips rows 11 to
    // 20. Both ranges are cut to the image's rows.
    if (from.x == to.x && from.x >= 0 && from.x < w) {
        // The end point is left out, whichever way the line runs.
        const int first = std::max(from.y <= to.y ? from.y : to.y + 1, 0);
        const int last = std::min(from.y <= to.y ? to.y - 1 : from.y, h - 1);
        for (int y = first; y <= last; ++y) {
            reinterpret_cast<QRgb*>(image.scanLine(y))[from.x] ^= mask;
        }
        return;
    }
    // The same rule for columns: x from 5 to 8 flips columns 5, 6 and 7.
    if (from.y == to.y && from.y >= 0 && from.y < h) {
        const int first = std::max(from.x <= to.x ? from.x : to.x + 1, 0);
        const int last = std::min(from.x <= to.x ? to.x - 1 : from.x, w - 1);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(from.y));
        for (int x = first; x <= last; ++x) {
            row[x] ^= mask;
        }
        return;
    }
    // Slanted lines, and straight ones outside the image, fall through to the painter's XOR raster
    // operation, which clips them. The usual composition mode is restored afterwards.
    m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    ApplyPen(ChartPen{color, 1, ChartPenStyle::Solid});
    m_painter.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
