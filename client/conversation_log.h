// The running profile's conversations logged to disk (client/log_format.h says where and how,
// client/log_writer.h how the lines get there). A subscriber of the session model: each event
// of the ten logged kinds becomes one line on the window thread, stamped with the event's time in
// the zone of the profile's stamps, and the writer's thread puts it in the file. The user's own
// lines, which the screens echo without an event, are handed in by the screens (log_own_line).
// Nothing is logged while the profile's logging is off.
#pragma once

#include "client/chat_event.h"
#include "client/log_format.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

class LogWriter;

// How long the window thread gathers lines before it hands them to the writer: with the writer's
// own period (client/log_writer.h) what a killed program can lose.
inline constexpr std::chrono::milliseconds kLogHandOverPeriod{100};
class SessionModel;

class ConversationLog : public QObject {
 public:
  // Logs model's events below logs_folder (ending in '/') for the profile file profile_file.
  ConversationLog(SessionModel& model, QStringView logs_folder, QStringView profile_file,
                  QObject* parent = nullptr);
  // Writes every line logged so far.
  ~ConversationLog() override;

  // One event as the log keeps it; events of other kinds are not logged.
  void log(const ChatEvent& event);
  // A line the user sent, shown without an event of the model: a message or an action.
  void log_own(QStringView conversation, LogKind kind, QStringView text);
  // Returns once every line logged so far is written (or failed).
  void flush();

 private:
  struct StampCache {
    std::chrono::sys_seconds second = std::chrono::sys_seconds::min();
    bool local = false;
    std::string before_millis;  // "2027-01-04T16:14:57."
    std::string offset;         // "+01:00"
    std::string month_file;     // "2027-01.log"
  };
  void write(std::chrono::system_clock::time_point time, QStringView conversation, LogKind kind,
             QStringView nick, QStringView text);
  const StampCache& stamp_of(std::chrono::system_clock::time_point time);
  const std::string& folder_of(QStringView conversation);
  void gather(const std::string& file, std::string_view line);
  void hand_over();

  SessionModel& model_;
  std::string logs_folder_;
  std::string profile_folder_;
  std::unique_ptr<LogWriter> writer_;
  StampCache stamp_;
  QHash<QString, std::string> folders_;
  QString last_conversation_;
  const std::string* last_folder_ = nullptr;  // folders_'s value for last_conversation_
  CaseMapping folders_mapping_ = CaseMapping::Rfc1459;
  // Kept between events, so that a flood reuses their memory.
  std::string file_;
  std::string line_;
  QString text_;
  // Lines formed in this turn of the event loop, all for one file, not yet handed to the writer.
  std::string gathered_file_;
  std::string gathered_;
  QTimer hand_over_timer_;
};

// Starts logging model's events for the running profile (client_state's profile file, below
// logs_folder()) for as long as owner lives; the lines a signal or a close leaves are written
// when owner goes. Window thread.
void conversation_log_attach(SessionModel& model, QObject* owner);

// ConversationLog::log_own of the attached log; nothing when none is attached.
void log_own_line(QStringView conversation, LogKind kind, QStringView text);
