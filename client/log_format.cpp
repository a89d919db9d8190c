/*
 * Converts between log events and their one-line text form, and works out which monthly file a
 * line belongs in. Writing formats the stamp, then joins it with the kind word, the nick and the
 * escaped text; reading checks the stamp at fixed positions, splits the rest at its first blanks
 * and unescapes the text. A path is built from the profile name, the conversation folded and
 * escaped into a folder name, and the year and month. The functions share constant tables and
 * sizes but no changing state, so they need no order of calls.
 */
#include "client/log_format.h"

#include <QCryptographicHash>

#include <array>
#include <ctime>

namespace {

// Must stay in the order of LogKind: the words are found by the kind's value, and a word's index
// is cast back to a kind.
constexpr std::array<std::string_view, 10> kKindWords = {
    "msg", "action", "notice", "join", "part", "quit", "kick", "nick", "topic", "mode"};

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

// Byte 0x1b comes out as \x1b: the high four bits give "1", the low four "b". The unsigned type
// keeps both indexes within 0 to 15.
void append_escape(std::string& out, unsigned char c) {
  out += '\\';
  if (c == '\\') out += '\\';
  else if (c == '\r') out += 'r';
  else if (c == '\n') out += 'n';
  else {
    out += 'x';
    out += kHexLower[c >> 4];
    out += kHexLower[c & 15];
  }
}

// '%' is not kept, so a literal one becomes %25 and cannot be mistaken for the start of an escape.
// '/' becomes %2F, which keeps the name a single folder.
bool kept_in_folder_name(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("#&+!-_.[]{}^|").find(static_cast<char>(c)) != std::string_view::npos;
}

// A raw '~' never survives the escaping, so it can mark a name cut to its hash.
constexpr char kHashMark = '~';
constexpr std::size_t kHashDigits = 32;

std::string folded_utf8(QStringView conversation, CaseMapping mapping) {
  QString folded(conversation.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < conversation.size(); ++i)
    folded[i] = QChar(fold_case(conversation[i].unicode(), mapping));
  return folded.toStdString();
}

void append_percent(std::string& out, unsigned char c) {
  out += '%';
  out += kHexUpper[c >> 4];
  out += kHexUpper[c & 15];
}

// Only a leading dot is escaped: ".." becomes "%2E.", which is neither the parent folder nor
// hidden, while "a.b" stays as it is.
std::string escaped_folder_name(const std::string& folded) {
  std::string out;
  out.reserve(folded.size());
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const auto c = static_cast<unsigned char>(folded[i]);
    if (kept_in_folder_name(c) && !(i == 0 && c == '.')) out += static_cast<char>(c);
    else append_percent(out, c);
  }
  // A private conversation with somebody called "status" must not share the status log.
  if (out == kLogStatusFolder) out.replace(0, 1, "%73");
  return out;
}

// The name cut to leave room for the hash, never inside a %HH, then the hash of the whole name.
std::string cut_to_hash(std::string escaped, const std::string& folded) {
  // Room for 200 - 1 - 32 = 167 bytes of the name. With a '%' at index 165, a cut at 167 would
  // leave it one digit, so the loop moves the cut back to 165. The caller passes only names over
  // the limit, so these indexes exist.
  std::size_t keep = kLogNameLimit - 1 - kHashDigits;
  for (std::size_t back = 1; back <= 2 && back <= keep; ++back)
    if (escaped[keep - back] == '%') keep -= back;
  escaped.resize(keep);
  // Hashing the whole folded name keeps apart long names that agree in the part kept, while
  // spellings that fold alike still share a folder.
  const QByteArray hash = QCryptographicHash::hash(QByteArrayView(folded.data(), qsizetype(folded.size())),
                                                   QCryptographicHash::Sha256)
                              .toHex();
  escaped += kHashMark;
  escaped.append(hash.constData(), kHashDigits);
  return escaped;
}

// Fills from the right, padding with zeros: 7 at width 3 gives "007". Digits beyond the width are
// dropped, the value must not be negative, and the width must fit the 20-character buffer.
void append_digits(std::string& out, long long value, int width) {
  char digits[20];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<std::size_t>(width));
}

