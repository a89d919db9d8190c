#include "ui/message_view.h"

#include <QPointer>

#include "client/client_state.h"
#include "client/session_model.h"
#include "platform/chat_view.h"
#include "platform/irc_format.h"
#include "platform/line_edit.h"
#include "platform/readable_colour.h"
#include "platform/shell_open.h"
#include "platform/tab_control.h"
#include "client/chat_thread.h"
#include "ui/chat_window.h"
#include "resources/resources.h"
#include "ui/client_widgets.h"

#include <ctime>

namespace {

// Past any possible end of a view: a selection set here lands at the end.
constexpr int kPastEnd = VIEW_TEXT_LIMIT;
// The link handler reads a link into a buffer of this many characters, terminator included.
constexpr int kLinkSize = 1024;

StampClock& stamp_clock() {
  static StampClock clock;
  return clock;
}

// The event being appended, when it is not news of this moment (AppendingPastEvent).
struct PastEvent {
  std::optional<std::chrono::system_clock::time_point> time;
  bool history = false;
};

PastEvent& past_event() {
  static PastEvent event;
  return event;
}

std::chrono::system_clock::time_point stamp_time() {
  if (past_event().time) return *past_event().time;
  const StampClock& clock = stamp_clock();
  return clock ? clock() : std::chrono::system_clock::now();
}

StampZone stamp_zone() {
  return client_state().settings.local_stamps != 0 ? StampZone::Local : StampZone::Utc;
}

// The day line reads as the client's own wording: the grey that reaches 4.5:1 on white.
constexpr Colour kDayLineColour = 0x00767676;

using std::chrono::sys_seconds;

// second as the wall clock of zone shows it, counted like UTC seconds since 1970.
sys_seconds zone_wall_clock(sys_seconds second, StampZone zone) {
  if (zone == StampZone::Utc) return second;
  const std::time_t t = second.time_since_epoch().count();
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return second;
  return second + std::chrono::seconds(local.tm_gmtoff);
}

// The zone's offset is looked up once per second, however many lines that second stamps.
sys_seconds wall_clock(std::chrono::system_clock::time_point now, StampZone zone) {
  struct Cached {
    sys_seconds second = sys_seconds::min();
    StampZone zone = StampZone::Utc;
    sys_seconds wall;
  };
  thread_local Cached cached;
  const sys_seconds second = std::chrono::floor<std::chrono::seconds>(now);
  if (second != cached.second || zone != cached.zone) cached = {second, zone, zone_wall_clock(second, zone)};
  return cached.wall;
}

int wall_day(std::chrono::system_clock::time_point now, StampZone zone) {
  return static_cast<int>(
      std::chrono::floor<std::chrono::days>(wall_clock(now, zone)).time_since_epoch().count());
}

Colour colour_of(const ColourRecord* colour) {
  return colour != nullptr ? colour->colour : client_state().default_text_colour;
}

// The lines of a tab never shown go to the text its view will take when it is made: the calls an
// append makes of a view, on that text alone.
class KeptLines {
public:
  explicit KeptLines(ChatViewText& text) : text_(text) {}
  int textLength() const { return text_.length(); }
  void setSelection(int start, int end) { text_.setSelection(start, end); }
  void setSelectionColour(Colour colour) { text_.setSelectionColour(colour); }
  void setSelectionStyle(TextStyle style) { text_.setSelectionStyle(style); }
  int replaceSelection(const QString& text) { return text_.replaceSelection(text); }
  void setLineHang(int pos) {
    const int line = text_.lineOf(pos);
    text_.setLineHang(line, pos - text_.lineStart(line));
  }
  void setLineLead(int pos, int length, TextStyle style) {
    const int line = text_.lineOf(pos);
    text_.setLineLead(line, pos - text_.lineStart(line), length, style);
  }
  // The colour the view will be made with.
  Colour backgroundColour() const { return client_state().view_background; }
  // A view is made at its bottom.
  bool isScrolledToBottom() const { return true; }
  void scrollToBottom() {}
  void scrollCaretIntoView() {}

private:
  ChatViewText& text_;
};

// The rich-edit way of appending: caret past the end, the colour as the selection's format, then
// the text replaces the (empty) selection and takes that colour.
template <class View>
void insert_at_end(View& view, const QString& text, TextStyle style) {
  view.setSelection(kPastEnd, kPastEnd);
  view.setSelectionStyle(style);
  view.replaceSelection(text);
}

// Above the first stamped line of each new day of the view; the view's first line needs none,
// nor the first after the view was emptied.
template <class View>
void mark_day_change(ChatWindow& window, View& view, std::chrono::system_clock::time_point now,
                     StampZone zone) {
  const int day = wall_day(now, zone);
  const bool changed =
      window.stamped_day.has_value() && *window.stamped_day != day && view.textLength() > 0;
  window.stamped_day = day;
  if (changed) insert_at_end(view, QStringLiteral("\r\n") + chat_view_day_line(now, zone), plain_style(kDayLineColour));
}

std::u16string_view wide_view(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Where the wrapped rows of a line hang, counted in its visible text: past its first word and the
// blank after it. That word is the sender's nick in "nick: text" and "nick waves", the own
// wording elsewhere ("Topic is"); a nick holds no blank.
int hang_offset(std::u16string_view visible) {
  const std::size_t blank = visible.find(u' ');
  return blank == std::u16string_view::npos ? 0 : static_cast<int>(blank + 1);
}

template <class View>
void insert_styled_at_end(View& view, QStringView text, TextStyle style) {
  if (text.isEmpty()) return;
  // The view copies what it inserts: the piece need not be copied on the way.
  insert_at_end(view, QString::fromRawData(text.data(), text.size()), style);
}

// The line's leading nick is drawn in the nick's style over the pieces: the view keeps it with
// the line, not as runs of its own.
template <class View>
void mark_nick(View& view, int text_start, qsizetype visible, const NickRun& nick) {
  const int length = static_cast<int>(std::min<qsizetype>(nick.length, visible));
  if (length > 0) view.setLineLead(text_start, length, nick.style);
}

// The text's formatting codes are read here, once per line, so that the view holds only the
// visible characters in style runs; painting never sees a code. A plain line, nearly every line,
// costs one scan more than before and goes in with its break as one insertion (appends stay
// appends: restyling what is in the view would walk all of its runs). Returns the line's hanging
// point within the visible text.
template <class View>
int insert_formatted_at_end(View& view, const QString& break_text, QStringView text,
                            TextStyle style, const NickRun& nick) {
  const std::u16string_view wide = wide_view(text);
  const int text_start = view.textLength() + static_cast<int>(break_text.size());
  if (is_plain_text(wide)) {
    QString line;
    line.reserve(break_text.size() + text.size());
    line.append(break_text).append(text);
    insert_at_end(view, line, style);
    mark_nick(view, text_start, text.size(), nick);
    return hang_offset(wide);
  }
  if (!break_text.isEmpty()) insert_at_end(view, break_text, style);
  const FormattedText formatted = parse_irc_formatting(wide, style, view.backgroundColour());
  for (std::size_t i = 0; i < formatted.spans.size(); ++i) {
    const std::size_t start = formatted.spans[i].start;
    const std::size_t end =
        i + 1 < formatted.spans.size() ? formatted.spans[i + 1].start : formatted.text.size();
    const QStringView piece(formatted.text.data() + start, static_cast<qsizetype>(end - start));
    insert_styled_at_end(view, piece, formatted.spans[i].style);
  }
  mark_nick(view, text_start, static_cast<qsizetype>(formatted.text.size()), nick);
  return hang_offset(formatted.text);
}

// One length query per append, one cut of 16384 characters once past 64512: the view stays under
// its limit without any bookkeeping, and the cut happens once per 16384 new characters.
template <class View>
void trim(View& view) {
  if (view.textLength() <= VIEW_TRIM_ABOVE) return;
  view.setSelection(0, VIEW_TRIM_COUNT);
  view.replaceSelection(QString());
}

// The name at index in string list_id, whose names are separated by ","; a view asks at most
// once a day.
QString listed_name(int list_id, unsigned index) {
  return QString::fromUtf8(resource_string(list_id)).split(u',').value(static_cast<qsizetype>(index));
}

// Calls each(i) for every tab, from the last to the first.
template <class Each>
void for_each_tab_backwards(TabControl* tabs, Each each) {
  if (tabs == nullptr) return;
  for (int i = tabs->itemCount() - 1; i >= 0; --i) each(i);
}

}  // namespace

void chat_view_set_clock(StampClock clock) { stamp_clock() = std::move(clock); }

AppendingPastEvent::AppendingPastEvent(std::optional<std::chrono::system_clock::time_point> time, bool history) {
  past_event() = PastEvent{time, history};
}

AppendingPastEvent::~AppendingPastEvent() { past_event() = PastEvent{}; }

QString chat_view_break_text(int mode, std::chrono::system_clock::time_point now, StampZone zone) {
  if (mode == BREAK_PLAIN) return QStringLiteral("\r\n");
  if (mode != BREAK_STAMPED) return QString();
  using namespace std::chrono;
  // A busy channel stamps thousands of lines with the same second; formatting the stamp anew
  // for each was a tenth of the window thread's work in a flood.
  thread_local sys_seconds stamped_second = sys_seconds::min();
  thread_local QString stamp;
  const sys_seconds second = wall_clock(now, zone);
  if (second == stamped_second) return stamp;
  const hh_mm_ss<seconds> time{second - floor<days>(second)};
  stamp = QStringLiteral("\r\n[%1:%2:%3] ")
              .arg(time.hours().count(), 2, 10, QChar(u'0'))
              .arg(time.minutes().count(), 2, 10, QChar(u'0'))
              .arg(static_cast<long long>(time.seconds().count()), 2, 10, QChar(u'0'));
  stamped_second = second;
  return stamp;
}

namespace {

// The append itself, the line drawn in style (its leading nick in the nick's); a tab that is not
// selected is marked as mentioned or only highlighted.
template <class View>
void append_line(ChatWindow& window, View& view, QStringView text, TextStyle style, int brk,
                 const NickRun& nick) {
  trim(view);
  const auto now = stamp_time();
  const StampZone zone = stamp_zone();
  if (brk == BREAK_STAMPED) mark_day_change(window, view, now, zone);
  const QString break_text = chat_view_break_text(brk, now, zone);
  const int text_start = view.textLength() + static_cast<int>(break_text.size());
  const int hang = insert_formatted_at_end(view, break_text, text, style, nick);
  // A piece that continues a line leaves the line's hanging point where its start put it.
  if (brk == BREAK_STAMPED || brk == BREAK_PLAIN) view.setLineHang(text_start + hang);
  // Scrolled up, the user is reading back: the view stays where it is and counts what came.
  if (view.isScrolledToBottom()) {
    view.scrollToBottom();
    view.scrollCaretIntoView();
  }
}

int append_styled(TabControl* tabs, int index, QStringView text, TextStyle style, int brk,
                  bool mention, const NickRun& nick) {
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs, index, &window) != 0) return -1;
  if (window->view) {
    append_line(*window, *window->view, text, style, brk, nick);
  } else if (window->lines) {
    KeptLines kept(*window->lines);
    append_line(*window, kept, text, style, brk, nick);
  } else {
    return -1;
  }
  if (index != tabs->currentSelection() && !past_event().history) {
    if (mention)
      tabs->setMentioned(index);
    else
      tabs->setHighlighted(index, true);
  }
  return 0;
}

