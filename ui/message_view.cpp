#include "ui/message_view.h"

#include "client/client_state.h"
#include "platform/chat_view.h"
#include "platform/irc_format.h"
#include "platform/line_edit.h"
#include "platform/shell_open.h"
#include "platform/tab_control.h"
#include "client/chat_thread.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"

namespace {

// Past any possible end of a view: a selection set here lands at the end.
constexpr int kPastEnd = VIEW_TEXT_LIMIT;
// The link handler reads a link into a buffer of this many characters, terminator included.
constexpr int kLinkSize = 1024;

StampClock& stamp_clock() {
  static StampClock clock;
  return clock;
}

std::chrono::system_clock::time_point stamp_time() {
  const StampClock& clock = stamp_clock();
  return clock ? clock() : std::chrono::system_clock::now();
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
  // The colour the view will be made with.
  Colour backgroundColour() const { return client_state().view_background; }
  // A view is made at its bottom.
  void scrollToBottom() {}
  void scrollCaretIntoView() {}

private:
  ChatViewText& text_;
};

// The rich-edit way of appending: caret past the end, the colour as the selection's format, then
// the text replaces the (empty) selection and takes that colour.
template <class View>
void insert_at_end(View& view, const QString& text, Colour colour) {
  view.setSelection(kPastEnd, kPastEnd);
  view.setSelectionColour(colour);
  view.replaceSelection(text);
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

// The text's formatting codes are read here, once per line, so that the view holds only the
// visible characters in style runs; painting never sees a code. A plain line, nearly every line,
// costs one scan more than before and goes in with its break as one insertion. Returns the
// line's hanging point within the visible text.
template <class View>
int insert_formatted_at_end(View& view, const QString& break_text, QStringView text,
                            Colour colour) {
  const std::u16string_view wide = wide_view(text);
  if (is_plain_text(wide)) {
    QString line;
    line.reserve(break_text.size() + text.size());
    line.append(break_text).append(text);
    insert_at_end(view, line, colour);
    return hang_offset(wide);
  }
  if (!break_text.isEmpty()) insert_at_end(view, break_text, colour);
  const FormattedText formatted =
      parse_irc_formatting(wide, plain_style(colour), view.backgroundColour());
  for (std::size_t i = 0; i < formatted.spans.size(); ++i) {
    const std::size_t start = formatted.spans[i].start;
    const std::size_t end =
        i + 1 < formatted.spans.size() ? formatted.spans[i + 1].start : formatted.text.size();
    view.setSelection(kPastEnd, kPastEnd);
    view.setSelectionStyle(formatted.spans[i].style);
    view.replaceSelection(QString::fromUtf16(formatted.text.data() + start,
                                             static_cast<qsizetype>(end - start)));
  }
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

// Calls each(i) for every tab, from the last to the first.
template <class Each>
void for_each_tab_backwards(TabControl* tabs, Each each) {
  if (tabs == nullptr) return;
  for (int i = tabs->itemCount() - 1; i >= 0; --i) each(i);
}

}  // namespace

void chat_view_set_clock(StampClock clock) { stamp_clock() = std::move(clock); }

QString chat_view_break_text(int mode, std::chrono::system_clock::time_point now) {
  if (mode == BREAK_PLAIN) return QStringLiteral("\r\n");
  if (mode != BREAK_STAMPED) return QString();
  using namespace std::chrono;
  // A busy channel stamps thousands of lines with the same second; formatting the stamp anew
  // for each was a tenth of the window thread's work in a flood.
  thread_local sys_seconds stamped_second = sys_seconds::min();
  thread_local QString stamp;
  const sys_seconds second = floor<seconds>(now);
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

template <class View>
void append_line(View& view, QStringView text, const ColourRecord* colour, int brk) {
  trim(view);
  const Colour use = colour_of(colour);
  const QString break_text = chat_view_break_text(brk, stamp_time());
  const int text_start = view.textLength() + static_cast<int>(break_text.size());
  const int hang = insert_formatted_at_end(view, break_text, text, use);
  // A piece that continues a line leaves the line's hanging point where its start put it.
  if (brk == BREAK_STAMPED || brk == BREAK_PLAIN) view.setLineHang(text_start + hang);
  view.scrollToBottom();
  view.scrollCaretIntoView();
}

}  // namespace

int chat_view_append(TabControl* tabs, int index, QStringView text, const ColourRecord* colour,
                     int brk) {
  return on_window_thread([&] {
    ChatWindow* window = nullptr;
    if (chat_window_get(tabs, index, &window) != 0) return -1;
    if (window->view) {
      append_line(*window->view, text, colour, brk);
    } else if (window->lines) {
      KeptLines kept(*window->lines);
      append_line(kept, text, colour, brk);
    } else {
      return -1;
    }
    if (index != tabs->currentSelection()) tabs->setHighlighted(index, true);
    return 0;
  });
}

int chat_view_append_to(TabControl* tabs, QStringView name, QStringView text,
                        const ColourRecord* colour, int brk) {
  return on_window_thread([&] {
    const int index = chat_window_find(tabs, name);
    return index < 0 ? -1 : chat_view_append(tabs, index, text, colour, brk);
  });
}

int chat_view_append_current(TabControl* tabs, QStringView text, const ColourRecord* colour,
                             int brk) {
  return on_window_thread([&] {
    const int selected = tabs != nullptr ? tabs->currentSelection() : -1;
    return selected < 0 ? -1 : chat_view_append(tabs, selected, text, colour, brk);
  });
}

void chat_view_append_all(TabControl* tabs, QStringView text, const ColourRecord* colour,
                          int brk) {
  on_window_thread([&] {
    for_each_tab_backwards(tabs, [&](int i) { chat_view_append(tabs, i, text, colour, brk); });
  });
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

bool chat_view_open_link(ChatView* view, int start, int end) {
  if (view == nullptr || end <= start || end - start > kLinkSize - 1) return false;
  return shell_open(view->textRange(start, end));
}
