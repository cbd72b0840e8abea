#include "FrameFonts.h"

#include "Texts.h"

#include <QApplication>

QFont FrameFont(bool bold)
{
    const bool chinese = CurrentEdition() == Edition::Chinese;
    QFont font;
    // Where the named face is missing, a Latin face comes before the CJK
    // stand-in: the CJK face has no "℃" here, the Latin one no Chinese.
    font.setFamilies({chinese ? QStringLiteral("宋体") : QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    // The nominal height is the whole cell; the face's em is a little smaller.
    font.setPixelSize((chinese ? 14 : 16) * 6 / 7);
    font.setBold(bold);
    return font;
}

void ApplyFrameFonts()
{
    const QFont font = FrameFont();
    for (const char* widgetClass : {"QMenuBar", "QMenu", "QStatusBar", "QDockWidget", "QToolBar"}) {
        QApplication::setFont(font, widgetClass);
    }
}
