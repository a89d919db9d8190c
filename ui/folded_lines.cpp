#include "ui/folded_lines.h"

#include "platform/chat_view.h"
#include "ui/chat_window.h"
#include "ui/event_fold.h"
#include "ui/message_view.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace {

// A line of a run as the view showed it, stamp included, for unfolding.
struct ShownLine {
  QString text;
  Colour colour = 0;
  int hang = 0;
};

// The run at the end of one view. It goes on while the view's last line is the one it wrote:
// the same line (by serial) of the same length; anything appended since ends it.
struct Run {
  EventFold fold;
  std::deque<ShownLine> lines;  // the latest of its lines, for unfolding
  int kept = 0;                 // characters in lines, each line's break counted
  QString stamp;                // the first line's, kept on the folded line
  std::uint64_t first_serial = 0;
  std::uint64_t last_serial = 0;
  int last_length = -1;  // -1: no run
  bool unfolded = false;
  std::uint32_t batch_serial = 0;  // the netsplit or netjoin batch it tells; 0 for none
};

std::unordered_map<const ChatView*, Run>& runs() {
  static std::unordered_map<const ChatView*, Run> by_view;
  return by_view;
}

Run& run_of(ChatView& view) {
  auto [at, added] = runs().try_emplace(&view);
  if (added)
    QObject::connect(&view, &QObject::destroyed, [key = &view] { runs().erase(key); });
  return at->second;
}

int last_line(const ChatViewText& text) { return text.lineCount() - 1; }

int length_of(const ChatViewText& text, int line) {
  return text.lineEnd(line) - text.lineStart(line);
}

bool continues(const Run& run, const ChatView& view) {
  const ChatViewText& text = view.content();
  const int last = last_line(text);
  return run.last_length >= 0 && text.lineSerial(last) == run.last_serial &&
         length_of(text, last) == run.last_length && run.first_serial >= text.lineSerial(0);
}

void mark_end(Run& run, const ChatView& view) {
  const ChatViewText& text = view.content();
  run.last_serial = text.lineSerial(last_line(text));
  run.last_length = length_of(text, last_line(text));
}

void keep(Run& run, ShownLine line) {
  run.kept += static_cast<int>(line.text.size()) + 2;
  run.lines.push_back(std::move(line));
  while (run.kept > VIEW_TRIM_COUNT && run.lines.size() > 1) {
    run.kept -= static_cast<int>(run.lines.front().text.size()) + 2;
    run.lines.pop_front();
  }
}

// The stamp before a line of this break, which every break of the kind makes the same length.
int stamp_length(int brk) {
  const QString shown = chat_view_break_text(brk, std::chrono::system_clock::now());
  return shown.startsWith(u"\r\n") ? static_cast<int>(shown.size()) - 2 : 0;
}

// Where the wrapped rows of a told line hang: past its first word, as for every line.
int hang_of(const QString& line, int from) {
  const qsizetype blank = line.indexOf(u' ', from);
  return blank < 0 ? from : static_cast<int>(blank + 1);
}

// Cuts the view from the run's first line to its end; returns where that line starts.
int cut_run(ChatView& view, const Run& run) {
  const ChatViewText& text = view.content();
  const int first = static_cast<int>(run.first_serial - text.lineSerial(0));
  const int from = text.lineStart(first);
  view.setSelection(from, -1);
  view.replaceSelection(QString());
  return from;
}

void insert_at_end(ChatView& view, const QString& piece, Colour colour) {
  view.setSelection(VIEW_TEXT_LIMIT, VIEW_TEXT_LIMIT);
  view.setSelectionColour(colour);
  view.replaceSelection(piece);
}

void show_folded(ChatView& view, const Run& run) {
  const std::vector<FoldPiece> pieces = run.fold.pieces();
  const int from = cut_run(view, run);
  insert_at_end(view, run.stamp, pieces.front().colour);
  QString told;
  for (const FoldPiece& piece : pieces) {
    insert_at_end(view, piece.text, piece.colour);
    told += piece.text;
  }
  view.setLineHang(from + static_cast<int>(run.stamp.size()) + hang_of(told, 0));
}

// An unfolded run must fit under the view's limit, which would cut it otherwise: the view loses
// its oldest characters as an append would, and the run stands at its end, so its line stays.
void make_room(ChatView& view, int needed) {
  if (view.textLength() + needed <= VIEW_TEXT_LIMIT) return;
  view.setSelection(0, VIEW_TRIM_COUNT);
  view.replaceSelection(QString());
}

void show_unfolded(ChatView& view, const Run& run) {
  make_room(view, run.kept);
  cut_run(view, run);
  bool first = true;
  for (const ShownLine& line : run.lines) {
    if (!first) insert_at_end(view, QStringLiteral("\r\n"), line.colour);
    first = false;
    const int start = view.textLength();
    insert_at_end(view, line.text, line.colour);
    view.setLineHang(start + line.hang);
  }
}

std::optional<FoldEvent> fold_event(const ChatEvent& event) {
  if (event.has(EVENT_OWN)) return std::nullopt;
  switch (event.kind) {
    case EventKind::Join:
      return FoldEvent::Join;
    case EventKind::Part:
      return FoldEvent::Part;
    case EventKind::Quit:
      return FoldEvent::Quit;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool folded_lines_show(TabControl* tabs, const ChatEvent& event, const EventLine& line) {
  const std::optional<FoldEvent> kind = fold_event(event);
  if (!kind) return false;
  const int index = chat_window_find(tabs, event.conversation);
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs, index, &window) != 0) return true;
  // Folding rewrites a view's last lines: a tab in the background that others join or leave gets
  // its view now.
  ChatView* made = chat_window_view(window);
  if (made == nullptr) return true;
  ChatView& view = *made;
  Run& run = run_of(view);
  // A netsplit or netjoin batch is a run of its own, which no line outside it continues.
  const std::optional<ServerBatch> batch = server_batch(event.batch);
  const std::uint32_t batch_serial = batch ? event.batch_serial : 0;
  if (!continues(run, view) || run.batch_serial != batch_serial) run = Run{};
  chat_view_append(tabs, index, line.text, line.colour_or_null(), line.brk);
  const ChatViewText& text = view.content();
  const int last = last_line(text);
  const QString shown = text.range(text.lineStart(last), text.lineEnd(last));
  keep(run, ShownLine{shown, text.colourAt(text.lineStart(last)), text.lineHang(last)});
  const QStringView reason = event.has(EVENT_HAS_REASON) ? event.text : QStringView();
  run.fold.add(*kind, event.source.nick, reason);
  if (run.fold.events() == 1) {
    run.batch_serial = batch_serial;
    if (batch) run.fold.tell_as(*batch);
    run.first_serial = text.lineSerial(last);
    run.stamp = shown.left(stamp_length(line.brk));
  } else if (!run.unfolded) {
    show_folded(view, run);
  }
  mark_end(run, view);
  return true;
}

void folded_lines_tapped(ChatView* view, int line) {
  if (view == nullptr) return;
  const auto found = runs().find(view);
  if (found == runs().end()) return;
  Run& run = found->second;
  if (!continues(run, *view) || run.fold.events() < 2) return;
  if (view->content().lineSerial(line) < run.first_serial) return;
  run.unfolded = !run.unfolded;
  if (run.unfolded)
    show_unfolded(*view, run);
  else
    show_folded(*view, run);
  mark_end(run, *view);
}
