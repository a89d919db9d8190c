// The preferences form's controls and the profile values they show: filling the form from values
// and reading the values back, with the form's conversions (UTF-8 texts, "%d" integers).
#pragma once

// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "config/profile.h"
#include "config/profile_values.h"

#include <QString>

#include "resources/resource_ids.h"

class TemplateDialog;

// Which settings the form is filled with: the server, client and auto-join part alone, or all.
enum class FormPart { ServerClientAutoJoin, All };

// Puts values into the controls of part; with All, the encoding list gets its two items.
void preferences_form_fill(TemplateDialog& dialog, const ProfileValues& values, FormPart part);

// Reads every setting from the controls: texts as UTF-8 cut at a character boundary to their
// field's size, numbers as signed decimals (0 when a box does not begin with one), check boxes as
// 1 or 0, the encoding as 1 unless "Local" (index 0) is selected, the stamps as "local" when
// "Local" is selected and "utc" otherwise.
void preferences_form_read(const TemplateDialog& dialog, ProfileValues* values);

// The text of box id, at most 255 UTF-16 units; empty when there is no such box.
QString preferences_form_box_text(const TemplateDialog& dialog, int id);
void preferences_form_set_box_text(TemplateDialog& dialog, int id, const QString& text);

// The running client settings shown and replaced by a dialog opened from the client.
void preferences_values_from_settings(const ProfileSettings& settings, ProfileValues* values);
void preferences_values_to_settings(const ProfileValues& values, ProfileSettings* settings);

// A box's text read as the form reads numbers: blanks, an optional sign, then digits; 0 when the
// text does not begin with a number; beyond the int range the nearest int.
int preferences_parse_number(const QString& text);
