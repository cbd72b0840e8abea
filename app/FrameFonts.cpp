/*
 * Gives each menu bar, menu, status bar, dock widget and toolbar the frame's font,
 * application-wide.
 */
#include "app/FrameFonts.h"

#include "qtcommon/EditionFonts.h"

#include <QApplication>

void ApplyFrameFonts()
{
    const QFont font = FrameFont();
    for (const char* widgetClass : {"QMenuBar", "QMenu", "QStatusBar", "QDockWidget", "QToolBar"}) {
        QApplication::setFont(font, widgetClass);
    }
}
