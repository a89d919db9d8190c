#include "app/window_dump.h"

#include "client/client_state.h"
#include "ui/client_widgets.h"
#include "platform/chat_view.h"
#include "platform/line_edit.h"
#include "platform/list_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/profile_manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kDumpIntervalMs = 100;

QString geometry_of(const QWidget* window, const QWidget* widget) {
  if (widget == nullptr || !widget->isVisible()) return QStringLiteral("-");
  const QPoint at = widget->mapTo(window, QPoint(0, 0));
  return QStringLiteral("%1\t%2\t%3\t%4").arg(at.x()).arg(at.y()).arg(widget->width()).arg(widget->height());
}

// The widget keys go to, by its object name (its class when it has none), and the title of a
// modal box in front: what a test that types must know before it types.
void dump_focus(QStringList& out) {
  const QWidget* focus = QApplication::focusWidget();
  QString name = focus != nullptr ? focus->objectName() : QStringLiteral("-");
  if (name.isEmpty()) name = QString::fromLatin1(focus->metaObject()->className());
  out << QStringLiteral("focus\t%1").arg(name);
  if (const QWidget* modal = QApplication::activeModalWidget())
    out << QStringLiteral("modal\t%1").arg(modal->windowTitle());
}

// The dump is one row per line with fields between tabs: a backslash and the control characters
// of a field (what a paste can leave in the input line) are written as escapes, "\\" and "\xNN".
QString escaped_field(const QString& text) {
  QString field;
  field.reserve(text.size());
  for (QChar c : text) {
    if (c == u'\\')
      field += QStringLiteral("\\\\");
    else if (c.unicode() < 0x20)
      field += QStringLiteral("\\x%1").arg(static_cast<uint>(c.unicode()), 2, 16, QChar(u'0'));
    else
      field += c;
  }
  return field;
}

void dump_tab(QStringList& out, TabControl* tabs, int index) {
  ChatWindow* chat = nullptr;
  const QString prefix = QString::number(index);
  out << QStringLiteral("tab\t%1\t%2\t%3").arg(prefix).arg(tabs->currentSelection() == index).arg(tabs->itemText(index));
  const QRect rect = tabs->tabRect(index).translated(tabs->mapTo(tabs->window(), QPoint(0, 0)));
  out << QStringLiteral("tabrect\t%1\t%2\t%3\t%4\t%5").arg(prefix).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
  if (chat_window_get(tabs, index, &chat) != 0) return;
  // A tab never shown has no view yet: its lines are read where they are kept.
  for (const QString& line : chat_window_text(*chat).text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    out << QStringLiteral("line\t%1\t%2").arg(prefix, line);
  if (ListBox* list = chat_window_nick_list(chat))
    for (int i = 0; i < list->count(); ++i)
      out << QStringLiteral("nick\t%1\t%2").arg(prefix, list->textAt(i));
}

// One line per text line, so a box's text keeps to its row.
QString escaped(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")); }

void dump_manager(QStringList& out, const ProfileManager& manager) {
  for (std::size_t slot = 0; slot < manager.rows().size(); ++slot) {
    const QCheckBox* row = manager.rows()[slot];
    out << QStringLiteral("row\t%1\t%2\t%3").arg(slot).arg(row->isChecked()).arg(row->text());
  }
  for (const QLabel* label : manager.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    out << QStringLiteral("label\t%1").arg(escaped(label->text()));
}

// The message boxes on screen, their buttons where a pen would tap them (screen coordinates).
void dump_boxes(QStringList& out) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    const auto* box = qobject_cast<QMessageBox*>(top);
    if (box == nullptr || !box->isVisible()) continue;
    out << QStringLiteral("box\t%1\t%2").arg(box->windowTitle(), escaped(box->text()));
    for (const QAbstractButton* button : box->buttons()) {
      const QPoint at = button->mapToGlobal(QPoint(0, 0));
      out << QStringLiteral("boxbutton\t%1\t%2\t%3\t%4\t%5")
                 .arg(at.x()).arg(at.y()).arg(button->width()).arg(button->height())
                 .arg(button->text().remove(QLatin1Char('&')));
    }
  }
}

QString snapshot(QWidget* window) {
  const ClientState& state = client_state();
  const ClientWidgets& widgets = client_widgets();
  QStringList out;
  out << QStringLiteral("title\t%1").arg(window->windowTitle());
  const QRect frame = window->geometry();
  out << QStringLiteral("window\t%1\t%2\t%3\t%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
  out << QStringLiteral("connected\t%1").arg(state.connected.load());
  dump_focus(out);
  if (widgets.input_line != nullptr)
    out << QStringLiteral("input\t%1\t%2").arg(geometry_of(window, widgets.input_line), escaped_field(widgets.input_line->text()));
  out << QStringLiteral("send\t%1").arg(geometry_of(window, widgets.send_button));
  out << QStringLiteral("close\t%1").arg(geometry_of(window, widgets.close_button));
  out << QStringLiteral("tablist\t%1\t%2")
             .arg(geometry_of(window, widgets.tab_list_button),
                  widgets.tab_list_button ? widgets.tab_list_button->text() : QString());
  if (TabControl* tabs = widgets.tab_control)
    out << QStringLiteral("tabbar\t%1").arg(geometry_of(window, tabs));
  if (widgets.menu_bar != nullptr)
    for (int i = 0; QPushButton* key = widgets.menu_bar->key(i); ++i)
      out << QStringLiteral("key\t%1\t%2").arg(geometry_of(window, key), key->text());
  if (TabControl* tabs = widgets.tab_control)
    for (int i = 0; i < tabs->itemCount(); ++i) dump_tab(out, tabs, i);
  if (const auto* manager = qobject_cast<const ProfileManager*>(window)) dump_manager(out, *manager);
  dump_boxes(out);
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Written whole or not at all, so a reader never sees half a snapshot.
void write_file(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(bytes);
  file.commit();
}

}  // namespace

void window_dump_start(QWidget* window) {
  const QString dump_path = qEnvironmentVariable("TARNWICK_WINDOW_DUMP");
  const QString grab_path = qEnvironmentVariable("TARNWICK_WINDOW_GRAB");
  if (dump_path.isEmpty() && grab_path.isEmpty()) return;
  auto* timer = new QTimer(window);
  auto last = std::make_shared<QString>();
  QPointer<QWidget> guard(window);
  QObject::connect(timer, &QTimer::timeout, window, [guard, dump_path, grab_path, last] {
    if (guard == nullptr) return;
    const QString now = snapshot(guard);
    if (now == *last) return;
    *last = now;
    // The picture first: once the text shows a state, its picture is already there.
    if (!grab_path.isEmpty()) guard->grab().save(grab_path, "PNG");
    if (!dump_path.isEmpty()) write_file(dump_path, now.toUtf8());
  });
  timer->start(kDumpIntervalMs);
}
