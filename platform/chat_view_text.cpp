#include "platform/chat_view_text.h"

#include <algorithm>

namespace {

bool is_break(QChar c) { return c == u'\r' || c == u'\n'; }

// The first run that starts at pos or later.
std::vector<StyleRun>::iterator first_run_from(std::vector<StyleRun>& runs, int pos) {
  return std::lower_bound(runs.begin(), runs.end(), pos,
                          [](const StyleRun& run, int p) { return run.start < p; });
}

StyleRun run_at(int start, TextStyle style) {
  return StyleRun{start, style.colour, style.background, style.effects};
}

bool is_latin1(QStringView text) {
  char16_t wide = 0;
  for (QChar c : text)
    wide |= c.unicode() & 0xFF00;
  return wide == 0;
}

} // namespace

QString ChatViewChars::mid(int start, int n) const {
  QString out;
  out.reserve(n);
  if (wide_)
    utf16_.forEachRun(start, n, [&out](const char16_t* run, int count) {
      out.append(QStringView(run, count));
    });
  else
    latin1_.forEachRun(start, n, [&out](const char* run, int count) {
      out.append(QLatin1StringView(run, count));
    });
  return out;
}

int ChatViewChars::capacity() const { return wide_ ? utf16_.capacity() : latin1_.capacity(); }

void ChatViewChars::append(QStringView text) {
  if (!wide_ && !is_latin1(text))
    widen();
  const int n = static_cast<int>(text.size());
  if (wide_)
    utf16_.append(text.utf16(), n);
  else
    latin1_.append(text.utf16(), n);
}

void ChatViewChars::insert(int pos, QStringView text) {
  if (!wide_ && !is_latin1(text))
    widen();
  const int n = static_cast<int>(text.size());
  if (wide_)
    utf16_.insert(pos, text.utf16(), n);
  else
    latin1_.insert(pos, text.utf16(), n);
}

void ChatViewChars::remove(int pos, int n) {
  if (wide_)
    utf16_.remove(pos, n);
  else
    latin1_.remove(pos, n);
}

void ChatViewChars::clear() {
  latin1_.clear();
  utf16_.clear();
  wide_ = false;
}

void ChatViewChars::widen() {
  // Latin-1 is the first 256 code points: each byte, read unsigned, is its own unit.
  latin1_.forEachRun(0, latin1_.size(), [this](const char* run, int count) {
    utf16_.append(reinterpret_cast<const unsigned char*>(run), count);
  });
  latin1_.clear();
  wide_ = true;
}

QString ChatViewText::range(int start, int end) const {
  if (end < 0 || end > length())
    end = length();
  start = std::clamp(start, 0, end);
  return chars_.mid(start, end - start);
}

void ChatViewText::setSelection(int start, int end) {
  if (start < 0) {
    start = end = length();
  } else {
    if (end < 0 || end > length())
      end = length();
    start = std::min(start, length());
  }
  sel_start_ = std::min(start, end);
  sel_end_ = std::max(start, end);
  // The next insertion continues the character before the caret, as in a rich edit.
  insert_style_ = sel_start_ > 0 ? styleAt(sel_start_ - 1) : styleAt(0);
}

void ChatViewText::setSelectionStyle(TextStyle style) {
  insert_style_ = style;
  if (sel_end_ > sel_start_)
    styleRange(sel_start_, sel_end_, style);
}

int ChatViewText::replaceSelection(const QString& text) {
  int room = std::max(0, limit_ - (length() - (sel_end_ - sel_start_)));
  int take = std::min<int>(room, text.size());
  // Never leave half of a surrogate pair behind when the limit cuts the text.
  if (take > 0 && take < text.size() && text[take - 1].isHighSurrogate())
    --take;
  int at = sel_start_;
  if (sel_end_ > sel_start_)
    eraseRange(sel_start_, sel_end_);
  if (take > 0)
    insertAt(at, take == text.size() ? text : text.left(take), insert_style_);
  sel_start_ = sel_end_ = at + take;
  return take;
}

void ChatViewText::setLimit(int characters) { limit_ = characters > 0 ? characters : default_limit; }

TextStyle ChatViewText::styleAt(int pos) const {
  if (runs_.empty())
    return plain_style(default_colour);
  return runs_[runIndexAt(pos)].style();
}

int ChatViewText::lineEnd(int line) const {
  if (line + 1 >= lineCount())
    return length();
  int next = lines_[line + 1].start;
  bool crlf = next - 2 >= lines_[line].start && chars_.at(next - 1) == u'\n' &&
              chars_.at(next - 2) == u'\r';
  return next - (crlf ? 2 : 1);
}

int ChatViewText::lineOf(int pos) const {
  auto after = std::upper_bound(lines_.begin(), lines_.end(), pos,
                                [](int p, const Line& line) { return p < line.start; });
  return std::max(0, static_cast<int>(after - lines_.begin()) - 1);
}

void ChatViewText::setLineHang(int line, int offset) {
  if (line < 0 || line >= lineCount())
    return;
  lines_[line].hang = std::clamp(offset, 0, lineEnd(line) - lineStart(line));
  touchLines(line, line);
}

