#include "ui/preferences_checks.h"
// A C header, before Qt's (see the header).
#include "irc/secure.h"

#include <QLineEdit>

#include <cstring>
#include <span>

#include "platform/dialog_builder.h"
#include "resources/resources.h"

namespace {

// An empty text is refused with when_empty as it stands; the other refusals are built from label
// and limit.
struct TextSetting {
  int id;
  const char* label;
  std::size_t limit;
  const char* when_empty;  // null: may be empty
};

// A number the form reads into values, with the range it must lie in. The ranges keep each
// setting to what it can sensibly mean, so that a typo of a few digits too many is shown to the
// user instead of being saved, or cut to the largest number the field holds.
struct NumberSetting {
  int id;
  const char* label;
  int32_t lowest;
  int32_t highest;
  const char* unit;  // after the range, with its blank; empty for counts and indexes
  int32_t ProfileValues::*field;
};

// Ids follow the form from the top, so the lowest id among the refused is the first one shown.
constexpr TextSetting kTexts[] = {
    {PREF_HOST_ID, "Host", kKeptTextLimit, "Host is invalid."},
    {PREF_PORT_ID, "Port", kKeptTextLimit, "Port is invalid."},
    {PREF_PASS_ID, "Pass", kKeptTextLimit, nullptr},
    {PREF_USER_ID, "User", kKeptTextLimit, "User is invalid."},
    {PREF_NAME_ID, "Name", kKeptTextLimit, "Name is invalid."},
    {PREF_NICK_ID, "Nick", kKeptTextLimit, "Nick is invalid."},
    {PREF_PERFORM_ID, "Perform", kStoredValueLimit, nullptr},
    {PREF_CHANNELS_ID, "Channels", kStoredValueLimit, nullptr},
    {PREF_PART_ID, "Part", kKeptTextLimit, nullptr},
    {PREF_KICK_ID, "Kick", kKeptTextLimit, nullptr},
    {PREF_QUIT_ID, "Quit", kKeptTextLimit, nullptr},
};

constexpr NumberSetting kNumbers[] = {
    {PREF_JOIN_DELAY_ID, "Auto-join Delay", 0, 600'000, " milliseconds", &ProfileValues::delay},
    {PREF_RECONNECT_RETRIES_ID, "Reconnect Retries", 0, 100, "", &ProfileValues::reconnect_retries},
    {PREF_BUBBLE_DURATION_ID, "Bubble Duration", 0, 3'600, " seconds", &ProfileValues::bubble},
    // -1 is "no LED"; no device folder holds hundreds of LEDs.
    {PREF_LED_NUMBER_ID, "Led Number", -1, 255, "", &ProfileValues::led_number},
    {PREF_LED_INTERVAL_ID, "Led Interval", 0, 60'000, " milliseconds", &ProfileValues::led_interval},
};

// The port is a text setting that must hold a TCP port number: digits alone, none of the service
// names or signs the resolver would also take.
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

QString resource_text(int id) { return QString::fromUtf8(resource_string(id)); }

// A high surrogate directly followed by a low one is skipped as a pair: D83D DE00 passes, D83D
// 0041 is refused. Half a pair has no UTF-8 form, so it could not be read back.
bool has_unpaired_surrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar unit = text.at(i);
    if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
      ++i;
    else if (unit.isSurrogate())
      return true;
  }
  return false;
}

bool has(const QString& text, bool (*is)(QChar)) {
  for (const QChar unit : text)
    if (is(unit)) return true;
  return false;
}

// The reason's string id; 0 when text's characters can all be kept.
int character_refusal(const QString& text) {
  // Line breaks are control characters too, so this test must come first to give them their own
  // message.
  if (has(text, [](QChar c) { return c == u'\r' || c == u'\n'; })) return IDS_VALUE_LINE_BREAK;
  if (has(text, [](QChar c) { return c.category() == QChar::Other_Control; }))
    return IDS_VALUE_CONTROL_CHARACTER;
  if (text.contains(u';')) return IDS_VALUE_SEMICOLON;
  if (has_unpaired_surrogate(text)) return IDS_VALUE_UNPAIRED_SURROGATE;
  if (text.startsWith(u' ') || text.endsWith(u' ')) return IDS_VALUE_EDGE_BLANK;
  return 0;
}

QString box_text(const TemplateDialog& dialog, int id) {
  const auto* box = dialog.controlAs<QLineEdit>(id);
  return box ? box->text() : QString();
}

// An empty text that is allowed to be empty passes the general check as well: it has no characters
// to refuse and takes 0 bytes.
std::optional<FormRefusal> text_refusal(const TemplateDialog& dialog, const TextSetting& setting) {
  const QString text = box_text(dialog, setting.id);
  QString message;
  if (text.isEmpty() && setting.when_empty)
    message = QString::fromUtf8(setting.when_empty);
  else
    message = preferences_text_refusal(QString::fromUtf8(setting.label), text, setting.limit);
  if (message.isEmpty()) return std::nullopt;
  return FormRefusal{setting.id, message};
}

QString range_message(const char* label, int lowest, int highest, const char* unit) {
  return QStringLiteral("%1 is invalid: it must be a number from %2 to %3%4.")
      .arg(QString::fromUtf8(label))
      .arg(lowest)
      .arg(highest)
      .arg(QString::fromUtf8(unit));
}

std::optional<FormRefusal> number_refusal(const ProfileValues& values, const NumberSetting& setting) {
  const int32_t value = values.*setting.field;
  if (value >= setting.lowest && value <= setting.highest) return std::nullopt;
  return FormRefusal{setting.id,
                     range_message(setting.label, setting.lowest, setting.highest, setting.unit)};
}

bool is_port_number(const QString& text) {
  // Six digits already exceed the range, and so cannot overflow the sum below.
  if (text.isEmpty() || text.size() > 6) return false;
  int number = 0;
  for (const QChar digit : text) {
    if (digit < u'0' || digit > u'9') return false;
    number = number * 10 + (digit.unicode() - u'0');
  }
  return number >= kLowestPort && number <= kHighestPort;
}

// An empty port is the text check's to report, with its own message.
std::optional<FormRefusal> port_refusal(const TemplateDialog& dialog) {
  const QString port = box_text(dialog, PREF_PORT_ID);
  if (port.isEmpty() || is_port_number(port)) return std::nullopt;
  return FormRefusal{PREF_PORT_ID, range_message("Port", kLowestPort, kHighestPort, "")};
}

// SASL PLAIN over plain TCP hands the password to anyone on the way: refused unless the server is
// on this machine, as a local bouncer is. The engine refuses the same login when a hand-edited
// file asks for it; the rule and its words are the engine's.
std::optional<FormRefusal> clear_login_refusal(const ProfileValues& values) {
  const int32_t mechanism = std::strcmp(values.sasl, "plain") == 0 ? IRC_SASL_PLAIN : IRC_SASL_NONE;
  const char* refusal = irc_clear_login_refusal(values.host, values.tls, mechanism);
  if (refusal == nullptr) return std::nullopt;
  return FormRefusal{PREF_TLS_ID, QString::fromUtf8(refusal)};
}

// Replaces only on a strictly lower id: with 1012 held, a refusal of 1009 takes over and one of
// 1013 is dropped.
void keep_first(std::optional<FormRefusal>& first, std::optional<FormRefusal> candidate) {
  if (candidate && (!first || candidate->box_id < first->box_id)) first = std::move(candidate);
}

}  // namespace

QString preferences_text_refusal(const QString& label, const QString& text, std::size_t limit) {
  if (const int reason = character_refusal(text); reason != 0)
    return resource_text(reason).arg(label);
  // Counted in bytes, as the limit is: 200 letters "é" take 400 bytes and exceed a limit of 255.
  const qsizetype bytes = text.toUtf8().size();
  if (static_cast<std::size_t>(bytes) > limit)
    return resource_text(IDS_VALUE_TOO_LONG).arg(label).arg(bytes).arg(limit);
  return {};
}

std::optional<FormRefusal> preferences_first_refusal(const TemplateDialog& dialog,
                                                     const ProfileValues& values) {
  std::optional<FormRefusal> first;
  for (const TextSetting& setting : kTexts) keep_first(first, text_refusal(dialog, setting));
  keep_first(first, port_refusal(dialog));
  for (const NumberSetting& setting : kNumbers) keep_first(first, number_refusal(values, setting));
  keep_first(first, clear_login_refusal(values));
  return first;
}
