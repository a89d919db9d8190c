// The colour of each nick in the message views: the same nick, whatever its case, takes the same
// colour in every tab, from a palette of hues that all read on the view's background. The user's
// own nick takes none of them: it is drawn bold in the default text colour, so the own lines
// stand apart from everybody else's.
#pragma once

#include "ui/chat_lines.h"

#include <QStringView>

#include <span>

// The palette as drawn on background: each entry reaches kReadableRatio against it.
std::span<const Colour> nick_palette(Colour background);

// The entry of the palette on background that nick takes (by its hash without regard to ASCII
// case, as the engine compares nicks).
Colour nick_colour(QStringView nick, Colour background);

// The run of a line that begins with nick (as append_isolated put it there), on the views'
// background (ClientState::view_background); own: the user's own nick.
NickRun nick_run(QStringView nick, bool own);
