// Draws the reading display's background tile and the two instrument
// pictures (a grey bezel around a green face whose region starts at
// (24, 31)). The PNGs it writes are kept in the repository.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage Tile()
{
    QImage image(30, 38, QImage::Format_RGB32);
    image.fill(QColor(214, 220, 228));
    QPainter p(&image);
    p.setPen(QColor(200, 207, 217));
    for (int y = 0; y < 38; y += 4) {
        p.drawLine(0, y, 29, y);
    }
    p.setPen(QColor(226, 231, 237));
    for (int y = 2; y < 38; y += 4) {
        p.drawLine(0, y, 29, y);
    }
    p.fillRect(14, 18, 2, 2, QColor(190, 198, 210));
    return image;
}

// The face covers (24, 31) to (24 + 248, 31 + faceHeight) and a margin round it.
QImage Meter(int width, int height, int faceHeight)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath body;
    body.addRoundedRect(QRectF(1, 1, width - 2, height - 2), 18, 18);
    QLinearGradient metal(0, 0, 0, height);
    metal.setColorAt(0.0, QColor(196, 198, 202));
    metal.setColorAt(0.5, QColor(150, 153, 158));
    metal.setColorAt(1.0, QColor(110, 113, 118));
    p.fillPath(body, metal);
    p.setPen(QPen(QColor(70, 72, 76), 2));
    p.drawPath(body);

    const QRectF well(14, 21, 248 + 20, faceHeight + 20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 66, 70));
    p.drawRoundedRect(well, 8, 8);

    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect face(24, 31, 248, faceHeight);
    p.fillRect(face, QColor(150, 190, 40));
    // A faint glare keeps the face from looking flat without disturbing the ink.
    QLinearGradient glare(face.topLeft(), face.bottomLeft());
    glare.setColorAt(0.0, QColor(176, 212, 70));
    glare.setColorAt(1.0, QColor(140, 182, 34));
    p.fillRect(face, glare);
    p.setPen(QColor(40, 42, 46));
    p.setBrush(Qt::NoBrush);
    p.drawRect(face.adjusted(-1, -1, 0, 0));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = Tile().save(folder + "/tile.png") &&
                    Meter(300, 197, 139).save(folder + "/meter_wide.png") &&
                    Meter(300, 300, 238).save(folder + "/meter_square.png");
    return ok ? 0 : 1;
}
