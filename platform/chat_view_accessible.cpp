/*
 * Answers a screen reader's questions about a ChatView by passing them on to the view, and keeps
 * no text or selection of its own. Qt calls the factory for an object, gets a ChatViewAccessible
 * when the object is a ChatView, and reaches the text methods through interface_cast(). Offsets
 * are positions in the view's whole text; points and rectangles are turned between viewport and
 * screen coordinates on the way.
 */
#include "platform/chat_view_accessible.h"

#include "platform/chat_view.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>
#include <mutex>

namespace {

class ChatViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit ChatViewAccessible(ChatView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

  // The cast to the text base has to come before the pointer turns into void*: that base lies at
  // another address in the object than the class itself.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value)
      return view()->text();
    return QAccessibleWidget::text(t);
  }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    // An empty selection is reported as none, in step with selectionCount(); it reads 0 to 0, as
    // does an index other than 0.
    bool has = index == 0 && view()->selectionEnd() > view()->selectionStart();
    *start = has ? view()->selectionStart() : 0;
    *end = has ? view()->selectionEnd() : 0;
  }
  int selectionCount() const override {
    return view()->selectionEnd() > view()->selectionStart() ? 1 : 0;
  }
  void addSelection(int start, int end) override { view()->setSelection(start, end); }
  void removeSelection(int index) override {
    if (index == 0)
      view()->setSelection(view()->selectionEnd(), view()->selectionEnd());
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0)
      view()->setSelection(start, end);
  }
  int cursorPosition() const override { return view()->selectionEnd(); }
  void setCursorPosition(int position) override { view()->setSelection(position, position); }
  QString text(int start, int end) const override { return view()->textRange(start, end); }
  int characterCount() const override { return view()->textLength(); }
  QRect characterRect(int offset) const override {
    QRect rect = view()->characterRect(offset);
    if (rect.isEmpty())
      return {};
    return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return view()->characterAt(view()->viewport()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int) override {
    view()->setSelection(start, start);
    view()->scrollCaretIntoView();
  }
  QString attributes(int offset, int* start, int* end) const override {
    const ChatViewText& content = view()->content();
    *start = *end = offset;
    if (offset < 0 || offset >= content.length())
      return {};
    // The range starts at 0 and so does its first run, so for an offset that passed the test above
    // std::prev() has a run to point at. With runs at 0 and 12, offset 5 gives 0 to 12.
    const std::vector<StyleRun> runs = content.runsIn(0, content.length());
    auto run = std::upper_bound(runs.begin(), runs.end(), offset,
                                [](int p, const ColourRun& r) { return p < r.start; });
    *end = run == runs.end() ? content.length() : run->start;
    *start = std::prev(run)->start;
    Colour c = std::prev(run)->colour;
    // Red is the lowest byte: 0x2828C6 gives 198,40,40.
    return QStringLiteral("fg-color:%1,%2,%3;").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg(c >> 16);
  }

private:
  ChatView* view() const { return static_cast<ChatView*>(widget()); }
};

QAccessibleInterface* chat_view_factory(const QString&, QObject* object) {
  if (auto* view = qobject_cast<ChatView*>(object))
    return new ChatViewAccessible(view);
  return nullptr;
}

} // namespace

void install_chat_view_accessibility() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(chat_view_factory); });
}
