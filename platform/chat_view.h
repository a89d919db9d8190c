// The read-only message view: coloured plain text in lines, word-wrapped to the view's width.
//
// It offers what the chat layer relies on from a rich-edit control: text length, a selection
// that lands at the end when set past it, replace-selection in the selection's colour, a text
// limit, background colour, link detection with a signal per click, reading a range, copy to the
// clipboard, scrolling to the bottom, by one line and to the caret, a focus-lost signal and a
// pen-up signal.
//
// Appending never lays anything out: only the lines on screen are laid out, when the view is
// painted, and each line's layout is kept until its text, its colours or the width change. Text
// changes are painted at most once per refresh of the screen: one within a frame of the last
// paint is painted, together with whatever else came meanwhile, when that frame is over. The
// vertical scroll bar counts lines, not pixels; at its maximum the last line sits at the bottom.
// A hidden view (a tab in the background) lays out nothing at all: its scroll bar's range is a
// bound on the line count until the view is shown, when it takes its exact range. Calls that ask for geometry
// (topLine, positionAt, characterRect...) lay out what they need whether shown or not.
//
// Text is always plain text: "<b>" shows as "<b>"; its look comes from the style runs alone
// (colours, bold, italic, underline, strike-through, monospace). Every line is laid out left to
// right as a paragraph of its own, so nothing in one line can move another, and only its first row
// starts at the left edge: the others are indented under its hanging point, so that no text can
// wrap into what looks like a line of its own.
//
// Reading back: scrolled up, the view stays where it is whatever is appended (the chat layer asks
// it to follow only while it is at the bottom), and a mark at its foot says how many lines came
// below since it left the bottom ("12 new lines below"); a tap on the mark goes back down. It also
// keeps the place where its reader stopped: once it has been out of sight (hidden, or its window
// not the active one) and lines came meanwhile, a marker rule stands after the last line that was
// there when it went, until it goes out of sight again. Use it from the window thread only.
#pragma once

#include "platform/chat_view_text.h"
#include "platform/link_scan.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class ChatViewLayoutCache;
class QPainter;
class QPushButton;

class ChatView : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit ChatView(QWidget* parent = nullptr);
  ~ChatView() override;

  // The model; editing through it directly bypasses repaint, so prefer the calls below.
  const ChatViewText& content() const { return text_; }
  // Takes over a text kept without a view until now (a tab's first showing), at its bottom.
  void setContent(ChatViewText text);

  int textLength() const { return text_.length(); }
  QString textRange(int start, int end) const { return text_.range(start, end); }
  QString text() const { return text_.text(); }

  // As ChatViewText: past the end lands at the end, end < 0 is the end, start < 0 collapses at
  // the end.
  void setSelection(int start, int end);
  int selectionStart() const { return text_.selectionStart(); }
  int selectionEnd() const { return text_.selectionEnd(); }
  QString selectedText() const { return text_.selectedText(); }
  void setSelectionColour(Colour colour); // 0x00BBGGRR
  void setSelectionStyle(TextStyle style);
  // Plain text; "\r\n" separates lines. Returns the number of characters inserted.
  int replaceSelection(const QString& text);

  // The line holding pos wraps with its rows after the first under the character at pos (a
  // hanging indent), held between a little way in and a third of the width.
  void setLineHang(int pos);
  // The length characters from pos, within its line, are drawn in style (ChatViewText's lead).
  void setLineLead(int pos, int length, TextStyle style);

  void setTextLimit(int characters); // 65536 by default
  int textLimit() const { return text_.limit(); }

  void setBackgroundColour(Colour colour);
  Colour backgroundColour() const { return background_; }

  // Puts the selection on the clipboard as plain text with '\n' line ends; nothing when empty.
  void copySelection();

  void scrollToBottom();
  void scrollLineDown();
  void scrollCaretIntoView();
  int topLine() const;
  bool isScrolledToBottom() const { return at_bottom_; }

  // Lines appended since the view left the bottom that lie below its last whole line on screen,
  // as its mark says (0 at the bottom); the mark itself, shown while that is above 0.
  int newLinesBelow() const { return new_below_; }
  const QWidget* newLinesMark() const;
  // The line after which the marker rule stands, or -1 when there is none (nothing came while the
  // view was out of sight, or that line was trimmed away).
  int markerLine() const;

  // The caret position nearest to a point of the viewport, and the character under it (-1 where
  // there is none); the rectangle of a character in viewport coordinates, empty when it is not on
  // screen. The layouts of the lines on screen are made if needed.
  int positionAt(const QPoint& viewport_point);
  int characterAt(const QPoint& viewport_point);
  // The line shown at a point of the viewport, -1 where there is none.
  int lineAt(const QPoint& viewport_point);
  QRect characterRect(int pos);

  // How many line layouts (each a run of text shaping) the view has made so far.
  std::uint64_t layoutsMade() const;

