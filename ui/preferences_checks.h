// The checks the preferences dialog makes on OK: every value must be one that the profile file
// holds and reads back byte for byte, the settings that must not be empty are not, every number
// (the port included) lies in its setting's range, which the refusal names, and a SASL PLAIN
// password does not go to another machine without TLS.
#pragma once

// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "config/profile_values.h"

#include <QString>

#include <cstddef>
#include <optional>

class TemplateDialog;

// The most UTF-8 bytes a text setting takes: a value of the INI store for the perform and channel
// lists, the texts the client keeps (session texts, part, kick, quit) for the others.
inline constexpr std::size_t kStoredValueLimit = sizeof(iniparser_entry_t::value) - 1;
inline constexpr std::size_t kKeptTextLimit = 255;

// A setting that cannot be saved: the box to correct and the message that says why.
struct FormRefusal {
  int box_id;
  QString message;
};

// Why text cannot be saved as the setting labelled label, a value of at most limit UTF-8 bytes;
// empty when it can. The file's reader would cut the value at a ';', end it at a line break and
// drop blanks at either end; other control characters are not text a user means to keep.
QString preferences_text_refusal(const QString& label, const QString& text, std::size_t limit);

// The first setting of the form, from the top, that cannot be saved; nothing when all can.
// Texts are judged as the boxes hold them, before any cut; numbers as values holds them (read
// by preferences_form_read).
std::optional<FormRefusal> preferences_first_refusal(const TemplateDialog& dialog,
                                                     const ProfileValues& values);
