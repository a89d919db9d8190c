/*
 * Carries settings three ways: from a ProfileValues into the dialog's controls, from the controls
 * back into a ProfileValues, and between a ProfileValues and the running client's ProfileSettings.
 * Tables pair a control id with a member, so filling and reading loop over the same rows and a
 * plain setting needs just one more row. The encoding, SASL and stamps lists have their own fill
 * and read functions, because there an index stands for a flag or a word. Filling can stop after
 * the server part, while reading takes in the whole form; members without a control keep what the
 * caller loaded before.
 */
#include "ui/preferences_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <climits>
#include <cstring>
#include <string>

#include "config/iniparser_internal.h"
#include "base/codepage.h"
#include "platform/dialog_builder.h"
#include "resources/resources.h"
#include "ui/text_units.h"

namespace {

// Boxes show at most this many characters of a text from the file.
constexpr std::size_t kShownTextSize = 1024;
// Names in the hidden boxes and numbers are read with at most 255 characters.
constexpr int kReadUnits = 255;

// These are list indexes and must follow the order of the addItem calls in fill_encoding.
constexpr int kEncodingLocal = 0;
constexpr int kEncodingUtf8 = 1;

// The list's items, in the order shown: the profile's words for the mechanisms.
constexpr const char* kSaslWords[] = {"none", "plain", "external"};

// The stamps list: what it shows and the profile's word for each, UTC last as the word any
// unknown one means.
struct StampsItem {
  int shown;  // string id
  const char* word;
};
// The order is relied on twice: fill_stamps selects index 0 for local and 1 for anything else, and
// read_stamps falls back to the last item.
constexpr StampsItem kStampsItems[] = {{IDS_STAMPS_LOCAL, "local"}, {IDS_STAMPS_UTC, "utc"}};

// Controls of the settings, by the ids of the form.
struct TextBox {
  int id;
  // A function instead of a member pointer: the text members are arrays whose lengths may differ,
  // and member pointers to them would then have different types that could not share one table.
  char* (*field)(ProfileValues&);
  // The whole array in bytes, terminator included; it has to be kept here because field returns a
  // bare char*, which no longer knows its length.
  std::size_t size;
};
struct NumberBox {
  int id;
  // The members are all int32_t, so a member pointer is enough; the tables of check boxes use this
  // type too.
  int32_t ProfileValues::*field;
};

// The member must be a char array: for a pointer, sizeof would give the pointer's size and texts
// would be cut to that. The lambda captures nothing, which lets it become the plain function
// pointer that TextBox holds.
#define TEXT_BOX(box_id, member) \
  TextBox{box_id, [](ProfileValues& v) { return v.member; }, sizeof(ProfileValues::member)}

// The port is among the texts, so it does not pass through preferences_parse_number here and is
// kept as typed.
constexpr TextBox kServerClientTexts[] = {
    TEXT_BOX(PREF_HOST_ID, host),
    TEXT_BOX(PREF_PORT_ID, port),
    TEXT_BOX(PREF_PASS_ID, pass),
    TEXT_BOX(PREF_USER_ID, user),
    TEXT_BOX(PREF_NAME_ID, name),
    TEXT_BOX(PREF_NICK_ID, nick),
    TEXT_BOX(PREF_PERFORM_ID, perform),
    TEXT_BOX(PREF_CHANNELS_ID, channels),
    TEXT_BOX(PREF_TLS_FINGERPRINT_ID, tls_fingerprint),
    TEXT_BOX(PREF_TLS_CERT_ID, tls_cert),
    TEXT_BOX(PREF_SASL_USER_ID, sasl_user),
    TEXT_BOX(PREF_SASL_PASS_ID, sasl_pass),
};
constexpr TextBox kMessageTexts[] = {TEXT_BOX(PREF_PART_ID, part), TEXT_BOX(PREF_KICK_ID, kick),
                                     TEXT_BOX(PREF_QUIT_ID, quit)};
#undef TEXT_BOX

// Kept apart from kOtherNumbers because it belongs to the part that is filled for either FormPart.
constexpr NumberBox kDelayBox{PREF_JOIN_DELAY_ID, &ProfileValues::delay};
constexpr NumberBox kOtherNumbers[] = {
    {PREF_RECONNECT_RETRIES_ID, &ProfileValues::reconnect_retries},
    {PREF_BUBBLE_DURATION_ID, &ProfileValues::bubble},
    {PREF_LED_NUMBER_ID, &ProfileValues::led_number},
    {PREF_LED_INTERVAL_ID, &ProfileValues::led_interval},
};
constexpr NumberBox kServerCheckBoxes[] = {
    {PREF_TLS_ID, &ProfileValues::tls},
    {PREF_TLS_VERIFY_ID, &ProfileValues::tls_verify},
};
constexpr NumberBox kCheckBoxes[] = {
    {PREF_CONNECT_ON_STARTUP_ID, &ProfileValues::connect_on_startup},
    {PREF_SOUNDS_ID, &ProfileValues::sounds},
    {PREF_LOGGING_ID, &ProfileValues::logging},
};

// The string is built from the returned size; zero or a negative result gives an empty box.
QString wide_from_utf8(const char* text) {
  char16_t wide[kShownTextSize];
  const int size = codepage_to_wide(CODE_PAGE_UTF8, text, wide, kShownTextSize);
  return size > 0 ? QString::fromUtf16(wide, size) : QString();
}

// A failed conversion empties the field, which would otherwise keep the value loaded from the file
// as if the user had left it there. size must be at least 1.
void utf8_from_wide(const QString& text, char* out, std::size_t size) {
  const std::u16string wide = text.toStdU16String();
  if (codepage_from_wide(CODE_PAGE_UTF8, wide, out, size) < 0) out[0] = '\0';
}

// A missing control reads like an empty box, so its text becomes empty and its number 0.
QString box_text(const TemplateDialog& dialog, int id) {
  const auto* box = dialog.controlAs<QLineEdit>(id);
  return box ? box->text() : QString();
}

void set_box_text(TemplateDialog& dialog, int id, const QString& text) {
  if (auto* box = dialog.controlAs<QLineEdit>(id)) box->setText(text);
}

void fill_texts(TemplateDialog& dialog, ProfileValues& values, std::span<const TextBox> boxes) {
  for (const TextBox& box : boxes) set_box_text(dialog, box.id, wide_from_utf8(box.field(values)));
}

void read_texts(const TemplateDialog& dialog, ProfileValues& values,
                std::span<const TextBox> boxes) {
  for (const TextBox& box : boxes) utf8_from_wide(box_text(dialog, box.id), box.field(values), box.size);
}

void fill_number(TemplateDialog& dialog, const ProfileValues& values, const NumberBox& box) {
  set_box_text(dialog, box.id, QString::number(values.*box.field));
}

void read_number(const TemplateDialog& dialog, ProfileValues& values, const NumberBox& box) {
  values.*box.field = preferences_parse_number(box_text(dialog, box.id));
}

// The list is cleared first so that a second fill does not double its items. Any encoding but 0
// shows as UTF-8 and is read back as 1.
void fill_encoding(TemplateDialog& dialog, int32_t encoding) {
  auto* list = dialog.controlAs<QComboBox>(PREF_ENCODING_ID);
  if (!list) return;
  list->clear();
  list->addItem(QStringLiteral("Local"));
  list->addItem(QStringLiteral("UTF-8"));
  list->setCurrentIndex(encoding != 0 ? kEncodingUtf8 : kEncodingLocal);
}

int32_t read_encoding(const TemplateDialog& dialog) {
  const auto* list = dialog.controlAs<QComboBox>(PREF_ENCODING_ID);
  // No selection counts as UTF-8, the encoding of new profiles.
  return list && list->currentIndex() == kEncodingLocal ? 0 : 1;
}

void fill_checks(TemplateDialog& dialog, const ProfileValues& values, std::span<const NumberBox> boxes) {
  for (const NumberBox& box : boxes)
    if (auto* check = dialog.controlAs<QCheckBox>(box.id)) check->setChecked(values.*box.field != 0);
}

void read_checks(const TemplateDialog& dialog, ProfileValues& values, std::span<const NumberBox> boxes) {
  for (const NumberBox& box : boxes) {
    const auto* check = dialog.controlAs<QCheckBox>(box.id);
    values.*box.field = check && check->isChecked() ? 1 : 0;
  }
}

// The word must match exactly, case included. Any other leaves index 0 selected, which read_sasl
// turns into "none".
void fill_sasl(TemplateDialog& dialog, const char* word) {
  auto* list = dialog.controlAs<QComboBox>(PREF_SASL_ID);
  if (!list) return;
  list->clear();
  int selected = 0;
  for (int i = 0; i < static_cast<int>(std::size(kSaslWords)); ++i) {
    list->addItem(QString::fromLatin1(kSaslWords[i]));
    if (std::strcmp(word, kSaslWords[i]) == 0) selected = i;
  }
  list->setCurrentIndex(selected);
}

void read_sasl(const TemplateDialog& dialog, ProfileValues& values) {
  const auto* list = dialog.controlAs<QComboBox>(PREF_SASL_ID);
  const int index = list ? list->currentIndex() : 0;
  // currentIndex is -1 when nothing is selected, so the index is tested before it reaches the
  // array.
  const bool known = index >= 0 && index < static_cast<int>(std::size(kSaslWords));
  iniparser_copy_bounded(values.sasl, sizeof values.sasl, kSaslWords[known ? index : 0]);
}

void fill_stamps(TemplateDialog& dialog, const ProfileValues& values) {
  auto* list = dialog.controlAs<QComboBox>(PREF_STAMPS_ID);
  if (!list) return;
  list->clear();
  for (const StampsItem& item : kStampsItems) list->addItem(QString::fromUtf8(resource_string(item.shown)));
  list->setCurrentIndex(profile_values_local_stamps(&values) ? 0 : 1);
}

void read_stamps(const TemplateDialog& dialog, ProfileValues& values) {
  const auto* list = dialog.controlAs<QComboBox>(PREF_STAMPS_ID);
  const int index = list ? list->currentIndex() : -1;
  const bool known = index >= 0 && index < static_cast<int>(std::size(kStampsItems));
  // With no list or no selection the index is -1 and the last item is taken: 2 - 1 = 1, "utc".
  iniparser_copy_bounded(values.stamps, sizeof values.stamps,
                         kStampsItems[known ? index : std::size(kStampsItems) - 1].word);
}

}  // namespace

