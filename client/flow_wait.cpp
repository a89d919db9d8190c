#include "client/flow_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <thread>

namespace {

bool waiting = false;

bool is_user_input(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// Only widgets take the user's input; open's children are widgets inside it.
bool is_within(const QObject* object, const QObject* open) {
  if (open == nullptr || !object->isWidgetType()) return false;
  for (const QObject* inside = object; inside != nullptr; inside = inside->parent())
    if (inside == open) return true;
  return false;
}

// Drops the user's input, but what goes to open, for as long as it is installed.
class InputBlock : public QObject {
 public:
  explicit InputBlock(const QObject* open) : open_(open) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputBlock() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  // The window system's event reaches the top-level window first, which hands it on to the
  // widget under the pen or with the focus: the decision is taken there.
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!is_user_input(event->type()) || receiver->isWindowType()) return false;
    return !is_within(receiver, open_.data());
  }

 private:
  QPointer<const QObject> open_;
};

}  // namespace

int run_while_window_waits(const std::function<int()>& work, const QObject* open) {
  if (QCoreApplication::instance() == nullptr || waiting) return work();
  waiting = true;
  int result = -1;
  {
    InputBlock block(open);
    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::thread helper([&] {
      result = work();
      finished.store(true);
      QMetaObject::invokeMethod(
          &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Input is let in to be dropped by the block: excluded, it would wait in the window
    // system's queue and run once the flow has ended.
    if (!finished.load()) loop.exec();
    helper.join();
  }
  waiting = false;
  return result;
}

bool flow_waiting() { return waiting; }
