// Tap-and-hold: pressing a control for 500 ms without moving, or right-clicking it, reports the
// context-menu gesture with the point where it happened.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QWidget;

inline constexpr int GESTURE_CONTEXT_MENU = 1000;  // the result a recognised gesture reports
inline constexpr int GESTURE_HOLD_MS = 500;

class HoldGesture : public QObject {
  Q_OBJECT

 public:
  // Watches target (installs itself as its event filter; target owns this object).
  explicit HoldGesture(QWidget* target);

 signals:
  // result is GESTURE_CONTEXT_MENU; pos is in the target's coordinates.
  void recognized(int result, const QPoint& pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> target_;
  QTimer hold_timer_;
  QPoint press_pos_;
};

// Convenience: the gesture object now watching target.
HoldGesture* watch_hold_gesture(QWidget* target);