void preferences_form_fill(TemplateDialog& dialog, const ProfileValues& values, FormPart part) {
  // The copy is needed because TextBox::field takes a ProfileValues that is not const, though
  // filling changes nothing in it.
  ProfileValues shown = values;
  fill_texts(dialog, shown, kServerClientTexts);
  fill_number(dialog, shown, kDelayBox);
  fill_checks(dialog, shown, kServerCheckBoxes);
  fill_sasl(dialog, shown.sasl);
  // The remaining controls are left as they stand, and the encoding and stamps lists get no items.
  if (part != FormPart::All) return;
  fill_checks(dialog, shown, kCheckBoxes);
  for (const NumberBox& box : kOtherNumbers) fill_number(dialog, shown, box);
  fill_texts(dialog, shown, kMessageTexts);
  fill_encoding(dialog, shown.encoding);
  fill_stamps(dialog, shown);
}

void preferences_form_read(const TemplateDialog& dialog, ProfileValues* values) {
  read_texts(dialog, *values, kServerClientTexts);
  read_texts(dialog, *values, kMessageTexts);
  read_number(dialog, *values, kDelayBox);
  for (const NumberBox& box : kOtherNumbers) read_number(dialog, *values, box);
  read_checks(dialog, *values, kServerCheckBoxes);
  read_checks(dialog, *values, kCheckBoxes);
  read_sasl(dialog, *values);
  read_stamps(dialog, *values);
  values->encoding = read_encoding(dialog);
}

