#pragma once

#include <QFont>

// The face of the menus, bars and captions: 8 x 16 pixels in the English
// edition, 7 x 14 in the Chinese one.
QFont FrameFont(bool bold = false);

// Gives the menus, the status bar and the docked bars the frame's face. Set
// before the frame creates them; each later one takes it too.
void ApplyFrameFonts();