signals:
  // A press and a release on the same link without a drag: once per tap, never on hover.
  void linkActivated(int start, int end);
  // A press and a release on the same line without a drag, anywhere but on a link, once per tap
  // (a double tap is one): after penUp.
  void lineTapped(int line);
  void focusLost();
  // The pen or left button was released over the view (a tap on its mark of new lines
  // included). Emitted after the drag has set the
  // selection's final extent and before the view ends the drag and checks for a link tap, so a
  // handler may take the selection or collapse it.
  void penUp();
  // The text changed: start, removed and added characters (for accessibility and tests).
  void textEdited(int start, int removed, int added);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  struct PlacedLine {
    int line = 0;
    int y = 0; // top in viewport coordinates
  };

  void textChanged(int start, int removed, int added);
  void showTextChange();
  bool withinFrame() const;
  void paceToFrame();
  void endFrame();
  void scheduleScrollBarSync();
  void syncScrollBar();
  void setScrollBar(int maximum, int value);
  void estimateScrollBar();
  void setTopLine(int line);
  std::vector<PlacedLine> placeLines() const;
  std::vector<PlacedLine> placeLines(bool from_bottom) const;
  int bottomTopLine() const;
  int hitTest(const QPoint& viewport_point, bool on_character);
  LinkRange linkUnder(const QPoint& viewport_point);
  int lineWidth() const;
  std::uint64_t lastSerial() const { return text_.lineSerial(text_.lineCount() - 1); }
  // Reading back and the marker (chat_view_reading.cpp).
  void makeNewLinesMark();
  void leaveBottom();
  void updateNewLinesMark();
  void placeNewLinesMark();
  std::uint64_t lastWholeLineShown() const;
  void readingChanged(bool reading);
  struct MarkerGap {
    int below_line = -1; // the line the marker stands above, or -1
    int height = 0;
    int above(int line) const { return line == below_line ? height : 0; }
  };
  MarkerGap markerGap() const;
  void paintMarker(QPainter& painter, const std::vector<PlacedLine>& placed) const;

  ChatViewText text_;
  std::unique_ptr<ChatViewLayoutCache> layouts_;
  Colour background_ = 0xFFFFFF;
  std::uint64_t top_serial_ = 0; // first line on screen, unless at the bottom
  bool at_bottom_ = true;
  std::uint64_t last_when_left_bottom_ = 0; // the last line's serial as the view left the bottom
  int new_below_ = 0;
  QPushButton* new_lines_mark_ = nullptr;
  bool being_read_ = false;  // on screen in the active window
  bool seen_before_ = false; // it has been read and gone out of sight at least once
  std::uint64_t last_seen_ = 0; // the last line's serial as it went out of sight
  static constexpr std::uint64_t no_marker = ~std::uint64_t{0};
  std::uint64_t marker_after_ = no_marker;
  bool sync_pending_ = false;
  bool syncing_ = false;
  bool estimated_ = false; // the scroll bar's range was set while hidden, without layout
  QElapsedTimer last_paint_;
  QTimer frame_end_; // runs while a text change waits for the end of the frame
  // Pointer state between press and release.
  bool dragging_ = false;
  bool moved_ = false;
  bool second_press_ = false; // of a double tap
  QPoint press_point_;
  int press_pos_ = 0;
  LinkRange press_link_;
};
