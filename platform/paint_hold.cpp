#include "platform/paint_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Qt asks a window to repaint with one posted UpdateRequest, and posts no other until that one
// has been delivered: taking it here keeps the window's marked regions as they are, and
// posting it again later paints them.
class PaintHold : public QObject {
 public:
  PaintHold() {
    limit_.setSingleShot(true);
    // A coarse timer may fire up to 5% late; the limit is what keeps painting going.
    limit_.setTimerType(Qt::PreciseTimer);
    connect(&limit_, &QTimer::timeout, this, &PaintHold::end);
  }

  void begin(std::chrono::milliseconds at_most) {
    if (held_) return;
    held_ = true;
    QCoreApplication::instance()->installEventFilter(this);
    limit_.start(at_most);
  }

  void end() {
    if (!held_) return;
    held_ = false;
    limit_.stop();
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QPointer<QObject>& window : std::exchange(waiting_, {}))
      if (window != nullptr)
        QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  }

  bool held() const { return held_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest) return false;
    if (std::find(waiting_.begin(), waiting_.end(), watched) == waiting_.end())
      waiting_.emplace_back(watched);
    return true;
  }

 private:
  bool held_ = false;
  QTimer limit_;
  std::vector<QPointer<QObject>> waiting_;
};

// Made at the first hold and kept: the dispatch asks at every line whether a hold runs, which
// must cost no more than reading a pointer.
PaintHold* the_hold = nullptr;

}  // namespace

void paint_hold_begin(std::chrono::milliseconds at_most) {
  // Without an application (the model's own tests) nothing paints, so nothing waits.
  if (QCoreApplication::instance() == nullptr) return;
  if (the_hold == nullptr) the_hold = new PaintHold;
  the_hold->begin(at_most);
}

void paint_hold_end() {
  if (the_hold != nullptr) the_hold->end();
}

bool paint_held() { return the_hold != nullptr && the_hold->held(); }
