#include "ui/log_search_screen.h"

#include "client/client_state.h"
#include "client/log_search.h"
#include "config/profile_folder.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Hits taken per turn of the event loop, from one month at most: the screen keeps taking keys
// while the rest streams in.
constexpr std::size_t kHitsPerTurn = 50;
// A list longer than this helps nobody; a narrower query does.
constexpr int kShownHits = 1000;
// Lines shown on each side of a chosen hit, and how far back in the file they are looked for.
constexpr int kContextLines = 10;
constexpr std::uint64_t kContextReach = 64 << 10;

fs::path profile_logs() {
  const QString logs = QString::fromStdU16String(logs_folder());
  if (logs.isEmpty()) return {};
  const QString profile = log_profile_folder(QString::fromUtf16(client_state().profile_file));
  return fs::path(logs.toStdString()) / profile.toStdString();
}

QString shown_line(const LogLine& line) {
  const QString nick = QString::fromStdString(line.nick);
  QString text = QString::fromStdString(log_format_stamp(line.stamp)).left(19).replace(u'T', u' ');
  switch (line.kind) {
    case LogKind::Message: text += QStringLiteral(" <%1>").arg(nick); break;
    case LogKind::Action: text += QStringLiteral(" * %1").arg(nick); break;
    case LogKind::Notice: text += QStringLiteral(" -%1-").arg(nick); break;
    default: text += QStringLiteral(" <%1> %2").arg(nick, QString::fromUtf8(log_kind_word(line.kind))); break;
  }
  if (!line.text.empty()) text += u' ' + QString::fromStdString(line.text);
  // One row per line, whatever controls the text holds.
  for (QChar& c : text)
    if (c.unicode() < 0x20) c = QChar(0x2400 + c.unicode());
  return text;
}

// The lines of file around the one at offset, that one among them; its row in *row.
QStringList lines_around(const fs::path& file, std::uint64_t offset, int* row) {
  std::ifstream in(file, std::ios::binary);
  const std::uint64_t from = offset > kContextReach ? offset - kContextReach : 0;
  in.seekg(static_cast<std::streamoff>(from));
  std::string bytes(2 * kContextReach, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  QStringList before, after;
  QString hit;
  std::size_t at = 0;
  // A cut first line (the reach began inside it) is no line of its own.
  if (from > 0) at = std::min(bytes.size(), bytes.find('\n') == std::string::npos ? bytes.size() : bytes.find('\n') + 1);
  while (at < bytes.size() && after.size() < kContextLines) {
    const std::size_t lf = std::min(bytes.find('\n', at), bytes.size());
    const std::optional<LogLine> line = log_parse_line(std::string_view(bytes).substr(at, lf - at));
    const std::uint64_t line_offset = from + at;
    at = lf + 1;
    if (!line) continue;
    if (line_offset < offset) before << shown_line(*line);
    else if (line_offset == offset) hit = shown_line(*line);
    else if (!hit.isNull()) after << shown_line(*line);
  }
  while (before.size() > kContextLines) before.removeFirst();
  *row = static_cast<int>(before.size());
  return before << hit << after;
}

class SearchScreen : public QDialog {
 public:
  explicit SearchScreen(QWidget* parent) : QDialog(parent), logs_(profile_logs()) {
    setWindowTitle(QString::fromUtf8(resource_string(IDS_SEARCH_LOGS_CAPTION)));
    query_ = new QLineEdit(this);
    query_->setObjectName(QStringLiteral("search_query"));
    query_->setPlaceholderText(QString::fromUtf8(resource_string(IDS_SEARCH_LOGS_HINT)));
    query_->setAccessibleName(windowTitle());
    results_ = new QListWidget(this);
    results_->setObjectName(QStringLiteral("search_results"));
    context_ = new QPlainTextEdit(this);
    context_->setObjectName(QStringLiteral("search_context"));
    context_->setReadOnly(true);
    context_->setLineWrapMode(QPlainTextEdit::NoWrap);
    context_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Return belongs to the query and the list (a hit chosen), never to Close.
    for (QAbstractButton* button : buttons->buttons())
      if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(query_);
    layout->addWidget(results_, 2);
    layout->addWidget(context_, 1);
    layout->addWidget(buttons);
    more_.setInterval(0);
    connect(&more_, &QTimer::timeout, this, [this] { takeMore(); });
    connect(query_, &QLineEdit::textChanged, this, [this] { restart(); });
    // Return in the query goes to the first hit; in the list, to the one under the cursor.
    connect(query_, &QLineEdit::returnPressed, this, [this] {
      if (results_->count() > 0) {
        results_->setCurrentRow(0);
        results_->setFocus();
        choose(0);
      }
    });
    connect(results_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(results_->row(item)); });
    resize(parent != nullptr ? parent->size() : QSize(360, 640));
    query_->setFocus();
  }

 private:
  void restart() {
    more_.stop();
    results_->clear();
    hits_.clear();
    context_->hide();
    const LogQuery query = log_query_parse(query_->text().toStdString());
    search_.reset();
    if (log_query_is_empty(query) || logs_.empty()) return;
    search_ = std::make_unique<LogSearch>(logs_, query);
    more_.start();
  }

  void takeMore() {
    std::vector<LogHit> page;
    const bool more = search_ && search_->next(page, kHitsPerTurn, 1);
    for (LogHit& hit : page) {
      if (results_->count() >= kShownHits) break;
      results_->addItem(QString::fromStdString(log_conversation_of_folder(hit.folder)) + u' ' + shown_line(hit.line));
      hits_.push_back(std::move(hit));
    }
    if (!more || results_->count() >= kShownHits) more_.stop();
  }

  void choose(int row) {
    if (row < 0 || row >= static_cast<int>(hits_.size())) return;
    const LogHit& hit = hits_[static_cast<std::size_t>(row)];
    int hit_row = 0;
    context_->setPlainText(lines_around(log_hit_file(logs_, hit), hit.offset, &hit_row).join(u'\n'));
    context_->show();
    // The chosen line selected, so that it stands out among its neighbours and is in sight.
    QTextCursor cursor(context_->document()->findBlockByNumber(hit_row));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    context_->setTextCursor(cursor);
    context_->centerCursor();
  }

  fs::path logs_;
  QLineEdit* query_ = nullptr;
  QListWidget* results_ = nullptr;
  QPlainTextEdit* context_ = nullptr;
  QTimer more_;
  std::unique_ptr<LogSearch> search_;
  std::vector<LogHit> hits_;
};

}  // namespace

void log_search_screen_show(QWidget* parent) {
  SearchScreen screen(parent);
  screen.exec();
}