// The number written in text[at, at + width) in decimal digits only; -1 for anything else.
long long digits_at(std::string_view text, std::size_t at, std::size_t width) {
  // The range is not checked here; log_parse_stamp makes sure of the length first. No sign is
  // accepted, so -1 cannot be a number that was read.
  long long value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::chrono::sys_days wall_day(const LogStamp& stamp) {
  // The offset is added before the day is taken: 23:30 UTC on 31 January at +01:00 is already 1
  // February, so the line goes in February's file. Floor also rounds times before 1970 down to
  // their own day.
  return std::chrono::floor<std::chrono::days>(stamp.time + stamp.offset);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool plain_nick(std::string_view nick) {
  if (nick.empty()) return false;
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count as
  // controls.
  for (char c : nick)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
  return true;
}

// "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM"
constexpr std::size_t kStampSize = 29;

}  // namespace

std::string_view log_kind_word(LogKind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }

std::optional<LogKind> log_kind_of_word(std::string_view word) {
  for (std::size_t i = 0; i < kKindWords.size(); ++i)
    if (kKindWords[i] == word) return static_cast<LogKind>(i);
  return std::nullopt;
}

std::string log_conversation_folder(QStringView conversation, CaseMapping mapping) {
  // Tested before escaping, which would turn the leading dot into %2E. The empty name gets a bare
  // '~', which differs from a cut name because that has 32 digits after the mark.
  if (conversation == u".status") return std::string(kLogStatusFolder);
  if (conversation.isEmpty()) return std::string(1, kHashMark);
  const std::string folded = folded_utf8(conversation, mapping);
  std::string escaped = escaped_folder_name(folded);
  // The limit applies to the escaped length, where a letter of two UTF-8 bytes outside the kept
  // set takes six, so a fairly short name can be cut too.
  return escaped.size() > kLogNameLimit ? cut_to_hash(std::move(escaped), folded) : escaped;
}

QString log_profile_folder(QStringView profile_file) {
  // The suffix is compared with case: "home.ini" gives "home", but "home.INI" is kept whole.
  const QStringView name =
      profile_file.endsWith(u".ini") ? profile_file.chopped(4) : profile_file;
  return name.toString();
}

std::string log_month_file(int year, unsigned month) {
  std::string name;
  append_digits(name, year, 4);
  name += '-';
  append_digits(name, month, 2);
  name += ".log";
  return name;
}

QString log_file_path(QStringView logs_folder, QStringView profile_file, QStringView conversation,
                      CaseMapping mapping, int year, unsigned month) {
  QString path = logs_folder.toString();
  path += log_profile_folder(profile_file);
  path += u'/';
  path += QString::fromStdString(log_conversation_folder(conversation, mapping));
  path += u'/';
  path += QString::fromStdString(log_month_file(year, month));
  return path;
}

int LogStamp::year() const { return static_cast<int>(std::chrono::year_month_day(wall_day(*this)).year()); }

unsigned LogStamp::month() const {
  return static_cast<unsigned>(std::chrono::year_month_day(wall_day(*this)).month());
}

LogStamp log_stamp_of(std::chrono::system_clock::time_point time, bool local) {
  if (!local) return {time, std::chrono::seconds(0)};
  // The offset is looked up for this moment rather than for now, so a summer time stamp keeps its
  // summer offset in winter. If the conversion fails, the stamp falls back to UTC.
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {time, std::chrono::seconds(0)};
  // The file writes the offset to the minute; a zone's odd seconds (old local mean times) go.
  return {time, std::chrono::minutes(tm.tm_gmtoff / 60)};
}

std::string log_format_stamp(const LogStamp& stamp) {
  using namespace std::chrono;
  // Date and clock both come from this one floored value, so they agree at midnight, and 59.9996
  // seconds is written 59.999 instead of rounding up to 60.
  const auto wall = floor<milliseconds>(stamp.time + stamp.offset);
  const auto day = floor<days>(wall);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> clock(wall - day);
  std::string out;
  out.reserve(kStampSize);
  append_digits(out, static_cast<int>(date.year()), 4);
  out += '-';
  append_digits(out, static_cast<unsigned>(date.month()), 2);
  out += '-';
  append_digits(out, static_cast<unsigned>(date.day()), 2);
  out += 'T';
  append_digits(out, clock.hours().count(), 2);
  out += ':';
  append_digits(out, clock.minutes().count(), 2);
  out += ':';
  append_digits(out, clock.seconds().count(), 2);
  out += '.';
  append_digits(out, clock.subseconds().count(), 3);
  // The sign is written apart from the digits: -210 minutes gives "-03:30", and -30 gives
  // "-00:30", whose sign the hour alone could not carry. append_digits also needs the magnitude,
  // as it takes no negative value.
  const long long offset_minutes = duration_cast<minutes>(stamp.offset).count();
  out += offset_minutes < 0 ? '-' : '+';
  const long long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  append_digits(out, magnitude / 60, 2);
  out += ':';
  append_digits(out, magnitude % 60, 2);
  return out;
}

std::optional<LogStamp> log_parse_stamp(std::string_view text) {
  using namespace std::chrono;
  // This check makes every fixed index below valid, the last being 28. Longer text is accepted,
  // since log_parse_line passes the whole line.
  if (text.size() < kStampSize) return std::nullopt;
  // The separators, then every field's digits.
  constexpr std::pair<std::size_t, char> kMarks[] = {{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'},
                                                     {16, ':'}, {19, '.'}, {26, ':'}};
  for (const auto& [at, mark] : kMarks)
    if (text[at] != mark) return std::nullopt;
  if (text[23] != '+' && text[23] != '-') return std::nullopt;
  const long long y = digits_at(text, 0, 4), mo = digits_at(text, 5, 2), d = digits_at(text, 8, 2);
  const long long h = digits_at(text, 11, 2), mi = digits_at(text, 14, 2), s = digits_at(text, 17, 2);
  const long long ms = digits_at(text, 20, 3), oh = digits_at(text, 24, 2), om = digits_at(text, 27, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || ms < 0 || oh < 0 || om < 0) return std::nullopt;
  const year_month_day date{year(static_cast<int>(y)), month(static_cast<unsigned>(mo)),
                            day(static_cast<unsigned>(d))};
  // A second of 60, as in a leap second, is accepted and carries over in the sum below: 23:59:60
  // becomes 00:00:00 of the next day.
  if (!date.ok() || h > 23 || mi > 59 || s > 60 || om > 59) return std::nullopt;
  // The sign covers hours and minutes together, so "-03:30" is -12600 seconds. Subtracting the
  // offset from the wall clock then gives UTC: 16:14 at +01:00 is 15:14.
  const seconds offset = (text[23] == '-' ? -1 : 1) * (hours(oh) + minutes(om));
  const auto wall = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
  return LogStamp{time_point_cast<system_clock::duration>(wall - offset), offset};
}

void log_append_escaped(std::string& out, std::string_view text) {
  // Start of the run not copied yet; plain bytes are appended a run at a time. Bytes from 0x80 up
  // count as plain, so UTF-8 passes through unchanged, even when broken.
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '\\' && c != 0x7f) continue;
    out.append(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    append_escape(out, c);
  }
  out.append(text.substr(plain_from));
}

namespace {

// Writes the UTF-8 of the code point that starts at text[i] to p; i is left on its last unit.
char* put_utf8(char* p, QStringView text, qsizetype& i) {
  // Takes only units from 0x80 up, as there is no one-byte form below: U+00E9 gives C3 A9. For a
  // surrogate pair i moves to the second unit, and the caller's loop then steps past it.
  char32_t c = text[i].unicode();
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
    c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i].unicode());
  else if (QChar::isSurrogate(c))
    c = 0xFFFD;
  if (c < 0x800) {
    *p++ = static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (c >> 18));
    *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *p++ = static_cast<char>(0x80 | (c & 0x3F));
  return p;
}

