#include "platform/soft_key_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

#include "resources/resources.h"

SoftKeyBar* SoftKeyBar::create(int bar_id, QWidget* parent) {
  if (resource_menu_bar(bar_id) == nullptr) return nullptr;
  return new SoftKeyBar(bar_id, parent);
}

SoftKeyBar::SoftKeyBar(int bar_id, QWidget* parent) : QWidget(parent), bar_id_(bar_id) {
  const MenuBar& bar = *resource_menu_bar(bar_id);
  setAccessibleName(QStringLiteral("Soft keys"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const MenuBarButton& button : bar.buttons) {
    if (bar.separated && !keys_.empty()) {
      auto* line = new QFrame(this);
      line->setFrameShape(QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      row->addWidget(line);
    }
    const char* text = resource_string(button.string_id);
    auto* key = new QPushButton(QString::fromUtf8(text ? text : ""), this);
    key->setAccessibleName(key->text());
    key->setFlat(true);
    // A key that kept the focus after a tap would take the next typed blank as another tap.
    key->setFocusPolicy(Qt::NoFocus);
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(key);
    const int index = static_cast<int>(keys_.size());
    keys_.push_back(key);
    menus_.push_back(button.menu_id != 0 ? build_menu(button.menu_id) : nullptr);
    if (menus_.back() != nullptr) {
      connect(key, &QPushButton::clicked, this, [this, index] { open_menu(index); });
    } else {
      const int id = button.command;
      connect(key, &QPushButton::clicked, this, [this, id] { emit command(id); });
    }
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QMenu* SoftKeyBar::build_menu(int menu_id) {
  const Menu* menu = resource_menu(menu_id);
  if (menu == nullptr || menu->popups.empty()) return nullptr;
  const MenuPopup& popup = menu->popups.front();
  auto* qmenu = new QMenu(QString::fromUtf8(popup.text ? popup.text : ""), this);
  for (const MenuItem& item : popup.items) {
    if (item.is_separator) {
      qmenu->addSeparator();
      continue;
    }
    const int id = item.id;
    QAction* action = qmenu->addAction(QString::fromUtf8(item.text ? item.text : ""));
    connect(action, &QAction::triggered, this, [this, id] { emit command(id); });
  }
  return qmenu;
}

void SoftKeyBar::open_menu(int i) {
  QMenu* menu = keyMenu(i);
  if (menu == nullptr) return;
  // The bar sits at the bottom of the window, so the popup opens upwards from the key.
  QPushButton* owner = keys_[i];
  const QSize size = menu->sizeHint();
  const QPoint top_right = owner->mapToGlobal(QPoint(owner->width(), 0));
  menu->popup(QPoint(std::max(0, top_right.x() - size.width()), top_right.y() - size.height()));
}

int SoftKeyBar::barHeight() const { return sizeHint().height(); }

QPushButton* SoftKeyBar::key(int i) const {
  return i >= 0 && i < keyCount() ? keys_[i] : nullptr;
}

QMenu* SoftKeyBar::keyMenu(int i) const {
  return i >= 0 && i < keyCount() ? menus_[i] : nullptr;
}
