#include "client/flow_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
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

// Drops the user's input for as long as it is installed.
class InputBlock : public QObject {
 public:
  InputBlock() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputBlock() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return is_user_input(event->type()); }
};

}  // namespace

int run_while_window_waits(const std::function<int()>& work) {
  if (QCoreApplication::instance() == nullptr || waiting) return work();
  waiting = true;
  int result = -1;
  {
    InputBlock block;
    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::thread helper([&] {
      result = work();
      finished.store(true);
      QMetaObject::invokeMethod(
          &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!finished.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    helper.join();
  }
  waiting = false;
  return result;
}

bool flow_waiting() { return waiting; }
