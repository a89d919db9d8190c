#include "app/window_dump.h"

#include "client/own_echoes.h"

#include "client/client_state.h"
#include "ui/client_widgets.h"
#include "platform/chat_view.h"
#include "platform/line_edit.h"
#include "platform/link_scan.h"
#include "platform/list_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/message_view.h"
#include "ui/profile_manager.h"

#include <QApplication>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QHeaderView>
#include <QTreeView>
#include <QTimer>
#include <QWidget>

namespace {

// A state that comes and goes between two ticks is not recorded.
constexpr int kDumpIntervalMs = 100;

// Position within window and size as four fields, or a single "-" for a widget that is null or not
// visible; a reader has to accept both shapes.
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

QString hex_colour(Colour colour) {
  return QStringLiteral("#%1%2%3")
      .arg(colour & 0xFF, 2, 16, QChar(u'0'))
      .arg((colour >> 8) & 0xFF, 2, 16, QChar(u'0'))
      .arg((colour >> 16) & 0xFF, 2, 16, QChar(u'0'));
}

QString hex_colour(const QColor& colour) { return colour.name(QColor::HexRgb); }

// The lines drawn bold from their first character (a mention's mark, or a line that begins in
// bold), with their colour and the view's background: what a reader sees set apart.
void dump_line_marks(QStringList& out, const QString& prefix, const ChatViewText& text,
                     Colour background) {
  for (int line = 0; line < text.lineCount(); ++line) {
    const int start = text.lineStart(line);
    if (start == text.lineEnd(line)) continue;
    const TextStyle style = text.styleAt(start);
    if ((style.effects & EFFECT_BOLD) == 0) continue;
    out << QStringLiteral("linemark\t%1\t%2\t%3\t%4")
               .arg(prefix, hex_colour(style.colour), hex_colour(background),
                    text.range(start, text.lineEnd(line)));
  }
}

// A tab marked for unseen lines: "news" or "mention", the colour its text is drawn in, and the
// bar's background.
void dump_tab_mark(QStringList& out, const QString& prefix, const TabControl& tabs, int index) {
  if (!tabs.isHighlighted(index)) return;
  out << QStringLiteral("tabmark\t%1\t%2\t%3\t%4")
             .arg(prefix, tabs.isMentioned(index) ? QStringLiteral("mention") : QStringLiteral("news"),
                  hex_colour(tabs.itemTextColour(index)),
                  hex_colour(tabs.palette().color(QPalette::Window)));
}

QString line_text(const ChatView& view, int line) {
  const ChatViewText& text = view.content();
  return escaped_field(view.textRange(text.lineStart(line), text.lineEnd(line)));
}

// Where the reader of a view on screen is: at the bottom or not, its first line on screen, and the
// mark of new lines below (where a pen would tap it, in window coordinates); the marker line, for
// any view, by the line it follows.
void dump_reading(QStringList& out, const QWidget* window, const QString& prefix, const ChatView& view) {
  if (view.isVisible()) {
    const int top = view.topLine();
    out << QStringLiteral("view\t%1\t%2\t%3\t%4").arg(prefix).arg(view.isScrolledToBottom()).arg(top).arg(line_text(view, top));
    if (const QWidget* mark = view.newLinesMark(); mark != nullptr && mark->isVisible())
      out << QStringLiteral("below\t%1\t%2\t%3").arg(prefix, geometry_of(window, mark), mark->property("text").toString());
  }
  if (const int marker = view.markerLine(); marker >= 0)
    out << QStringLiteral("marker\t%1\t%2\t%3").arg(prefix).arg(marker).arg(line_text(view, marker));
}

// Where the middle character of each link of a shown line stands (window coordinates), for a
// pen to tap the link.
void dump_links(QStringList& out, const QString& prefix, ChatView& view, int line) {
  const ChatViewText& text = view.content();
  const int start = text.lineStart(line);
  const QString shown = text.range(start, text.lineEnd(line));
  const std::u16string_view chars(reinterpret_cast<const char16_t*>(shown.utf16()),
                                  static_cast<std::size_t>(shown.size()));
  for (const LinkRange& link : find_links(chars)) {
    const int middle = start + static_cast<int>((link.start + link.end) / 2);
    const QRect rect = view.characterRect(middle);
    if (rect.isEmpty()) continue;
    const QPoint at = view.viewport()->mapTo(view.window(), rect.topLeft());
    out << QStringLiteral("link\t%1\t%2\t%3\t%4\t%5\t%6")
               .arg(prefix).arg(at.x()).arg(at.y()).arg(rect.width()).arg(rect.height())
               .arg(shown.mid(static_cast<int>(link.start), static_cast<int>(link.end - link.start)));
  }
}

// Where each line of a view on screen stands (its first row, window coordinates), so that a test
// can tap a line as a user would, and its links.
void dump_shown_lines(QStringList& out, const QString& prefix, ChatView& view) {
  const ChatViewText& text = view.content();
  for (int line = view.topLine(); line < text.lineCount(); ++line) {
    if (text.lineEnd(line) == text.lineStart(line)) continue;
    const QRect first = view.characterRect(text.lineStart(line));
    if (first.isEmpty()) break;
    const QPoint at = view.viewport()->mapTo(view.window(), QPoint(0, first.y()));
    out << QStringLiteral("shown\t%1\t%2\t%3\t%4\t%5\t%6")
               .arg(prefix).arg(at.x()).arg(at.y()).arg(view.viewport()->width())
               .arg(first.height()).arg(line_text(view, line));
    dump_links(out, prefix, view, line);
  }
}

// How each line's first word after its stamp is drawn (the sender's nick of a message): its
// colour "#rrggbb" and 1 when bold, then the line, so a test can tell nicks apart by look.
void dump_leads(QStringList& out, const QString& prefix, const ChatViewText& text) {
  for (int i = 0; i < text.lineCount(); ++i) {
    const int start = text.lineStart(i);
    const QString line = text.range(start, text.lineEnd(i));
    const bool stamped = line.size() > 11 && line.startsWith(u'[') && line.mid(9, 2) == u"] ";
    const int lead = stamped ? 11 : 0;
    if (line.size() <= lead) continue;
    const TextStyle style = text.styleAt(start + lead);
    out << QStringLiteral("lead\t%1\t%2\t%3\t%4")
               .arg(prefix, hex_colour(style.colour))
               .arg((style.effects & EFFECT_BOLD) != 0 ? 1 : 0)
               .arg(line);
  }
}

// Where the shown nick list's entries lie in the window, for a pen to hold one. A list that was
// never shown has no view, and asking for its places would make one.
void dump_nick_places(QStringList& out, ListBox* list, const QString& prefix) {
  if (list == nullptr || !list->isVisible() || !list->hasView()) return;
  QWidget* viewport = list->viewport();
  for (int i = 0; i < list->count(); ++i) {
    const QRect rect = list->visualRect(list->model()->index(i, 0));
    const QPoint at = viewport->mapTo(viewport->window(), rect.topLeft());
    out << QStringLiteral("nickrect\t%1\t%2\t%3\t%4\t%5\t%6")
               .arg(prefix).arg(at.x()).arg(at.y()).arg(rect.width()).arg(rect.height())
               .arg(list->textAt(i));
  }
}

void dump_tab(QStringList& out, TabControl* tabs, int index) {
  ChatWindow* chat = nullptr;
  const QString prefix = QString::number(index);
  out << QStringLiteral("tab\t%1\t%2\t%3").arg(prefix).arg(tabs->currentSelection() == index).arg(tabs->itemText(index));
  const QRect rect = tabs->tabRect(index).translated(tabs->mapTo(tabs->window(), QPoint(0, 0)));
  out << QStringLiteral("tabrect\t%1\t%2\t%3\t%4\t%5").arg(prefix).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
  dump_tab_mark(out, prefix, *tabs, index);
  if (chat_window_get(tabs, index, &chat) != 0) return;
  // A tab never shown has no view yet: its lines are read where they are kept.
  const ChatViewText& text = chat_window_text(*chat);
  for (const QString& line : text.text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    out << QStringLiteral("line\t%1\t%2").arg(prefix, line);
  if (chat->view != nullptr) {
    dump_reading(out, tabs->window(), prefix, *chat->view);
    if (chat->view->isVisible()) dump_shown_lines(out, prefix, *chat->view);
  }
  dump_leads(out, prefix, text);
  dump_line_marks(out, prefix, text,
                  chat->view != nullptr ? chat->view->backgroundColour() : client_state().view_background);
  if (ListBox* list = chat_window_nick_list(chat))
    for (int i = 0; i < list->count(); ++i) {
      out << QStringLiteral("nick\t%1\t%2").arg(prefix, list->textAt(i));
      // Dimmed: the member is away.
      if (list->isDimmed(i)) out << QStringLiteral("nickdim\t%1\t%2").arg(prefix, list->textAt(i));
    }
  dump_nick_places(out, chat->nick_list, prefix);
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

QString screen_rect_of(const QWidget* widget, const QRect& rect) {
  const QPoint at = widget->mapToGlobal(rect.topLeft());
  return QStringLiteral("%1\t%2\t%3\t%4").arg(at.x()).arg(at.y()).arg(rect.width()).arg(rect.height());
}

// Open popup menus (a tab's, a nick's, the soft keys'), each entry where a pen would tap it
// (screen coordinates), whether it can be chosen, and its text.
void dump_menus(QStringList& out) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    const auto* menu = qobject_cast<QMenu*>(top);
    if (menu == nullptr || !menu->isVisible()) continue;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      out << QStringLiteral("menuitem\t%1\t%2\t%3")
                 .arg(screen_rect_of(menu, menu->actionGeometry(action)))
                 .arg(action->isEnabled())
                 .arg(escaped_field(action->text()));
    }
  }
}

