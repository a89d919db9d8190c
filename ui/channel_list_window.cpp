/*
 * Sends the IRC LIST command and shows the channels that come back in a modeless dialog.
 * channel_list_run queues the command, then makes or reuses the one window, whose open_for tells
 * the shared channel listing that replies are due. From there signals drive it: arrivals start a
 * short timer, take_arrivals moves what has gathered into the model, and show_count rewrites the
 * label from the model, the listing and the last notice. Closing empties the model and the listing
 * but keeps the window object for the next request.
 */
#include "ui/channel_list_window.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include "client/channel_list.h"
#include "client/client_state.h"
#include "client/session_model.h"
#include "platform/dialog_builder.h"
#include "platform/tab_control.h"
#include "resources/resources.h"
#include "ui/channel_list_model.h"
#include "ui/client_widgets.h"
#include "ui/commands.h"
#include "ui/input_keys.h"
#include "ui/message_view.h"
#include "ui/session_text.h"

namespace {

// Channels that arrive within this time are shown together: a view updated for each of 50,000
// channels would spend the flood redrawing.
constexpr int kArrivalBatchMs = 100;

QString text_of(int id) { return QString::fromUtf8(resource_string(id)); }

// The locale is fixed, so 1234 reads "1,234" whatever the system's own settings are.
QString number_text(std::size_t number) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(number));
}

int send_list(const QString& arguments) {
  char line[sizeof client_state().session.send_line];
  // A bare LIST carries no trailing space. The buffer is as large as the session's own send line,
  // and text that to_session_text cannot put into it is not sent at all.
  const QString text = arguments.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + arguments;
  if (to_session_text(text, line, sizeof line) < 0) return -1;
  return session_send(IRC_SEND_RAW, {line});
}

// A child of the client window, and so destroyed with it. The dialog is deleted in the
// destructor's body, before the member model_ goes, so the tree view never outlives its model; if
// the dialog went earlier, the QPointer is null and the delete does nothing.
class ChannelListWindow : public QObject, public DialogProcedure {
 public:
  explicit ChannelListWindow(QWidget* owner);
  ~ChannelListWindow() override { delete dialog_; }

  // A LIST went out for tab: the window shows its replies.
  void open_for(const QString& arguments, const QString& tab);

  void init(TemplateDialog& dialog) override;
  void command(TemplateDialog& dialog, int id) override;
  void close(TemplateDialog& dialog) override;

 private:
  void connect_listing();
  void fit_to(const QWidget& owner);
  void set_up_view(QTreeView& view);
  void filter_changed(const QString& text);
  void take_arrivals();
  void show_count();
  void tell(int string_id, const QString& reason);
  void join_row(int row);
  QTreeView* view() const { return dialog_ ? dialog_->controlAs<QTreeView>(LIST_VIEW_ID) : nullptr; }

  ChannelListModel model_;
  QTimer batch_;
  QPointer<TemplateDialog> dialog_;
  QString arguments_;
  QString tab_;      // where /list was typed: the server's refusal is told there too
  QString said_;     // the server's word on the list, or the connection's end
};

ChannelListWindow::ChannelListWindow(QWidget* owner)
    : QObject(owner), model_(channel_listing(), this) {
  batch_.setSingleShot(true);
  batch_.setInterval(kArrivalBatchMs);
  connect(&batch_, &QTimer::timeout, this, &ChannelListWindow::take_arrivals);
  connect_listing();
  dialog_ = new TemplateDialog(*resource_dialog(kChannelListDialog), *this, owner);
  fit_to(*owner);
  dialog_->showModeless();
}

// The template's size suits the handheld's screen; beside a larger client window the list starts
// as wide as it and three quarters as high, room for the topics.
void ChannelListWindow::fit_to(const QWidget& owner) {
  // An 800x600 client window asks for 800x450, which a 240x320 dialog takes whole; beside a
  // 400x300 one it becomes 400x320, since its own height exceeds 225. The screen's limit comes
  // last, so it wins over both.
  QSize wanted = owner.window()->size();
  wanted.setHeight(wanted.height() * 3 / 4);
  QSize size = dialog_->size().expandedTo(wanted);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableSize());
  dialog_->resize(size);
}