// Bold for those who do not see colour; the colour readable on this view's background.
TextStyle mention_style(TabControl* tabs, int index) {
  ChatWindow* window = nullptr;
  const Colour background = chat_window_get(tabs, index, &window) == 0 && window->view
                                ? window->view->backgroundColour()
                                : client_state().view_background;
  return TextStyle{readable_colour(kMentionColour, background, kReadableRatio), kNoBackground,
                   EFFECT_BOLD};
}

}  // namespace

int chat_view_append(TabControl* tabs, int index, QStringView text, const ColourRecord* colour,
                     int brk, const NickRun* nick) {
  return on_window_thread([&] {
    return append_styled(tabs, index, text, plain_style(colour_of(colour)), brk, false,
                         nick ? *nick : NickRun{});
  });
}

int chat_view_append_alert_to(TabControl* tabs, QStringView name, QStringView text,
                              const ColourRecord* colour, int brk, bool names_user,
                              const NickRun* nick) {
  return on_window_thread([&] {
    const int index = chat_window_find(tabs, name);
    if (index < 0) return -1;
    const TextStyle style =
        names_user ? mention_style(tabs, index) : plain_style(colour_of(colour));
    return append_styled(tabs, index, text, style, brk, true, nick ? *nick : NickRun{});
  });
}

