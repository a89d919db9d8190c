#include "client/conversation_log.h"

#include "client/client_state.h"
#include "client/log_writer.h"
#include "client/session_model.h"
#include "client/window_thread.h"
#include "config/profile_folder.h"
#include "resources/resources.h"

#include <QPointer>
#include <QTimer>

#include <optional>

namespace {

QPointer<ConversationLog> attached_log;

std::optional<LogKind> logged_kind(EventKind kind) {
  switch (kind) {
    case EventKind::Message: return LogKind::Message;
    case EventKind::Action: return LogKind::Action;
    case EventKind::Notice:
    case EventKind::ServerText:
    case EventKind::ServerReply:
    case EventKind::ServerError:
    case EventKind::JoinFailed: return LogKind::Notice;
    case EventKind::Join: return LogKind::Join;
    case EventKind::Part: return LogKind::Part;
    case EventKind::Quit: return LogKind::Quit;
    case EventKind::Kick: return LogKind::Kick;
    case EventKind::Nick: return LogKind::Nick;
    case EventKind::Topic:
    case EventKind::TopicIs: return LogKind::Topic;
    case EventKind::ChannelMode:
    case EventKind::UserMode: return LogKind::Mode;
    default: return std::nullopt;
  }
}

// The first piece, then the second after a space when there is one.
void set_pair(QString& out, QStringView first, QStringView second, bool with_second) {
  out.clear();
  out += first;
  if (!with_second) return;
  out += u' ';
  out += second;
}

// TEXT of the line, as client/log_format.h lists it for each kind.
QStringView logged_text(const ChatEvent& e, QString& scratch) {
  switch (e.kind) {
    case EventKind::Kick:
      set_pair(scratch, e.subject, e.text, e.has(EVENT_HAS_REASON));
      return scratch;
    case EventKind::Nick:
      return e.subject;
    case EventKind::ChannelMode:
      set_pair(scratch, e.modes, e.text, e.has(EVENT_HAS_REASON));
      return scratch;
    case EventKind::UserMode:
      return e.modes;
    case EventKind::Join:
      return {};
    case EventKind::ServerText:
      scratch.clear();
      for (QStringView word : e.words) {
        if (!scratch.isEmpty()) scratch += u' ';
        scratch += word;
      }
      return scratch;
    default:
      return e.text;
  }
}

// Told in ".status" on the window thread: why logging stopped, or that it works again.
void tell_status(const std::string& problem) {
  const QString line =
      problem.empty() ? QString::fromUtf8(resource_string(IDS_LOGGING_RESUMED))
                      : QString::fromUtf8(resource_string(IDS_LOGGING_FAILED)).arg(QString::fromStdString(problem));
  post_to_window_thread([line] { session_model().tell(kStatusConversation, line); });
}

}  // namespace

ConversationLog::ConversationLog(SessionModel& model, QStringView logs_folder,
                                 QStringView profile_file, QObject* parent)
    : QObject(parent), model_(model) {
  logs_folder_ = logs_folder.toUtf8().toStdString();
  while (logs_folder_.size() > 1 && logs_folder_.back() == '/') logs_folder_.pop_back();
  profile_folder_ = log_profile_folder(profile_file).toStdString();
  connect(&model, &SessionModel::event, this, [this](const ChatEvent& e) { log(e); });
  hand_over_timer_.setSingleShot(true);
  hand_over_timer_.setInterval(kLogHandOverPeriod);
  connect(&hand_over_timer_, &QTimer::timeout, this, &ConversationLog::hand_over);
}

ConversationLog::~ConversationLog() { hand_over(); }

void ConversationLog::log(const ChatEvent& e) {
  if (client_state().settings.logging == 0 || e.conversation.isEmpty()) return;
  const std::optional<LogKind> kind = logged_kind(e.kind);
  if (!kind) return;
  // A numeric shows its server's name among its words, but it is the server's line all the same.
  const bool from_server = e.source.server || e.kind == EventKind::ServerText;
  const QStringView nick = from_server ? QStringView() : e.source.nick;
  write(e.time, e.conversation, *kind, nick, logged_text(e, text_));
}

