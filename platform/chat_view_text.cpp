/*
 * Keeps a message view's text as three things over the same positions: the characters, the sorted
 * style runs, and a record for each line with its start, hanging point, version and lead. A lead
 * is one styled stretch inside a line, held in the line's record and drawn over the runs. Text is
 * edited through the selection: replaceSelection() erases it, inserts the new text and leaves the
 * caret behind it. Appending at the end and trimming at the front disturb few lines, while an edit
 * in the middle first turns leads into runs and then rebuilds the line records. Serials and
 * versions tell the layout cache which layouts still hold.
 */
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

// Needed at the first character past U+00FF, such as U+20AC. What is stored so far is carried
// over, and only clear() goes back to one byte a character.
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

// A negative start puts the caret at the end of the text; a negative end means up to the end. With
// 10 characters, (4, -1) selects 4 to 10 and (8, 3) selects 3 to 8, so sel_start_ never exceeds
// sel_end_.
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

// With nothing selected, only the style of the next insertion changes. Call it after
// setSelection(), which sets that style anew.
void ChatViewText::setSelectionStyle(TextStyle style) {
  insert_style_ = style;
  if (sel_end_ > sel_start_)
    styleRange(sel_start_, sel_end_, style);
}

int ChatViewText::replaceSelection(const QString& text) {
  // The selected characters are about to go, so they count as room. With a limit of 100, a length
  // of 98 and 3 selected, 5 characters fit. When none fit, the selection is still erased.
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
  const Line& line = lines_[lineOf(pos)];
  const int lead = line.start + line.lead_offset;
  if (pos >= lead && pos < lead + line.lead_length)
    return lead_styles_[line.lead_style];
  return runs_[runIndexAt(pos)].style();
}

// Walks runs and leads side by side, a lead winning where both cover a position, and joins
// neighbours of equal style. One run A from 0 and a lead L over 1 to 5 give A at 0, L at 1 and A
// at 5. The first run returned starts at start itself, even when the stored one begins earlier.
// Since pos only grows, run and line never step back.
std::vector<StyleRun> ChatViewText::runsIn(int start, int end) const {
  std::vector<StyleRun> out;
  end = std::min(end, length());
  start = std::clamp(start, 0, std::max(0, end));
  if (runs_.empty() || start >= end)
    return out;
  auto add = [&out](int at, TextStyle style) {
    if (out.empty() || out.back().style() != style)
      out.push_back(run_at(at, style));
  };
  std::size_t run = static_cast<std::size_t>(runIndexAt(start));
  int line = lineOf(start);
  int pos = start;
  while (pos < end) {
    // The next lead that has characters at pos or after it, within the range.
    int lead_start = end;
    int lead_end = end;
    TextStyle lead_style;
    for (; line < lineCount() && lines_[line].start < end; ++line) {
      const Line& at = lines_[line];
      const int from = at.start + at.lead_offset;
      if (at.lead_length == 0 || from + at.lead_length <= pos)
        continue;
      lead_start = std::min(from, end);
      lead_end = std::min(from + at.lead_length, end);
      lead_style = lead_styles_[at.lead_style];
      break;
    }
    if (lead_start <= pos) {
      add(pos, lead_style);
      pos = lead_end;
      continue;
    }
    while (run + 1 < runs_.size() && runs_[run + 1].start <= pos)
      ++run;
    const int next_run = run + 1 < runs_.size() ? runs_[run + 1].start : end;
    add(pos, runs_[run].style());
    pos = std::min({next_run, lead_start, end});
  }
  return out;
}

int ChatViewText::lineEnd(int line) const {
  if (line + 1 >= lineCount())
    return length();
  int next = lines_[line + 1].start;
  // The first test keeps the look back inside the line. When trimming has cut between "\r" and
  // "\n", the first line is a lone "\n": next is 1, and next - 2 would be position -1.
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
  lines_[line].hang =
      static_cast<unsigned>(std::min(std::clamp(offset, 0, lineEnd(line) - lineStart(line)), most_hang));
  touchLines(line, line);
}