int chat_view_append_to(TabControl* tabs, QStringView name, QStringView text,
                        const ColourRecord* colour, int brk, const NickRun* nick) {
  return on_window_thread([&] {
    const int index = chat_window_find(tabs, name);
    return index < 0 ? -1 : chat_view_append(tabs, index, text, colour, brk, nick);
  });
}

int chat_view_append_current(TabControl* tabs, QStringView text, const ColourRecord* colour,
                             int brk, const NickRun* nick) {
  return on_window_thread([&] {
    const int selected = tabs != nullptr ? tabs->currentSelection() : -1;
    return selected < 0 ? -1 : chat_view_append(tabs, selected, text, colour, brk, nick);
  });
}

void chat_view_append_all(TabControl* tabs, QStringView text, const ColourRecord* colour,
                          int brk) {
  on_window_thread([&] {
    for_each_tab_backwards(tabs, [&](int i) { chat_view_append(tabs, i, text, colour, brk); });
  });
}

QString chat_view_day_line(std::chrono::system_clock::time_point now, StampZone zone) {
  using namespace std::chrono;
  const sys_days day = floor<days>(wall_clock(now, zone));
  const year_month_day date{day};
  return QString::fromUtf8(resource_string(IDS_DAY_LINE))
      .arg(listed_name(IDS_DAY_NAMES, weekday{day}.c_encoding()))
      .arg(static_cast<unsigned>(date.day()))
      .arg(listed_name(IDS_MONTH_NAMES, static_cast<unsigned>(date.month()) - 1))
      .arg(static_cast<int>(date.year()));
}