QString preferences_form_box_text(const TemplateDialog& dialog, int id) {
  return text_cut_to_units(box_text(dialog, id), kReadUnits);
}

void preferences_form_set_box_text(TemplateDialog& dialog, int id, const QString& text) {
  set_box_text(dialog, id, text);
}

// Call it after the file has been read: host, port, delay, TLS and SASL members are not touched
// here and keep the file's values.
void preferences_values_from_settings(const ProfileSettings& settings, ProfileValues* values) {
  values->connect_on_startup = settings.connect_on_startup;
  values->reconnect_retries = settings.reconnect_retries;
  iniparser_copy_bounded(values->part, sizeof values->part, settings.part);
  iniparser_copy_bounded(values->kick, sizeof values->kick, settings.kick);
  iniparser_copy_bounded(values->quit, sizeof values->quit, settings.quit);
  // Any code page other than UTF-8 shows as Local, and preferences_values_to_settings then turns
  // it into CODE_PAGE_LOCAL.
  values->encoding = settings.code_page == CODE_PAGE_UTF8 ? 1 : 0;
  values->bubble = settings.bubble;
  values->sounds = settings.sounds;
  values->led_number = settings.led_number;
  values->led_interval = settings.led_interval;
  iniparser_copy_bounded(values->stamps, sizeof values->stamps, settings.local_stamps != 0 ? "local" : "utc");
  iniparser_copy_bounded(values->highlight, sizeof values->highlight, settings.highlight);
  values->bubble_text = settings.bubble_text;
  iniparser_copy_bounded(values->ignore, sizeof values->ignore, settings.ignore);
  values->logging = settings.logging;
}

