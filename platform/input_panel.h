// Raises the virtual keyboard while an edit of a window has the focus, where the platform has
// one (Qt's input method); does nothing where there is none.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class InputPanel : public QObject {
  Q_OBJECT

 public:
  // Watches the focus inside window; window owns this object.
  explicit InputPanel(QWidget* window);
  ~InputPanel() override;

  // True while an edit inside the window has the focus (the panel was asked to show).
  bool panelRequested() const { return requested_; }

 private:
  void on_focus_changed(QWidget* old, QWidget* now);
  QPointer<QWidget> window_;
  bool requested_ = false;
};