int chat_view_clear(TabControl* tabs, int index) {
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs, index, &window) != 0) return -1;
  if (window->view) {
    window->view->setSelection(0, -1);
    window->view->replaceSelection(QString());
  } else if (window->lines) {
    window->lines->clear();
  } else {
    return -1;
  }
  return 0;
}

void chat_view_pen_up(ChatView* view) {
  if (view == nullptr) return;
  // Moving the focus away makes the view report its focus loss, which copies the selection. A
  // view that never had the focus reports nothing, so it copies here instead.
  const bool had_focus = view->hasFocus();
  LineEdit* input = client_widgets().input_line;
  if (input != nullptr) input->setFocus(Qt::MouseFocusReason);
  if (!had_focus || input == nullptr) chat_view_copy_on_focus_loss(view);
  view->setSelection(kPastEnd, kPastEnd);
}

void chat_view_copy_on_focus_loss(ChatView* view) {
  if (view != nullptr) view->copySelection();
}

namespace {

// The conversation whose tab shows view, or empty when none does (any more).
QString conversation_of(const ChatView* view) {
  TabControl* tabs = client_widgets().tab_control;
  if (view == nullptr || tabs == nullptr) return {};
  for (int i = 0; i < tabs->itemCount(); ++i) {
    ChatWindow* window = nullptr;
    if (chat_window_get(tabs, i, &window) == 0 && window->view == view) return tabs->itemText(i);
  }
  return {};
}

}  // namespace

bool chat_view_open_link(ChatView* view, int start, int end) {
  if (view == nullptr || end <= start || end - start > kLinkSize - 1) return false;
  const QString link = view->textRange(start, end);
  // The line goes where the link was tapped, also when the opener gives up a moment later.
  const QPointer<ChatView> where(view);
  return shell_open(link, [where, link](const QString& reason) {
    const QString conversation = conversation_of(where.data());
    if (conversation.isEmpty()) return;
    session_model().tell(conversation, QString::fromUtf8(resource_string(IDS_LINK_NOT_OPENED)).arg(link, reason));
  });
}