// The counterpart of preferences_values_from_settings, over the same members; a setting added to
// one belongs in the other, or confirming the dialog would lose or ignore it.
void preferences_values_to_settings(const ProfileValues& values, ProfileSettings* settings) {
  settings->connect_on_startup = values.connect_on_startup;
  settings->reconnect_retries = values.reconnect_retries;
  iniparser_copy_bounded(settings->part, sizeof settings->part, values.part);
  iniparser_copy_bounded(settings->kick, sizeof settings->kick, values.kick);
  iniparser_copy_bounded(settings->quit, sizeof settings->quit, values.quit);
  settings->code_page = values.encoding != 0 ? CODE_PAGE_UTF8 : CODE_PAGE_LOCAL;
  settings->bubble = values.bubble;
  settings->sounds = values.sounds;
  settings->led_number = values.led_number;
  settings->led_interval = values.led_interval;
  settings->local_stamps = profile_values_local_stamps(&values) ? 1 : 0;
  iniparser_copy_bounded(settings->highlight, sizeof settings->highlight, values.highlight);
  settings->bubble_text = values.bubble_text;
  iniparser_copy_bounded(settings->ignore, sizeof settings->ignore, values.ignore);
  settings->logging = values.logging;
}

// For example " -12ab" gives -12, while "abc", "+-5" and an empty text give 0, since one sign at
// most is taken and the digits must follow at once.
int preferences_parse_number(const QString& text) {
  const QString read = text.left(kReadUnits);
  qsizetype i = 0;
  while (i < read.size() && read.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < read.size() && (read.at(i) == u'+' || read.at(i) == u'-')) negative = read.at(i++) == u'-';
  long long number = 0;
  for (; i < read.size() && read.at(i) >= u'0' && read.at(i) <= u'9'; ++i) {
    number = number * 10 + (read.at(i).unicode() - u'0');
    // One more than INT_MAX is let through because "-2147483648" is a valid int. Stopping beyond
    // that keeps the long long from overflowing on long input: the number is at most 2147483648
    // before a further digit, so it never exceeds 21474836489.
    if (number > static_cast<long long>(INT_MAX) + 1) break;  // already out of range
  }
  // The sign goes on before the limits are applied, so 2147483648 becomes INT_MAX without a minus
  // and exactly INT_MIN with one.
  if (negative) number = -number;
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}
