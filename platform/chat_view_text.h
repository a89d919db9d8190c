// The text of a message view: coloured runs in lines, a selection and a text limit.
//
// This is the whole state behind ChatView, kept apart from painting so that it can be driven
// without a window. Positions count UTF-16 code units of the text exactly as inserted, so a
// line break "\r\n" counts two. A line ends at "\r\n", or at a lone '\r' or '\n'.
//
// Editing follows the rich-edit control the chat layer was written against: the selection's
// character format (its style: colours and effects) is what the next insertion takes; moving the
// selection takes the style of the character before its start; an insertion that would pass the
// text limit is cut.
// Appending at the end costs only the inserted text: nothing is laid out here.
#pragma once

#include "platform/text_pieces.h"
#include "platform/text_style.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// A style run: from start until the next run starts, or the end of the text.
struct StyleRun {
  int start = 0;                     // first character of the run
  Colour colour = 0;                 // foreground
  Colour background = kNoBackground; // or a colour of its own
  std::uint8_t effects = 0;          // TextEffect bits
  TextStyle style() const { return TextStyle{colour, background, effects}; }
};
using ColourRun = StyleRun;

// The characters of a view, one byte each while every one of them is Latin-1 (most chat is
// ASCII), two from the first that is not until the store is emptied: a hundred open windows keep
// half the memory for their text. Positions are UTF-16 units either way. The characters sit in
// pieces of one size (platform/text_pieces.h), so the room beyond them stays under a piece.
class ChatViewChars {
public:
  int size() const { return wide_ ? utf16_.size() : latin1_.size(); }
  QChar at(int pos) const {
    return wide_ ? QChar(utf16_.at(pos)) : QChar(static_cast<uchar>(latin1_.at(pos)));
  }
  QString mid(int start, int n) const;
  QString whole() const { return mid(0, size()); }
  // Characters the store has room for before it must grow.
  int capacity() const;
  bool isWide() const { return wide_; }

  void append(QStringView text);
  void insert(int pos, QStringView text);
  void remove(int pos, int n);
  void clear();

private:
  void widen();

  bool wide_ = false;
  TextPieces<char> latin1_;     // while narrow
  TextPieces<char16_t> utf16_;  // once wide
};

class ChatViewText {
public:
  static constexpr int default_limit = 65536;
  static constexpr Colour default_colour = 0x000000; // black

  int length() const { return chars_.size(); }
  QString text() const { return chars_.whole(); }
  // Characters the text has room for before its store grows.
  int capacity() const { return chars_.capacity(); }
  // Characters start to end (clamped to the text; end < 0 means the end of the text).
  QString range(int start, int end) const;

  // Selection. Positions are clamped to 0..length(); end < 0 means the end of the text, and
  // start < 0 collapses the selection at the end. The two are kept in order.
  void setSelection(int start, int end);
  int selectionStart() const { return sel_start_; }
  int selectionEnd() const { return sel_end_; }
  QString selectedText() const { return range(sel_start_, sel_end_); }

  // Styles the selected characters (if any) and makes style the format of the next insertion; a
  // colour alone is its plain style.
  void setSelectionStyle(TextStyle style);
  void setSelectionColour(Colour colour) { setSelectionStyle(plain_style(colour)); }
  TextStyle insertionStyle() const { return insert_style_; }
  Colour insertionColour() const { return insert_style_.colour; }

  // Replaces the selection by text in the insertion colour; the caret ends after the text. Returns
  // the number of characters inserted (fewer than text has when the limit cuts it).
  int replaceSelection(const QString& text);

  void setLimit(int characters); // below 1: the default
  int limit() const { return limit_; }

  // Style runs in order as inserted and styled; the first starts at 0 unless the text is empty.
  // A line's lead (setLineLead) is drawn over them: runsIn() and styleAt() give what is drawn.
  const std::vector<StyleRun>& runs() const { return runs_; }
  // The runs of characters start .. end as drawn, leads included; the first starts at start.
  std::vector<StyleRun> runsIn(int start, int end) const;
  TextStyle styleAt(int pos) const;
  Colour colourAt(int pos) const { return styleAt(pos).colour; }

  // Lines. Line i covers lineStart(i) .. lineEnd(i), its break not included. Every line has a
  // version that changes whenever its characters or styles change, and a serial number that
  // stays with it while lines before it are deleted: together they key a cache of layouts.
  int lineCount() const { return static_cast<int>(lines_.size()); }
  int lineStart(int line) const { return lines_[line].start; }
  int lineEnd(int line) const;
  std::uint64_t lineSerial(int line) const { return first_serial_ + line; }
  std::uint64_t lineVersion(int line) const { return lines_[line].version; }
  int lineOf(int pos) const; // the line that holds position pos (clamped)
  // The hanging point of a line: its rows after the first are laid out under the character this
  // many places into it (0 until set). Setting it counts as a change of the line. An edit other
  // than appending at the end, cutting from the front or cutting the end forgets every line's
  // point.
  void setLineHang(int line, int offset);
  int lineHang(int line) const { return lines_[line].hang; }
  // Draws length characters of a line, from offset into it, in style over its runs: a nick at
  // the head of every line kept as two runs a line was a fifth of a hundred busy views' memory.
  // The lead is kept with the line in a few bytes where it fits (a short stretch near the line's
  // start, no background, one of the text's first few hundred lead styles, the line's only
  // lead); otherwise its characters are styled as setSelectionStyle does. Setting it counts as a
  // change of the line. An edit other than appending at the end, cutting from the front or
  // cutting the end turns every lead into runs first.
  void setLineLead(int line, int offset, int length, TextStyle style);

  void clear();

private:
  // Sixteen bytes: a view holds one a line. A version of 48 bits lasts years of a flood.
  struct Line {
    int start = 0;
    std::uint8_t lead_offset = 0;
    std::uint8_t lead_length = 0; // 0: no lead
    std::uint8_t lead_style = 0;  // in lead_styles_
    std::uint64_t version : 48 = 0;
    std::uint64_t hang : 16 = 0;  // held at most 65535
  };
  static constexpr int most_hang = 0xFFFF;
  static constexpr int most_lead_place = 0xFF;
  static constexpr std::size_t most_lead_styles = 256;

  Line newLine(int start) { return Line{start, 0, 0, 0, next_version_++, 0}; }
  bool keepLead(Line& line, int offset, int length, TextStyle style);
  void leadsToRuns(int first, int last);

  void eraseRange(int start, int end);
  void eraseTail(int start);
  void insertAt(int pos, QStringView text, TextStyle style);
  void styleRange(int start, int end, TextStyle style);
  void splitRunAt(int pos);
  void mergeRuns();
  void rebuildLines();
  void appendLinesFrom(int pos);
  void touchLines(int first, int last);
  int runIndexAt(int pos) const;

  ChatViewChars chars_;
  std::vector<StyleRun> runs_;
  std::vector<TextStyle> lead_styles_; // the styles leads were kept in, until the text is emptied
  std::deque<Line> lines_{Line{}};
  std::uint64_t first_serial_ = 0;
  std::uint64_t next_version_ = 1;
  int sel_start_ = 0;
  int sel_end_ = 0;
  TextStyle insert_style_ = plain_style(default_colour);
  int limit_ = default_limit;
};
