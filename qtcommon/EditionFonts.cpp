#include "qtcommon/EditionFonts.h"

#include "model/Texts.h"

#include <algorithm>

QStringList FacesFor(const QString& face)
{
    return {face, QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Noto Sans CJK SC")};
}

QString EditionFace()
{
    return CurrentEdition() == Edition::Chinese ? QStringLiteral("宋体")
                                                : QStringLiteral("Microsoft Sans Serif");
}

QFont CellFont(const QString& face, int cellHeight)
{
    QFont font;
    font.setFamilies(FacesFor(face));
    font.setStyleHint(QFont::SansSerif);
    // The em is 6/7 of the cell: a 16-pixel cell gives 13 pixels and a 14-pixel cell gives 12. The
    // max keeps a cell of 0 or 1 at a 1-pixel font.
    font.setPixelSize(std::max(1, cellHeight * 6 / 7));
    return font;
}

QFont TemplateFont(const QFont& base)
{
    if (CurrentEdition() != Edition::Chinese) {
        return base;
    }
    QFont font = base;
    font.setFamilies(FacesFor(QStringLiteral("宋体")));
    font.setPointSize(10);
    return font;
}

QFont FrameFont(bool bold)
{
    // The Chinese edition uses a 14-pixel cell and the English one a 16-pixel cell.
    QFont font = CellFont(EditionFace(), CurrentEdition() == Edition::Chinese ? 14 : 16);
    font.setBold(bold);
    return font;
}
