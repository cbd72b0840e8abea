#pragma once

#include "canvas/ChartTypes.h"
#include "live/PanelGeometry.h"

#include <QFont>
#include <QImage>

// The reading display drawn with Qt. GUI thread only: fonts and pictures are
// made at first use and kept.

// The panel's fonts as Qt fonts: the face when installed, else the system's
// monospace face, sized so that a character cell is height x width pixels.
QFont PanelQFont(const ChartFont& font);

// The reading display's pictures, from the program's resources.
const QImage& PanelTile();
const QImage& InstrumentPicture(int type);

// Lays the face region of the type's picture over the image and draws the
// readings on it. The image is kPanelWidth x PanelHeightFor(type).
void RenderPanel(QImage& image, const StatusTexts& texts, const PanelState& state);
