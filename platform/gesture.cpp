/*
 * Reports a context-menu gesture from a widget's mouse events, which it observes as an event
 * filter without consuming them. A left press stores its position and starts a single-shot timer;
 * if nothing stops the timer, its timeout emits that position. A right press reports at once.
 */
#include "platform/gesture.h"

#include <QMouseEvent>
#include <QWidget>

namespace {

// A pen wobbles a little while held; more than this is a drag, not a hold.
constexpr int kHoldSlopPixels = 5;

}  // namespace

HoldGesture::HoldGesture(QWidget* target) : QObject(target), target_(target) {
  hold_timer_.setSingleShot(true);
  hold_timer_.setInterval(GESTURE_HOLD_MS);
  connect(&hold_timer_, &QTimer::timeout, this,
          [this] { emit recognized(GESTURE_CONTEXT_MENU, press_pos_); });
  target->installEventFilter(this);
}

bool HoldGesture::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      if (mouse->button() == Qt::RightButton) {
        // Ends a hold still pending from the left button, which would otherwise report a second
        // gesture.
        hold_timer_.stop();
        emit recognized(GESTURE_CONTEXT_MENU, pos);
      } else if (mouse->button() == Qt::LeftButton) {
        press_pos_ = pos;
        hold_timer_.start();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint moved = mouse->position().toPoint() - press_pos_;
      // Horizontal and vertical distance are added: 3 and 2 pixels make 5 and keep the hold, 4 and
      // 2 make 6 and end it.
      if (hold_timer_.isActive() && moved.manhattanLength() > kHoldSlopPixels) hold_timer_.stop();
      break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Hide:
    case QEvent::FocusOut:
      hold_timer_.stop();
      break;
    default:
      break;
  }
  // The control's own handling always goes on: the gesture only watches.
  return false;
}

HoldGesture* watch_hold_gesture(QWidget* target) { return new HoldGesture(target); }
