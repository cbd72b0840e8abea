#pragma once

// Gives the menus, the status bar and the docked bars the frame's face
// (FrameFont). Set before the frame creates them; each later one takes it
// too. GUI thread, once the QApplication exists.
void ApplyFrameFonts();
