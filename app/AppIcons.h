#pragma once

#include <QIcon>
#include <QPixmap>

QIcon ProgramIcon();
// The toolbar image of a command: the desktop theme's icon when the theme has
// one, the bundled image otherwise. A null icon for commands without image.
QIcon CommandIcon(int commandId);
// The large images of the "Shortcuts" bar, by view index 0..2.
QIcon ShortcutIcon(int view);
// Lamp image k (0..9) of the status bar and the caption bar, 16 x 16: 1 green,
// 7 dark grey, 8 light grey; the others are shades kept for completeness.
QPixmap LampPixmap(int k);
