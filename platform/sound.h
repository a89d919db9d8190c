// Alert sounds: a sound file played through libcanberra without making the caller wait.
//
// The player opens the audio connection and starts the sound on a thread of its own, so neither a
// slow audio server nor a missing device holds up the caller. Every failure (no such file, an
// unreadable file, no audio device) is silent.
#pragma once

#include <string>

// Starts playing the sound file at path (UTF-8) and returns at once. When the file does not exist
// nothing is started at all. A request made while an earlier one has not yet been handed to the
// audio system replaces it. On a machine with neither a sound card nor a sound server nothing is
// played either.
void sound_play_async(const std::string& path);
