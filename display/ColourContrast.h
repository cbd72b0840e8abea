#pragma once

#include "display/DisplayChannels.h"

// Contrast of text against its background, by the relative luminance of the
// sRGB colours (1:1 for equal colours up to 21:1 for black on white).
double ContrastRatio(Rgb a, Rgb b);

// `text` itself when it reaches `minimum` against `background`; otherwise the
// same hue darkened just far enough (or black when even that falls short).
// Lines keep their own colour: only text needs the contrast.
Rgb ReadableOn(Rgb text, Rgb background, double minimum = 4.5);
