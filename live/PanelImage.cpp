#include "live/PanelImage.h"

#include "qtcommon/QtCanvas.h"
#include "qtcommon/QtText.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <algorithm>

namespace {

QFont MakePanelFont(const ChartFont& fontStyle)
{
    const QString face = ToQString(fontStyle.face);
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
    font.setWeight(static_cast<QFont::Weight>(std::clamp(fontStyle.weight, 100, 900)));
    // The cell height includes the face's ascent and descent.
    font.setPixelSize(fontStyle.charHeight);
    const int natural = QFontMetrics(font).height();
    if (natural > 0) {
        font.setPixelSize(std::max(1, fontStyle.charHeight * fontStyle.charHeight / natural));
    }
    // The width is a character's advance; a monospace face is squeezed to it.
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    if (advance > 0 && fontStyle.charWidth > 0) {
        font.setStretch(std::clamp(100 * fontStyle.charWidth / advance, 1, 4000));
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
                            .arg(ToQString(font.face))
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

void RenderPanel(QImage& image, const StatusTexts& texts, const PanelState& state)
{
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), InstrumentPicture(state.type),
                    QRect(kFaceLeft, kFaceTop, image.width(), image.height()));
    }
    // The panel's text keeps to its monospace cells, not the chart's faces.
    QtCanvas canvas(&PanelQFont);
    if (canvas.Begin(image)) {
        DrawPanel(canvas, texts, state);
    }
    canvas.End();
}
