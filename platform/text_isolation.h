// Keeping outside text from reordering what stands around it.
//
// Right-to-left letters and the direction controls (LRE, RLE, PDF, LRO, RLO, LRI, RLI, FSI, PDI,
// LRM, RLM, ALM) in a nick or a message can move the characters beside them when the line is
// laid out: a time stamp, the sender's nick, the colon after it. Wrapped in a first-strong
// isolate (FSI ... PDI), the piece is laid out as one unit that its neighbours see as a neutral
// character. Qt-free.
#pragma once

#include <string>
#include <string_view>

// True when text holds a right-to-left letter or a direction control, so that it could affect
// the order of the characters around it.
bool may_reorder(std::u16string_view text);

// text unchanged when it cannot reorder anything; otherwise text in FSI ... PDI, with its own
// isolates balanced first: a PDI that no isolate of the piece opened is dropped (it would close
// the wrapper), and isolates it leaves open are closed before the wrapper's PDI. Embeddings and
// overrides it leaves open end at that PDI.
std::u16string isolate_outside_text(std::u16string_view text);