// A list view's columns (where a pen would tap each header, which one sorts and which way), how
// many rows it has and the rows on screen with their cells, each where a pen would tap it (screen
// coordinates).
void dump_list_view(QStringList& out, const QTreeView& list) {
  const QHeaderView* header = list.header();
  const QAbstractItemModel* model = list.model();
  if (model == nullptr) return;
  for (int column = 0; column < model->columnCount(); ++column) {
    const QRect rect(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
    QString sorted = QStringLiteral("-");
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
      sorted = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral("up") : QStringLiteral("down");
    out << QStringLiteral("listcolumn\t%1\t%2\t%3")
               .arg(screen_rect_of(header->viewport(), rect), sorted,
                    model->headerData(column, Qt::Horizontal).toString());
  }
  out << QStringLiteral("listrows\t%1\t%2").arg(model->rowCount()).arg(list.currentIndex().row());
  const QWidget* viewport = list.viewport();
  for (QModelIndex index = list.indexAt(QPoint(1, 1)); index.isValid(); index = list.indexBelow(index)) {
    const QRect rect = list.visualRect(index);
    if (rect.top() >= viewport->height()) break;
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
      cells << escaped_field(model->index(index.row(), column).data().toString());
    out << QStringLiteral("listrow\t%1\t%2\t%3")
               .arg(index.row()).arg(screen_rect_of(viewport, QRect(0, rect.y(), viewport->width(), rect.height())),
                                     cells.join(u'\t'));
  }
}

// Dialogs other than message boxes (the text prompt, the help box, the channel list): their
// title, labels, fields, texts and lists, and their buttons in screen coordinates.
void dump_dialogs(QStringList& out) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    const auto* dialog = qobject_cast<QDialog*>(top);
    if (dialog == nullptr || !dialog->isVisible() || qobject_cast<const QMessageBox*>(top)) continue;
    out << QStringLiteral("dialog\t%1").arg(dialog->windowTitle());
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      if (label->isVisible()) out << QStringLiteral("dialoglabel\t%1").arg(escaped_field(label->text()));
    for (const QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
      if (!field->isVisible()) continue;
      out << QStringLiteral("dialogedit\t%1").arg(escaped_field(field->text()));
      out << QStringLiteral("dialogfield\t%1\t%2").arg(screen_rect_of(field, field->rect()), escaped_field(field->text()));
    }
    for (const QPlainTextEdit* text : dialog->findChildren<QPlainTextEdit*>())
      if (text->isVisible()) out << QStringLiteral("dialogtext\t%1").arg(escaped_field(text->toPlainText()));
    for (const QTreeView* list : dialog->findChildren<QTreeView*>())
      if (list->isVisible()) dump_list_view(out, *list);
    for (const QListWidget* list : dialog->findChildren<QListWidget*>())
      for (int row = 0; list->isVisible() && row < list->count(); ++row)
        out << QStringLiteral("dialogrow\t%1\t%2").arg(row == list->currentRow()).arg(escaped_field(list->item(row)->text()));
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
      if (button->isVisible())
        out << QStringLiteral("dialogbutton\t%1\t%2")
                   .arg(screen_rect_of(button, button->rect()), button->text().remove(QLatin1Char('&')));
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
  dump_menus(out);
  dump_dialogs(out);
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Written whole or not at all, so a reader never sees half a snapshot.
void write_file(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // On failure the file keeps its earlier content.
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(bytes);
  file.commit();
}

// The file holds Unix seconds and is read at every stamp, so a test moves the program's clock
// past a midnight exactly when it says; a file that cannot be read gives the system's time.
void stamp_clock_from_file(const QString& path) {
  chat_view_set_clock([path] {
    QFile file(path);
    bool read = false;
    const qint64 seconds = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong(&read) : 0;
    return read ? std::chrono::system_clock::time_point(std::chrono::seconds(seconds))
                : std::chrono::system_clock::now();
  });
}

}  // namespace

void window_dump_start(QWidget* window) {
  const QString clock_path = qEnvironmentVariable("TARNWICK_STAMP_CLOCK");
  if (!clock_path.isEmpty()) stamp_clock_from_file(clock_path);
  // A test need not wait the 30 s for an own line the server never echoes.
  bool echo_wait_read = false;
  const int echo_wait_ms = qEnvironmentVariableIntValue("TARNWICK_ECHO_WAIT_MS", &echo_wait_read);
  if (echo_wait_read && echo_wait_ms > 0) set_echo_wait(std::chrono::milliseconds(echo_wait_ms));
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