void ChatViewText::clear() {
  chars_.clear();
  runs_.clear();
  sel_start_ = sel_end_ = 0;
  rebuildLines();
}

int ChatViewText::runIndexAt(int pos) const {
  auto after = std::upper_bound(runs_.begin(), runs_.end(), pos,
                                [](int p, const StyleRun& run) { return p < run.start; });
  return std::max(0, static_cast<int>(after - runs_.begin()) - 1);
}

void ChatViewText::splitRunAt(int pos) {
  if (pos <= 0 || pos >= length())
    return;
  int i = runIndexAt(pos);
  if (runs_[i].start != pos)
    runs_.insert(runs_.begin() + i + 1, run_at(pos, runs_[i].style()));
}

void ChatViewText::mergeRuns() {
  auto same_style = [](const StyleRun& a, const StyleRun& b) { return a.style() == b.style(); };
  runs_.erase(std::unique(runs_.begin(), runs_.end(), same_style), runs_.end());
}

void ChatViewText::styleRange(int start, int end, TextStyle style) {
  splitRunAt(start);
  splitRunAt(end);
  auto first = first_run_from(runs_, start);
  auto last = first_run_from(runs_, end);
  first = runs_.erase(first, last);
  runs_.insert(first, run_at(start, style));
  mergeRuns();
  touchLines(lineOf(start), lineOf(end));
}

void ChatViewText::insertAt(int pos, QStringView text, TextStyle style) {
  int old_length = length();
  int n = static_cast<int>(text.size());
  if (pos == old_length) {
    // Appending, the common case: no run or line before the end moves.
    chars_.append(text);
    if (runs_.empty() || runs_.back().style() != style)
      runs_.push_back(run_at(pos, style));
    touchLines(lineCount() - 1, lineCount() - 1);
    appendLinesFrom(pos);
    return;
  }
  splitRunAt(pos);
  chars_.insert(pos, text);
  for (StyleRun& run : runs_)
    if (run.start >= pos)
      run.start += n;
  runs_.insert(first_run_from(runs_, pos + n), run_at(pos, style));
  mergeRuns();
  rebuildLines();
}

void ChatViewText::eraseRange(int start, int end) {
  if (end == length() && start > 0)
    return eraseTail(start);
  int n = end - start;
  splitRunAt(end);
  chars_.remove(start, n);
  auto first = first_run_from(runs_, start);
  auto last = first_run_from(runs_, end);
  for (auto it = runs_.erase(first, last); it != runs_.end(); ++it)
    it->start -= n;
  mergeRuns();
  if (start != 0) {
    rebuildLines();
    return;
  }
  // Deleting a leading range, as trimming does: whole lines before the cut go, the line the cut
  // falls into keeps its place with what is left of it, later lines keep their layouts.
  int dropped = 0;
  while (dropped < lineCount() && lines_[dropped].start < end)
    ++dropped;
  bool cut_inside = dropped == lineCount() || lines_[dropped].start != end;
  if (cut_inside)
    --dropped;
  lines_.erase(lines_.begin(), lines_.begin() + dropped);
  first_serial_ += dropped;
  for (Line& line : lines_)
    line.start = std::max(0, line.start - n);
  if (!cut_inside)
    return;
  lines_.front().hang = 0; // its place went with the cut
  touchLines(0, 0);
}

// Cutting the end, as replacing the last line does: the lines before the cut keep their serials,
// versions and hanging points, so nothing above it is laid out again and the view keeps its place.
// The runs before the cut were merged already.
void ChatViewText::eraseTail(int start) {
  chars_.remove(start, length() - start);
  runs_.erase(first_run_from(runs_, start), runs_.end());
  while (lines_.size() > 1 && lines_.back().start > start)
    lines_.pop_back();
  // What was the first half of a "\r\n" now ends its line alone.
  if (chars_.at(start - 1) == u'\r' && lines_.back().start < start)
    lines_.push_back(Line{start, 0, next_version_++});
  Line& last = lines_.back();
  last.hang = std::min(last.hang, length() - last.start);
  touchLines(lineCount() - 1, lineCount() - 1);
}

void ChatViewText::rebuildLines() {
  first_serial_ += lines_.size();
  lines_.assign(1, Line{0, 0, next_version_++});
  appendLinesFrom(0);
}

void ChatViewText::appendLinesFrom(int pos) {
  for (int p = pos; p < length(); ++p) {
    QChar c = chars_.at(p);
    if (!is_break(c))
      continue;
    if (c == u'\n' && p > 0 && chars_.at(p - 1) == u'\r' && lines_.back().start == p)
      lines_.back().start = p + 1; // the second half of a "\r\n" split across two insertions
    else
      lines_.push_back(Line{p + 1, 0, next_version_++});
  }
}

void ChatViewText::touchLines(int first, int last) {
  for (int i = std::max(0, first); i <= last && i < lineCount(); ++i)
    lines_[i].version = next_version_++;
}