void ChannelListWindow::connect_listing() {
  ChannelListing& listing = channel_listing();
  connect(&listing, &ChannelListing::started, this, [this] {
    // A timer left running from the previous list would only redraw the emptied one.
    batch_.stop();
    model_.clear();
    said_.clear();
    show_count();
  });
  connect(&listing, &ChannelListing::arrived, this, [this] {
    // A running timer is not restarted: a steady stream of channels would otherwise put the update
    // off until it paused.
    if (!batch_.isActive()) batch_.start();
  });
  connect(&listing, &ChannelListing::ended, this, &ChannelListWindow::take_arrivals);
  connect(&listing, &ChannelListing::refused, this,
          [this](const QString& reason) { tell(IDS_LIST_REFUSED, reason); });
  connect(&listing, &ChannelListing::cut_short, this,
          [this](const QString& reason) { tell(IDS_LIST_CUT_SHORT, reason); });
  connect(&session_model(), &SessionModel::event, this, [this](const ChatEvent& event) {
    // Losing the connection matters only while replies are still due; a finished list stays as it
    // is. The notice is stored before abandon(), so a count redrawn on its account already carries
    // it.
    if (event.kind != EventKind::Disconnected || !channel_listing().pending()) return;
    said_ = text_of(IDS_LIST_UNFINISHED);
    channel_listing().abandon();
  });
}

void ChannelListWindow::open_for(const QString& arguments, const QString& tab) {
  // Kept for later: Refresh sends the same arguments again, and tell() writes to this tab even if
  // another is selected by then.
  arguments_ = arguments;
  tab_ = tab;
  channel_listing().ask();
  if (dialog_->isHidden()) dialog_->showModeless();
  dialog_->raise();
  dialog_->activateWindow();
}

void ChannelListWindow::init(TemplateDialog& dialog) {
  dialog.setWindowTitle(text_of(IDS_LIST_CAPTION));
  if (QTreeView* list = dialog.controlAs<QTreeView>(LIST_VIEW_ID)) set_up_view(*list);
  if (auto* filter = dialog.controlAs<QLineEdit>(LIST_FILTER_ID)) {
    // The dialog can be shown again after a close. Dropping the earlier connection first keeps one
    // keystroke from filtering twice.
    disconnect(filter, nullptr, this, nullptr);
    connect(filter, &QLineEdit::textChanged, this, &ChannelListWindow::filter_changed);
    filter->setFocus(Qt::OtherFocusReason);
  }
  show_count();
}

void ChannelListWindow::set_up_view(QTreeView& list) {
  // A view that already has the model is set up. Going on would connect the double click a second
  // time and undo the user's column widths and sorting.
  if (list.model() == &model_) return;
  list.setModel(&model_);
  list.setAccessibleName(text_of(IDS_LIST_CAPTION));
  // Every row's width would have to be measured to fit the columns to their contents.
  const QFontMetrics metrics = list.fontMetrics();
  list.header()->setStretchLastSection(true);
  list.header()->resizeSection(LIST_COLUMN_CHANNEL, metrics.horizontalAdvance(QStringLiteral("#channel-name")));
  list.header()->resizeSection(LIST_COLUMN_USERS,
                               metrics.horizontalAdvance(text_of(IDS_LIST_COLUMN_USERS)) + metrics.height() * 2);
  list.sortByColumn(LIST_COLUMN_USERS, Qt::DescendingOrder);
  connect(&list, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { join_row(index.row()); });
}

void ChannelListWindow::command(TemplateDialog& dialog, int id) {
  switch (id) {
    case LIST_JOIN:
      // With nothing selected the index is invalid and its row is -1; join_row acts only on a row
      // that yields a channel name.
      if (const QTreeView* list = view()) join_row(list->currentIndex().row());
      break;
    case LIST_REFRESH:
      // The listing is told to expect replies only once the command is queued, so a failed send
      // leaves the present list alone.
      if (send_list(arguments_) == 0) channel_listing().ask();
      break;
    case LIST_CLOSE: close(dialog); break;
    default: break;
  }
}