void ConversationLog::log_own(QStringView conversation, LogKind kind, QStringView text) {
  if (client_state().settings.logging == 0 || conversation.isEmpty()) return;
  write(std::chrono::system_clock::now(), conversation, kind, model_.own_nick(), text);
}

void ConversationLog::flush() {
  hand_over();
  if (writer_) writer_->flush();
}

// The lines of a tenth of a second go to the writer together (sooner when they fill a write):
// one lock and one look-up of the file for all of them, and a flood arms the timer once per
// hand-over, not once per line.
void ConversationLog::gather(const std::string& file, std::string_view line) {
  if (file != gathered_file_) {
    hand_over();
    gathered_file_ = file;
  }
  gathered_ += line;
  if (gathered_.size() >= kLogWakeBytes) hand_over();
  else if (!hand_over_timer_.isActive()) hand_over_timer_.start();
}

void ConversationLog::hand_over() {
  if (gathered_.empty()) return;
  // The writer's thread starts with the first lines: a profile that logs nothing runs none.
  if (!writer_) writer_ = std::make_unique<LogWriter>(logs_folder_, profile_folder_, tell_status);
  writer_->append(gathered_file_, gathered_);
  gathered_.clear();
}

void ConversationLog::write(std::chrono::system_clock::time_point time, QStringView conversation,
                            LogKind kind, QStringView nick, QStringView text) {
  const StampCache& stamp = stamp_of(time);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time - stamp.second).count();
  char stamp_text[32];
  const std::size_t before = stamp.before_millis.size();
  stamp.before_millis.copy(stamp_text, before);
  stamp_text[before] = static_cast<char>('0' + millis / 100);
  stamp_text[before + 1] = static_cast<char>('0' + millis / 10 % 10);
  stamp_text[before + 2] = static_cast<char>('0' + millis % 10);
  stamp.offset.copy(stamp_text + before + 3, stamp.offset.size());

  file_ = folder_of(conversation);
  file_ += '/';
  file_ += stamp.month_file;
  line_.clear();
  log_append_fields(line_, std::string_view(stamp_text, before + 3 + stamp.offset.size()), kind, nick, text);
  gather(file_, line_);
}

// A flood stamps thousands of lines within one second: the zone is looked up, and the stamp's
// date and time formed, once for each.
const ConversationLog::StampCache& ConversationLog::stamp_of(std::chrono::system_clock::time_point time) {
  const auto second = std::chrono::floor<std::chrono::seconds>(time);
  const bool local = client_state().settings.local_stamps != 0;
  if (second == stamp_.second && local == stamp_.local) return stamp_;
  const LogStamp at = log_stamp_of(second, local);
  const std::string whole = log_format_stamp(at);  // "...:57.000+01:00"
  stamp_.second = second;
  stamp_.local = local;
  stamp_.before_millis = whole.substr(0, whole.size() - 9);
  stamp_.offset = whole.substr(whole.size() - 6);
  stamp_.month_file = log_month_file(at.year(), at.month());
  return stamp_;
}

const std::string& ConversationLog::folder_of(QStringView conversation) {
  if (model_.case_mapping() != folders_mapping_) {
    folders_.clear();
    last_folder_ = nullptr;
    folders_mapping_ = model_.case_mapping();
  }
  // A flood comes to one conversation: its folder is found without a look-up.
  if (last_folder_ != nullptr && conversation == last_conversation_) return *last_folder_;
  last_conversation_ = conversation.toString();
  auto found = folders_.find(last_conversation_);
  if (found == folders_.end())
    found = folders_.insert(last_conversation_, log_conversation_folder(conversation, folders_mapping_));
  // A value stays where it is until the hash grows, which only the insert above does.
  last_folder_ = &*found;
  return *last_folder_;
}

void conversation_log_attach(SessionModel& model, QObject* owner) {
  const std::u16string logs = logs_folder();
  if (logs.empty()) return;
  const QString profile = QString::fromUtf16(client_state().profile_file);
  attached_log = new ConversationLog(
      model, QStringView(logs.data(), static_cast<qsizetype>(logs.size())), profile, owner);
}

void log_own_line(QStringView conversation, LogKind kind, QStringView text) {
  if (attached_log) attached_log->log_own(conversation, kind, text);
}
