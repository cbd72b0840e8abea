#pragma once

#include <QFont>
#include <QStringList>

// The fonts each edition draws with. Fonts need the QGuiApplication: call
// these from the GUI thread once it exists.

// The faces the program names are rarely installed here. Each is asked for
// first, then its stand-ins: a Latin face before the CJK ones, because the
// CJK faces draw no "℃" at small sizes and the Latin face has no Chinese, so
// every character finds a face that has it.
QStringList FacesFor(const QString& face);

// The lists' and the frame's face: "Microsoft Sans Serif" in the English
// edition, "宋体" in the Chinese one.
QString EditionFace();

// A font whose character cell is `cellHeight` pixels high; the face's em is
// a little smaller than the cell.
QFont CellFont(const QString& face, int cellHeight);

// The font of a dialog or form: the Chinese edition's are all "宋体" at
// 10 points; the English edition keeps `base`.
QFont TemplateFont(const QFont& base);

// The face of the menus, bars and captions: 8 x 16 pixels in the English
// edition, 7 x 14 in the Chinese one.
QFont FrameFont(bool bold = false);