// The lead goes into the line's record if keepLead() has a place for it, and into the shared runs
// if not; it is drawn the same either way.
void ChatViewText::setLineLead(int line, int offset, int length, TextStyle style) {
  if (line < 0 || line >= lineCount())
    return;
  const int size = lineEnd(line) - lineStart(line);
  offset = std::clamp(offset, 0, size);
  length = std::clamp(length, 0, size - offset);
  if (length == 0)
    return;
  if (!keepLead(lines_[line], offset, length, style)) {
    const int start = lineStart(line) + offset;
    styleRange(start, start + length, style);
    return;
  }
  touchLines(line, line);
}

bool ChatViewText::keepLead(Line& line, int offset, int length, TextStyle style) {
  static_assert(sizeof(Line) == 16, "a view holds one record a line");
  if (line.lead_length != 0 || offset > most_lead_place || length > most_lead_place)
    return false;
  auto kept = std::find(lead_styles_.begin(), lead_styles_.end(), style);
  if (kept == lead_styles_.end()) {
    if (lead_styles_.size() == most_lead_styles)
      return false;
    // A new style goes in at the end, so the indexes that other lines hold stay right. Entries
    // leave only in clear(), which makes the line records anew too.
    kept = lead_styles_.insert(kept, style);
  }
  line.lead_offset = static_cast<std::uint8_t>(offset);
  line.lead_length = static_cast<std::uint8_t>(length);
  line.lead_style = static_cast<std::uint8_t>(kept - lead_styles_.begin());
  return true;
}

// The runs of lines first .. last take their leads in, as drawn.
void ChatViewText::leadsToRuns(int first, int last) {
  first = std::max(0, first);
  last = std::min(last, lineCount() - 1);
  bool any = false;
  for (int i = first; i <= last; ++i)
    any = any || lines_[i].lead_length != 0;
  if (!any)
    return;
  const int start = lineStart(first);
  const int end = lineEnd(last);
  // Has to be read before the leads are zeroed below, since runsIn() draws them from the line
  // records. The look of the text does not change, so no line gets a new version.
  std::vector<StyleRun> drawn = runsIn(start, end);
  for (int i = first; i <= last; ++i)
    lines_[i].lead_length = 0;
  splitRunAt(start);
  // Without a run of its own from end on, the text after the range would take on the last style
  // drawn inside it.
  splitRunAt(end);
  auto from = runs_.erase(first_run_from(runs_, start), first_run_from(runs_, end));
  runs_.insert(from, drawn.begin(), drawn.end());
  mergeRuns();
}

void ChatViewText::clear() {
  chars_.clear();
  runs_.clear();
  lead_styles_.clear();
  sel_start_ = sel_end_ = 0;
  rebuildLines();
}

int ChatViewText::runIndexAt(int pos) const {
  auto after = std::upper_bound(runs_.begin(), runs_.end(), pos,
                                [](int p, const StyleRun& run) { return p < run.start; });
  return std::max(0, static_cast<int>(after - runs_.begin()) - 1);
}

