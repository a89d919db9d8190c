#include "ui/nick_colour.h"

#include "client/client_state.h"
#include "client/member_table.h"
#include "platform/readable_colour.h"
#include "platform/shown_text.h"

#include <array>

namespace {

// Twelve hues around the wheel, 0x00BBGGRR. No grey or black among them: those are the user's
// own nick and the client's own wording.
constexpr std::array<Colour, 12> kNickHues{
    0x002B39C0,  // red
    0x000054D3,  // orange
    0x000B95B7,  // ochre
    0x00008C7D,  // olive
    0x0049841E,  // green
    0x00657A11,  // teal
    0x00867C0E,  // cyan
    0x00C9592E,  // blue
    0x00C43C5B,  // indigo
    0x00AD448E,  // purple
    0x008C3AB0,  // magenta
    0x005B18C2,  // crimson
};

struct Palette {
  Colour background = 0;
  std::array<Colour, kNickHues.size()> colours{};
  bool made = false;
};

}  // namespace

std::span<const Colour> nick_palette(Colour background) {
  // Every line with a nick asks: the palette is made again only when the background changes.
  thread_local Palette palette;
  if (!palette.made || palette.background != background) {
    for (std::size_t i = 0; i < kNickHues.size(); ++i)
      palette.colours[i] = readable_colour(kNickHues[i], background, kReadableRatio);
    palette.background = background;
    palette.made = true;
  }
  return palette.colours;
}

Colour nick_colour(QStringView nick, Colour background) {
  const std::span<const Colour> palette = nick_palette(background);
  return palette[folded_hash(nick) % palette.size()];
}

NickRun nick_run(QStringView nick, bool own) {
  const ClientState& state = client_state();
  const int length = static_cast<int>(isolated_size(nick));
  if (own) return NickRun{length, TextStyle{state.default_text_colour, kNoBackground, EFFECT_BOLD}};
  return NickRun{length, plain_style(nick_colour(nick, state.view_background))};
}
