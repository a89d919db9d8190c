#include "platform/soft_key_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "resources/resources.h"

namespace {

// The narrowest a key can be with its whole text inside the style's margins.
int width_for_text(const QPushButton* key) {
  QStyleOptionButton option;
  option.initFrom(key);
  option.text = key->text();
  option.features = QStyleOptionButton::Flat;
  constexpr int kProbe = 1000;
  option.rect = QRect(0, 0, kProbe, key->sizeHint().height());
  const QRect contents = key->style()->subElementRect(QStyle::SE_PushButtonContents, &option, key);
  return key->fontMetrics().horizontalAdvance(key->text()) + (kProbe - contents.width());
}

}  // namespace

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
    // Never narrower than the text, and the bar's width shared by what each text needs: equal
    // shares would cut "Remove" in a narrow window or with a large font.
    const int needed = width_for_text(key);
    key->setMinimumWidth(needed);
    row->addWidget(key, needed);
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
