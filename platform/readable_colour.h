// Contrast of text colours after WCAG 2 (relative luminance of sRGB), and colours moved until
// they can be read on a given background while keeping their hue. Qt-free.
#pragma once

#include "platform/text_style.h"

// The relative luminance of colour (0x00BBGGRR): 0 for black, 1 for white.
double relative_luminance(Colour colour);

// The contrast ratio of two colours, from 1 (equal) to 21 (black on white); order does not matter.
double contrast_ratio(Colour a, Colour b);

// colour itself when it reaches ratio against background; otherwise the colour of the same hue
// and saturation (HSL) whose lightness is moved, away from the background's, just far enough to
// reach ratio (darker on a light background, lighter on a dark one). When even black or white
// does not reach ratio, the end of that road is returned.
Colour readable_colour(Colour colour, Colour background, double ratio);

// The hue of colour in degrees, 0 to 360 (0 for greys).
double colour_hue(Colour colour);

// The WCAG AA ratio for normal text.
inline constexpr double kReadableRatio = 4.5;