bool plain_nick(QStringView nick) {
  if (nick.isEmpty()) return false;
  for (QChar c : nick)
    if (c.unicode() <= u' ' || c.unicode() == 0x7f) return false;
  return true;
}

}  // namespace

void log_append_escaped(std::string& out, QStringView text) {
  // Room for the worst case (a control is four bytes, a unit of UTF-16 at most three), then the
  // bytes written in place.
  std::size_t at = out.size();
  out.resize(at + 4 * static_cast<std::size_t>(text.size()));
  char* p = out.data() + at;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x20 && c < 0x7f && c != u'\\') {
      *p++ = static_cast<char>(c);
    } else if (c < 0x80) {
      // append_escape appends at the string's end, so the unused room is cut off first and added
      // again afterwards. The pointer must be taken anew, because resizing may move the buffer.
      at = static_cast<std::size_t>(p - out.data());
      out.resize(at);
      append_escape(out, static_cast<unsigned char>(c));
      at = out.size();
      out.resize(at + 4 * static_cast<std::size_t>(text.size() - i));
      p = out.data() + at;
    } else {
      p = put_utf8(p, text, i);
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string log_unescape(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    // Bytes left after this one; the checks on it keep the look-ahead inside the text. Reading
    // left to right and skipping what an escape used means an escaped backslash followed by "n"
    // gives a backslash and "n", not a line feed.
    const std::size_t rest = escaped.size() - i - 1;
    if (c != '\\' || rest == 0) {
      out += c;
    } else if (const char next = escaped[i + 1]; next == '\\' || next == 'r' || next == 'n') {
      out += next == '\\' ? '\\' : next == 'r' ? '\r' : '\n';
      ++i;
    } else if (next == 'x' && rest >= 3 && hex_value(escaped[i + 2]) >= 0 && hex_value(escaped[i + 3]) >= 0) {
      out += static_cast<char>(hex_value(escaped[i + 2]) * 16 + hex_value(escaped[i + 3]));
      i += 3;
    } else {
      out += c;
    }
  }
  return out;
}

