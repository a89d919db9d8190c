/*
 * Measures a text colour's contrast with its background and, when that is too low, searches for
 * the nearest HSL lightness that passes. Each candidate is converted back to a packed 8-bit Colour
 * before it is measured, so the result meets the ratio after rounding. The helpers work on
 * channels from 0 to 1 and share no state.
 */
#include "platform/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
  double r, g, b; // 0..1
};

struct Hsl {
  double h, s, l; // hue 0..360, saturation and lightness 0..1
};

Rgb rgb_of(Colour c) {
  return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
}

// Clamped first, since a channel slightly outside 0..1 could otherwise spill into its neighbour's
// bits.
Colour colour_of(Rgb rgb) {
  auto byte = [](double v) {
    return static_cast<Colour>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  return byte(rgb.r) | (byte(rgb.g) << 8) | (byte(rgb.b) << 16);
}

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

Hsl hsl_of(Rgb c) {
  const double high = std::max({c.r, c.g, c.b});
  const double low = std::min({c.r, c.g, c.b});
  const double l = (high + low) / 2;
  const double d = high - low;
  // Greys leave here: black and white would divide by zero below.
  if (d == 0)
    return {0, 0, l};
  const double s = d / (1 - std::abs(2 * l - 1));
  double h = 0;
  // Adding 6 keeps the hue from going negative: magenta gives (0 - 1) / 1 + 6 = 5, so 300 degrees.
  if (high == c.r)
    h = std::fmod((c.g - c.b) / d + 6, 6);
  else if (high == c.g)
    h = (c.b - c.r) / d + 2;
  else
    h = (c.r - c.g) / d + 4;
  return {h * 60, s, l};
}

Rgb rgb_of(Hsl c) {
  const double chroma = (1 - std::abs(2 * c.l - 1)) * c.s;
  const double h = c.h / 60;
  const double x = chroma * (1 - std::abs(std::fmod(h, 2) - 1));
  Rgb base{0, 0, 0};
  if (h < 1)
    base = {chroma, x, 0};
  else if (h < 2)
    base = {x, chroma, 0};
  else if (h < 3)
    base = {0, chroma, x};
  else if (h < 4)
    base = {0, x, chroma};
  else if (h < 5)
    base = {x, 0, chroma};
  else
    base = {chroma, 0, x};
  const double m = c.l - chroma / 2;
  return {base.r + m, base.g + m, base.b + m};
}

} // namespace

double relative_luminance(Colour colour) {
  const Rgb c = rgb_of(colour);
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast_ratio(Colour a, Colour b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double colour_hue(Colour colour) { return hsl_of(rgb_of(colour)).h; }

// Luminance grows with lightness at a fixed hue and saturation, so the lightness that just
// reaches the ratio is found by halving the interval between the colour's own and the far end.
Colour readable_colour(Colour colour, Colour background, double ratio) {
  if (contrast_ratio(colour, background) >= ratio)
    return colour;
  const Hsl hsl = hsl_of(rgb_of(colour));
  const bool darken = relative_luminance(background) >= 0.5;
  double near = hsl.l;              // fails the ratio
  double far = darken ? 0.0 : 1.0;  // the best this hue can do
  // At lightness 0 or 1 the chroma is 0, so this is plain black or white.
  Colour best = colour_of(rgb_of(Hsl{hsl.h, hsl.s, far}));
  if (contrast_ratio(best, background) < ratio)
    return best;
  // far passes and near fails throughout, and best is the last colour that passed. 24 halvings go
  // well below one 8-bit step. Grey 0x808080 on white at 4.5 first tries 0x404040, which passes,
  // and ends at 0x767676.
  for (int step = 0; step < 24; ++step) {
    const double middle = (near + far) / 2;
    const Colour tried = colour_of(rgb_of(Hsl{hsl.h, hsl.s, middle}));
    if (contrast_ratio(tried, background) >= ratio) {
      far = middle;
      best = tried;
    } else {
      near = middle;
    }
  }
  return best;
}