// A closed list is not kept: a big network's channels take tens of megabytes, and the next /list
// asks for them afresh anyway.
void ChannelListWindow::close(TemplateDialog& dialog) {
  batch_.stop();
  model_.clear();
  channel_listing().drop();
  dialog.end(0);
}

// The first row is made the current one when none is, so Return joins the channel that the
// filter has narrowed the list down to.
void ChannelListWindow::filter_changed(const QString& text) {
  model_.set_filter(text);
  QTreeView* list = view();
  if (list != nullptr && !list->currentIndex().isValid() && model_.rowCount() > 0)
    list->setCurrentIndex(model_.index(0, 0));
  show_count();
}

// Runs when the batch time is up and at once when the list ends, so the last channels do not wait
// for the timer. Stopping it here prevents a second, needless run.
void ChannelListWindow::take_arrivals() {
  batch_.stop();
  model_.take_arrivals();
  QTreeView* list = view();
  if (list != nullptr && !list->currentIndex().isValid() && model_.rowCount() > 0)
    list->setCurrentIndex(model_.index(0, 0));
  show_count();
}

void ChannelListWindow::show_count() {
  auto* label = dialog_ ? dialog_->controlAs<QLabel>(LIST_COUNT_ID) : nullptr;
  if (label == nullptr) return;
  const ChannelListing& listing = channel_listing();
  // Each step wraps the text so far: with 1,234 channels taken and 12 passing the filter,
  // IDS_LIST_FILTERED receives "12" and "1,234 channels". The count of channels not kept goes
  // round that, then the wording for a list still arriving. While nothing has been taken yet, the
  // asking text replaces it all.
  QString text = channel_count_text(model_.taken());
  if (model_.shown() != model_.taken())
    text = text_of(IDS_LIST_FILTERED).arg(number_text(model_.shown()), text);
  if (listing.not_kept() > 0) text = text_of(IDS_LIST_NOT_KEPT).arg(text, number_text(listing.not_kept()));
  if (listing.pending())
    text = model_.taken() == 0 ? text_of(IDS_LIST_ASKING) : text_of(IDS_LIST_ARRIVING).arg(text);
  if (!said_.isEmpty()) text += u'\n' + said_;
  label->setText(text);
}

void ChannelListWindow::tell(int string_id, const QString& reason) {
  said_ = text_of(string_id).arg(reason);
  show_count();
  TabControl* tabs = client_widgets().tab_control;
  // The tab may have been closed since /list was typed; when the append does not return 0, the
  // notice goes to the current tab instead.
  if (chat_view_append_to(tabs, tab_, said_, nullptr, BREAK_STAMPED) != 0)
    chat_view_append_current(tabs, said_, nullptr, BREAK_STAMPED);
}

void ChannelListWindow::join_row(int row) {
  // The view shows model_ directly, with no proxy between them, so a view row is also the model's
  // row under the present sorting and filter.
  const QString channel = model_.channel_at(row);
  if (!channel.isEmpty()) client_join_channel(channel);
}

// The window of the client window of the moment, made at the first /list.
QPointer<ChannelListWindow>& list_window() {
  // Reads null once the client window has destroyed its child, so no stale address is left behind.
  static QPointer<ChannelListWindow> window;
  return window;
}

}  // namespace

int channel_list_run(const QString& arguments) {
  ClientWidgets& widgets = client_widgets();
  if (widgets.window == nullptr || send_list(arguments) != 0) return -1;
  QPointer<ChannelListWindow>& window = list_window();
  // A window belonging to an earlier client window is not reused; the new one is parented to the
  // present client window.
  if (window == nullptr || window->parent() != widgets.window)
    window = new ChannelListWindow(widgets.window);
  window->open_for(arguments, selected_tab_name(widgets.tab_control));
  return 0;
}

QString channel_count_text(std::size_t count) {
  // Zero takes the plural form.
  return count == 1 ? text_of(IDS_LIST_COUNT_ONE) : text_of(IDS_LIST_COUNT).arg(number_text(count));
}
