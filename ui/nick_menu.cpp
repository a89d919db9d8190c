// The nick lists' tap-and-hold menu (kNickMenu).
#include "ui/input_line.h"

#include "client/client_state.h"
#include "platform/gesture.h"
#include "platform/list_box.h"
#include "resources/resources.h"
#include "ui/client_widgets.h"
#include "ui/tab_menu.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

constexpr char kGestureProperty[] = "tarnwickNickGesture";

void show_nick_menu(ListBox* list, QPoint viewport_pos) {
  QMenu menu(list);
  fill_resource_menu(menu, kNickMenu);
  QAction* chosen = menu.exec(list->viewport()->mapToGlobal(viewport_pos));
  if (chosen == nullptr || list == nullptr) return;
  nick_menu_command(list, chosen->data().toInt());
  // Typing goes on in the input line, after Kick's prompt too.
  client_focus_input_line();
}

// Watches every nick list it is installed on (the list, its view and the view's viewport). The
// hold gesture goes onto the viewport, which receives the pen; it is attached at the first event
// that reaches a list with a view, since a list makes its view only when first shown.
class NickMenuFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* /*event*/) override {
    ListBox* list = list_of(watched);
    if (list != nullptr && list->hasView() && !list->property(kGestureProperty).toBool())
      attach(list);
    return false;
  }

 private:
  // The list itself, or the list of a view or viewport it watches.
  static ListBox* list_of(QObject* watched) {
    for (int up = 0; watched != nullptr && up < 3; ++up, watched = watched->parent())
      if (auto* list = qobject_cast<ListBox*>(watched)) return list;
    return nullptr;
  }

  static void attach(ListBox* list) {
    list->setProperty(kGestureProperty, true);
    HoldGesture* gesture = watch_hold_gesture(list->viewport());
    QObject::connect(gesture, &HoldGesture::recognized, list, [list](int result, QPoint pos) {
      if (result != GESTURE_CONTEXT_MENU) return;
      // Opened once the list has taken the press, so the entry under the pen is the selected one.
      QPointer<ListBox> guard(list);
      QTimer::singleShot(0, list, [guard, pos] {
        if (guard != nullptr) show_nick_menu(guard, pos);
      });
    });
  }
};

}  // namespace

QObject* nick_menu_install(QWidget* window) {
  auto* filter = new NickMenuFilter(window);
  client_widgets().nick_list_proc = filter;
  return filter;
}
