// Widgets for the template control kinds.
#include "platform/dialog_controls.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

#include "platform/input_panel.h"
#include "resources/app_icon.h"

namespace {

// A null text becomes an empty string, so the makers below need no check for controls without a
// label.
QString text_of(const DialogControl& control) {
  return control.text ? QString::fromUtf8(control.text) : QString();
}

// Lets typed digits and control keys through and drops every other typed character; text set by
// the program or pasted is not filtered, as on the handheld (a "-1" default stays editable).
class DigitsOnlyFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const QString typed = static_cast<QKeyEvent*>(event)->text();
      // The first character tells typed text from control keys: arrow keys carry no text and
      // Backspace no printable one, so both reach the edit. "7" passes, while "a" and "-" are
      // swallowed by returning true.
      const bool printable = !typed.isEmpty() && typed.at(0).isPrint();
      if (printable && !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); }))
        return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

QLineEdit* make_edit(const DialogControl& control, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  if (control.kind == ControlKind::MaskedEdit) edit->setEchoMode(QLineEdit::Password);
  if (control.kind == ControlKind::NumberEdit) {
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The edit is the filter's parent, so the filter lives as long as the widget it watches.
    edit->installEventFilter(new DigitsOnlyFilter(edit));
  }
  return edit;
}

QLabel* make_label(const DialogControl& control, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Without this Qt guesses the format, and a label that looks like HTML would be rendered instead
  // of shown as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(text_of(control));
  return label;
}

QGroupBox* make_group(const DialogControl& control, QWidget* parent) {
  auto* group = new QGroupBox(text_of(control), parent);
  group->setAlignment(Qt::AlignHCenter);
  // A frame drawn behind its neighbours: taps go to the controls it surrounds.
  group->setAttribute(Qt::WA_TransparentForMouseEvents);
  return group;
}

QCheckBox* make_check_box(const DialogControl& control, QWidget* parent) {
  auto* box = new QCheckBox(text_of(control), parent);
  box->setLayoutDirection(Qt::RightToLeft);  // text first, box at the right end
  return box;
}

// Keeps the items of a sorted drop-down in case-insensitive order as they are added.
void keep_sorted(QComboBox* combo) {
  // A new combo box has a QStandardItemModel; with another kind of model the items stay in
  // insertion order. A model set later is not sorted either, since the connection below belongs to
  // this one.
  auto* model = qobject_cast<QStandardItemModel*>(combo->model());
  if (!model) return;
  constexpr int kSortRole = Qt::UserRole + 100;
  model->setSortRole(kSortRole);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, combo,
                   [model](const QModelIndex&, int first, int last) {
                     for (int row = first; row <= last; ++row) {
                       QStandardItem* item = model->item(row);
                       // The folded text goes under a role of its own, so the item is still
                       // displayed in its own case. Adding "beta" and then "Alpha" compares "beta"
                       // with "alpha" and puts "Alpha" in row 0.
                       if (item) item->setData(item->text().toCaseFolded(), kSortRole);
                     }
                     // Sorting waits until the whole range has its keys, because it moves rows and
                     // first to last would no longer name the new ones. The row an item was
                     // inserted at may therefore not be where it ends up.
                     model->sort(0);
                   });
}

QComboBox* make_drop_down(const DialogControl& control, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(false);
  if (control.sorted) keep_sorted(combo);
  return combo;
}

QPushButton* make_button(const DialogControl& control, QWidget* parent) {
  auto* button = new QPushButton(text_of(control), parent);
  const bool is_default = control.kind == ControlKind::DefaultPushButton;
  button->setDefault(is_default);
  // Qt makes buttons in a QDialog auto-default, so one with the focus would take Enter; switching
  // that off leaves Enter to the template's default button.
  button->setAutoDefault(is_default);
  return button;
}

QLabel* make_icon(const DialogControl& control, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The control's text is the icon's number; text that is not a number counts as 0.
  label->setPixmap(app_icon(text_of(control).toInt()).pixmap(32, 32));
  label->setScaledContents(true);
  label->setAccessibleName(QString::fromUtf8(resource_string(IDS_APP_NAME)));
  return label;
}

// The report view of a list-view control: whole rows chosen, every row one line high (which
// lets a view of many thousand rows lay out only those on screen), sorted by a tap on a header.
QTreeView* make_list_view(QWidget* parent) {
  auto* view = new QTreeView(parent);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSortingEnabled(true);
  return view;
}

// An empty, hidden stand-in for the handheld's input-panel control; the panel itself follows the
// focus among the edits of the control's parent.
QWidget* make_input_panel(QWidget* parent) {
  auto* control = new QWidget(parent);
  control->setObjectName(QStringLiteral("SIPPREF"));
  new InputPanel(parent);
  return control;
}

QWidget* make_widget(const DialogControl& control, QWidget* parent) {
  switch (control.kind) {
    case ControlKind::Edit:
    case ControlKind::MaskedEdit:
    case ControlKind::NumberEdit: return make_edit(control, parent);
    case ControlKind::Static: return make_label(control, parent);
    case ControlKind::GroupBox: return make_group(control, parent);
    case ControlKind::CheckBoxLeftText: return make_check_box(control, parent);
    case ControlKind::DropDown: return make_drop_down(control, parent);
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: return make_button(control, parent);
    case ControlKind::Icon: return make_icon(control, parent);
    case ControlKind::InputPanel: return make_input_panel(parent);
    case ControlKind::ListView: return make_list_view(parent);
  }
  return new QWidget(parent);
}

}  // namespace

QWidget* dialog_control_create(const DialogControl& control, QWidget* parent) {
  QWidget* widget = make_widget(control, parent);
  widget->setEnabled(!control.disabled);
  // An explicit hide lasts when the parent is shown, so the control stays hidden until it is shown
  // itself.
  if (control.hidden) widget->hide();
  if (control.id != CONTROL_NO_ID) widget->setProperty("control_id", control.id);
  return widget;
}
