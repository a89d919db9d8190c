// Appending text to the message views of the chat windows, and the views' pen behaviour.
//
// Each appended piece is one coloured run preceded by its line break: "\r\n" and, for stamped
// lines, the time "[HH:MM:SS] " in UTC or the user's zone (the profile's choice). A view holds at most 65536 characters: an append that finds
// more than 64512 first deletes the first 16384, so trimming happens about once per 16384 new
// characters rather than per line. A tab that receives text while not selected is highlighted,
// or marked as mentioned when the line alerts the user.
// An append follows the new text only while the view is at its bottom: scrolled up, the user is
// reading back and the view stays put (it counts the new lines in its mark, platform/chat_view.h).
// A trim keeps the line at the top of a scrolled-up view in its place, unless the cut takes it.
//
// Every operation may be called from any thread and runs whole on the window thread, so appends
// never interleave (a stamp is always followed by its own text). Text is never markup; its IRC
// formatting codes (platform/irc_format.h) are rendered in the piece's colour as the base, and
// characters that would break the line show as visible marks, so one append is one line. A line
// that wraps continues under its words, past the stamp and its first word (the sender's nick),
// never at the left edge where the stamps are (platform/chat_view.h).
#pragma once

#include "ui/chat_lines.h"
#include "platform/chat_view_text.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class ChatView;
class TabControl;

inline constexpr int VIEW_TRIM_ABOVE = 0xFC00;  // 64512: trim when the view holds more than this
inline constexpr int VIEW_TRIM_COUNT = 0x4000;  // 16384 characters cut from the top
inline constexpr int VIEW_TEXT_LIMIT = 0x10000; // 65536: the view's limit, set at creation

// The clock of the time stamps: UTC wall-clock time. Replaceable so that stamps can be checked;
// an empty function restores the system clock. Window thread only.
using StampClock = std::function<std::chrono::system_clock::time_point()>;
void chat_view_set_clock(StampClock clock);

// The stamps' clock: UTC, or the user's time zone (the profile's [client] stamps=local).
enum class StampZone { Utc, Local };

// While it lives, the lines appended are those of one event that is not news of this moment:
// stamped with the event's own time (the server's, when it said) instead of the clock, and, when
// they are replayed history, marking no tab as having news. Window thread only; not nested.
class AppendingPastEvent {
 public:
  AppendingPastEvent(std::optional<std::chrono::system_clock::time_point> time, bool history);
  ~AppendingPastEvent();
  AppendingPastEvent(const AppendingPastEvent&) = delete;
  AppendingPastEvent& operator=(const AppendingPastEvent&) = delete;
};

// The break text of mode at time now ("\r\n[09:05:09] ", "\r\n" or empty), in zone.
QString chat_view_break_text(int mode, std::chrono::system_clock::time_point now,
                             StampZone zone = StampZone::Utc);

// The line that stands above the first stamped line of a new day in a view (in the stamps'
// zone), never above a view's first line: "\u2014 Monday 4 January 2027 \u2014" for the day that
// holds now in zone.
QString chat_view_day_line(std::chrono::system_clock::time_point now, StampZone zone);

// Appends text to tab index: 0, or -1 when the tab has no ChatWindow or no view. A text that
// begins with its sender's nick may draw it apart (nick, ui/nick_colour.h).
int chat_view_append(TabControl* tabs, int index, QStringView text, const ColourRecord* colour,
                     int brk, const NickRun* nick = nullptr);
// To the tab named name (without regard to case); -1 when there is none.
int chat_view_append_to(TabControl* tabs, QStringView name, QStringView text,
                        const ColourRecord* colour, int brk, const NickRun* nick = nullptr);
// As chat_view_append_to, for a line that alerts the user: a tab that is not selected is marked
// as mentioned rather than only highlighted. A line that names_user is drawn bold in the mention
// colour (kMentionColour, made readable on the view's background) instead of colour.
int chat_view_append_alert_to(TabControl* tabs, QStringView name, QStringView text,
                              const ColourRecord* colour, int brk, bool names_user,
                              const NickRun* nick = nullptr);
// To the selected tab; -1 when none is selected.
int chat_view_append_current(TabControl* tabs, QStringView text, const ColourRecord* colour,
                             int brk, const NickRun* nick = nullptr);
// Empties the view of tab index: 0, or -1 when the tab has no ChatWindow or no view.
int chat_view_clear(TabControl* tabs, int index);
// To every tab, from the last to the first.
void chat_view_append_all(TabControl* tabs, QStringView text, const ColourRecord* colour, int brk);

// The view's pen behaviour, wired by chat_window_create. After a pen-up: the keyboard focus goes
// to the input line (ClientWidgets::input_line) and the selection collapses at the end.
void chat_view_pen_up(ChatView* view);
// The view lost the focus: its selection, if any, goes to the clipboard.
void chat_view_copy_on_focus_loss(ChatView* view);
// A link of the view was tapped: its text (characters start to end) is opened with the desktop's
// handler, web and mail addresses only ("www." as http). A link of more than 1023 characters is
// not opened, since a cut address would lead somewhere else. Returns true when it was opened. A
// link that could not be opened says so, and why, in the view's tab.
bool chat_view_open_link(ChatView* view, int start, int end);
