// How a conversation's log looks on disk: where its monthly files lie and what one line says.
// The log writer and whatever reads the logs back share these rules; nothing here touches a file.
//
//   <logs>/<profile>/<conversation>/YYYY-MM.log
//   2027-01-04T16:14:57.123+01:00 KIND NICK TEXT
//
// KIND is one of the ten words of LogKind, NICK the source ("-" for the server) and TEXT the
// event's text as received with \ CR LF and the other C0 controls and DEL escaped, so one event
// is always one line. What TEXT holds for each kind:
//   msg, action, notice   the message (an action without its CTCP wrapping)
//   join                  nothing (the line ends after NICK)
//   part, quit            the reason, if one was given
//   kick                  the member kicked, a space, then the reason, if one was given
//   nick                  the new nick
//   topic                 the topic (NICK "-" for the topic the server shows on joining)
//   mode                  the mode word, then a space and its argument, if there is one
// The status conversation also logs the server's other replies as notices from "-".
#pragma once

#include "client/nick_case.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class LogKind : std::uint8_t { Message, Action, Notice, Join, Part, Quit, Kick, Nick, Topic, Mode };

// "msg", "action", "notice", "join", "part", "quit", "kick", "nick", "topic", "mode".
std::string_view log_kind_word(LogKind kind);
// The kind a word names; none for any other word.
std::optional<LogKind> log_kind_of_word(std::string_view word);

// The NICK field of a line whose source is a server.
inline constexpr std::string_view kLogServerNick = "-";
// The folder of the status conversation (".status" would be a hidden folder).
inline constexpr std::string_view kLogStatusFolder = "status";
// The longest folder name of a conversation, in bytes.
inline constexpr std::size_t kLogNameLimit = 200;

// The folder that holds conversation's files: the name folded as mapping folds it, kept where it
// is letters, digits and #&+!-_.[]{}^| (no leading dot), every other byte of its UTF-8 written
// %HH. A result over kLogNameLimit bytes is cut and ends in '~' and 32 hex digits of the SHA-256
// of the whole folded name ('~' is never kept, so no short name looks like one cut). ".status"
// is kLogStatusFolder. Never empty, never "." or "..", never holds '/'.
std::string log_conversation_folder(QStringView conversation, CaseMapping mapping);

// The profile's folder under the logs folder: the profile's file name without ".ini".
QString log_profile_folder(QStringView profile_file);

// "YYYY-MM.log".
std::string log_month_file(int year, unsigned month);

// logs_folder (ending in '/') + profile folder + '/' + conversation folder + '/' + month file.
QString log_file_path(QStringView logs_folder, QStringView profile_file, QStringView conversation,
                      CaseMapping mapping, int year, unsigned month);

// A moment as the user's clock showed it: the UTC time and the offset of the zone then.
struct LogStamp {
  std::chrono::system_clock::time_point time;
  std::chrono::seconds offset{0};

  // The wall clock's year and month at this moment: which monthly file the line goes in.
  int year() const;
  unsigned month() const;
  bool operator==(const LogStamp&) const = default;
};

// time in the user's zone (local) or UTC: the offset the zone had at that moment.
LogStamp log_stamp_of(std::chrono::system_clock::time_point time, bool local);

// "2027-01-04T16:14:57.123+01:00": milliseconds, and the offset to the minute.
std::string log_format_stamp(const LogStamp& stamp);
// The stamp a line begins with, exactly in the written form; none for anything else.
std::optional<LogStamp> log_parse_stamp(std::string_view text);

// Appends text (UTF-8, as received) with \ as \\, CR as \r, LF as \n and every other byte below
// 0x20 and DEL as \xHH (two lower-case hex digits).
void log_append_escaped(std::string& out, std::string_view text);
// The same of UTF-16 text, written as UTF-8 (a lone surrogate as U+FFFD): the one pass the
// writer makes over what the session holds.
void log_append_escaped(std::string& out, QStringView text);
// The text log_append_escaped wrote; a backslash that starts no escape is kept as it is.
std::string log_unescape(std::string_view escaped);

struct LogLine {
  LogStamp stamp;
  LogKind kind = LogKind::Message;
  std::string nick;  // kLogServerNick for the server
  std::string text;  // as received, unescaped
  bool operator==(const LogLine&) const = default;
};

// Appends the line of fields already formed and its LF: stamp as log_format_stamp writes it,
// nick and text UTF-8 (text as received, escaped here); the nick as log_append_line takes it.
void log_append_fields(std::string& out, std::string_view stamp, LogKind kind, std::string_view nick,
                       std::string_view text);

// log_append_fields of the nick and text as the session holds them (UTF-16).
void log_append_fields(std::string& out, std::string_view stamp, LogKind kind, QStringView nick,
                       QStringView text);

// Appends the line and its LF. A nick that is empty or holds a blank or control is written as
// kLogServerNick (no nick from a server has either).
void log_append_line(std::string& out, const LogLine& line);
// One line of a file, without its LF (a CR before it is dropped); none when the line does not
// begin with a stamp, a kind word and a nick each followed by one space (TEXT may be empty, and
// then so may the space before it). Broken UTF-8 is returned as it stands.
std::optional<LogLine> log_parse_line(std::string_view line);
