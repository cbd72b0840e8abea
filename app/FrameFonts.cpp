#include "FrameFonts.h"

#include "EditionFonts.h"
#include "Texts.h"

#include <QApplication>

QFont FrameFont(bool bold)
{
    QFont font = CellFont(EditionFace(), CurrentEdition() == Edition::Chinese ? 14 : 16);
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