void log_append_fields(std::string& out, std::string_view stamp, LogKind kind, std::string_view nick,
                       std::string_view text) {
  out += stamp;
  out += ' ';
  out += log_kind_word(kind);
  out += ' ';
  // The nick must be one word, because the parser ends it at the first blank; one with a blank
  // would spill into the text.
  out += plain_nick(nick) ? nick : kLogServerNick;
  if (!text.empty()) {
    out += ' ';
    log_append_escaped(out, text);
  }
  // The only raw line feed of the record, as those in the text are escaped; a reader can split the
  // file at each one.
  out += '\n';
}

void log_append_fields(std::string& out, std::string_view stamp, LogKind kind, QStringView nick,
                       QStringView text) {
  out += stamp;
  out += ' ';
  out += log_kind_word(kind);
  out += ' ';
  if (plain_nick(nick)) log_append_escaped(out, nick);
  else out += kLogServerNick;
  if (!text.isEmpty()) {
    out += ' ';
    log_append_escaped(out, text);
  }
  out += '\n';
}

void log_append_line(std::string& out, const LogLine& line) {
  log_append_fields(out, log_format_stamp(line.stamp), line.kind, line.nick, line.text);
}

std::optional<LogLine> log_parse_line(std::string_view line) {
  // A CR within the text is written as an escape, so a raw one at the end belongs to the line
  // ending.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::optional<LogStamp> stamp = log_parse_stamp(line);
  if (!stamp || line.size() < kStampSize + 2 || line[kStampSize] != ' ') return std::nullopt;
  std::string_view rest = line.substr(kStampSize + 1);
  const std::size_t kind_end = rest.find(' ');
  if (kind_end == std::string_view::npos) return std::nullopt;
  const std::optional<LogKind> kind = log_kind_of_word(rest.substr(0, kind_end));
  if (!kind) return std::nullopt;
  rest.remove_prefix(kind_end + 1);
  const std::size_t nick_end = rest.find(' ');
  const std::string_view nick = rest.substr(0, nick_end);
  if (nick.empty()) return std::nullopt;
  // Without a blank after the nick, as in "join bob", the text is empty. The test is needed
  // because npos + 1 wraps to 0 and would return the kind's remainder, nick included, as text.
  const std::string_view text = nick_end == std::string_view::npos ? std::string_view() : rest.substr(nick_end + 1);
  return LogLine{*stamp, *kind, std::string(nick), log_unescape(text)};
}