// Makes a run begin at pos, so that the runs on either side can be changed apart. It leaves two
// neighbours of equal style, which the caller's mergeRuns() joins again if they still match.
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
  // A lead left in its record would be drawn over the new style.
  leadsToRuns(lineOf(start), lineOf(end));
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
    // The new characters continue the last line, so its layout is out of date even when the text
    // brings no break.
    touchLines(lineCount() - 1, lineCount() - 1);
    appendLinesFrom(pos);
    return;
  }
  leadsToRuns(0, lineCount() - 1);
  splitRunAt(pos);
  chars_.insert(pos, text);
  // Inserting 3 characters of style S at 4 into a single run A: the split gives A at 0 and 4, the
  // shift moves the second to 7, and S goes in at 4.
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
  if (start != 0)
    leadsToRuns(0, lineCount() - 1);
  // Comes before the characters go, because splitRunAt() checks pos against the length. Erasing 4
  // to 8 of 10 leaves 6, and a split at 8 would then be skipped.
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
  // With lines at 0, 10 and 25, a cut at 12 falls inside the second: one line is dropped and the
  // rest start at 0 and 13. A cut at 10 falls between lines, so the first line left is whole and
  // keeps its version.
  bool cut_inside = dropped == lineCount() || lines_[dropped].start != end;
  if (cut_inside)
    --dropped;
  lines_.erase(lines_.begin(), lines_.begin() + dropped);
  first_serial_ += dropped;
  // What is left of the first line's lead: the characters past the cut.
  const Line& head = lines_.front();
  // Worked out before the loop below moves head.start. A line at 10 with its lead over 11 to 16,
  // cut at 12, keeps a lead from 0 to 4.
  const int lead_from = std::max(0, head.start + head.lead_offset - n);
  const int lead_to = std::max(0, head.start + head.lead_offset + head.lead_length - n);
  for (Line& line : lines_)
    line.start = std::max(0, line.start - n);
  if (!cut_inside)
    return;
  lines_.front().hang = 0; // its place went with the cut
  lines_.front().lead_offset = static_cast<std::uint8_t>(lead_from);
  lines_.front().lead_length = static_cast<std::uint8_t>(lead_to - lead_from);
  touchLines(0, 0);
}

// Cutting the end, as replacing the last line does: the lines before the cut keep their serials,
// versions and hanging points, so nothing above it is laid out again and the view keeps its place.
// The runs before the cut were merged already.
void ChatViewText::eraseTail(int start) {
  // The caller makes sure that start is above 0, which the look at start - 1 below relies on.
  chars_.remove(start, length() - start);
  runs_.erase(first_run_from(runs_, start), runs_.end());
  // A line that starts right at the cut stays, as the empty line after the last break.
  while (lines_.size() > 1 && lines_.back().start > start)
    lines_.pop_back();
  // What was the first half of a "\r\n" now ends its line alone.
  if (chars_.at(start - 1) == u'\r' && lines_.back().start < start)
    lines_.push_back(newLine(start));
  Line& last = lines_.back();
  last.hang = static_cast<unsigned>(std::min(static_cast<int>(last.hang), length() - last.start));
  // A lead over 22 to 28, with the text cut at 25, keeps 3 characters; one that lay wholly past
  // the cut keeps none.
  last.lead_length = static_cast<std::uint8_t>(
      std::clamp(length() - (last.start + last.lead_offset), 0, static_cast<int>(last.lead_length)));
  touchLines(lineCount() - 1, lineCount() - 1);
}

void ChatViewText::rebuildLines() {
  // Moves past each serial in use, so that no new line is taken for an old one that has a layout
  // in the cache.
  first_serial_ += lines_.size();
  lines_.assign(1, newLine(0));
  appendLinesFrom(0);
}

void ChatViewText::appendLinesFrom(int pos) {
  for (int p = pos; p < length(); ++p) {
    QChar c = chars_.at(p);
    if (!is_break(c))
      continue;
    // Also joins a "\r\n" that came whole: in "a\r\nb" the "\r" opens a line at 2, and the "\n"
    // moves that start to 3 instead of opening another.
    if (c == u'\n' && p > 0 && chars_.at(p - 1) == u'\r' && lines_.back().start == p)
      lines_.back().start = p + 1; // the second half of a "\r\n" split across two insertions
    else
      lines_.push_back(newLine(p + 1));
  }
}

// Each line gets a number of its own from a counter that only rises, so a cached layout of the
// line no longer matches and is remade.
void ChatViewText::touchLines(int first, int last) {
  for (int i = std::max(0, first); i <= last && i < lineCount(); ++i)
    lines_[i].version = next_version_++;
}
