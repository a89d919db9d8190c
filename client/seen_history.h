// What the client last saw of each conversation: the msgid and server time of its newest line,
// kept in a small file beside the profile, so that after a reconnect, a rejoin or a restart it can
// ask the server (chathistory) for only what it missed; and a bounded set of each conversation's
// recent lines, so that where such an answer overlaps what is already shown, the line shows once.
#pragma once

#include <QString>
#include <QStringView>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "client/chat_event.h"

// Recent lines remembered per conversation. An answer to "what came after this line" overlaps
// what was shown only by the lines that arrived live while it was asked for.
inline constexpr std::size_t kRecentLinesKept = 512;
// Conversations kept in the file, as many as the model may hold open.
inline constexpr std::size_t kMostConversationsKept = 1000;
// A busy channel changes its mark with every line: the file is written at most this often while
// connected, and once more when the client ends or loads another profile.
inline constexpr std::chrono::seconds kSaveInterval{5};

class SeenHistory {
 public:
  // Reads the marks kept in the file at path, forgetting those of another file; a missing or
  // unreadable file leaves none.
  void load(const QString& path);
  // Writes the marks back (mode 0600) if they changed; false when the file could not be written.
  bool save();
  // Saves and forgets everything: the next client reads the file afresh.
  void close();
  const QString& path() const { return path_; }

  // False when event (a message, notice or action of a conversation) repeats one of its
  // conversation's recent lines: by msgid, else by server time, nick and text. A line without
  // either is news and not kept. A line kept becomes its conversation's mark when none is newer.
  bool take(const ChatEvent& event);

  // What a CHATHISTORY AFTER names of the conversation's mark ("msgid=..." or
  // "timestamp=2026-01-01T12:00:00.000Z"); empty when nothing of it was seen.
  QString after_reference(QStringView conversation) const;

 private:
  struct Mark {
    QString msgid;
    std::int64_t ms = 0;  // server time in ms since 1970
  };
  struct Conversation {
    Mark mark;
    std::deque<std::size_t> order;  // keys of the recent lines, oldest first
    std::unordered_set<std::size_t> keys;
  };
  Conversation* conversation_of(QStringView name);
  void save_when_due();

  std::unordered_map<QString, Conversation> conversations_;
  QString path_;
  bool changed_ = false;
  std::chrono::steady_clock::time_point last_saved_;
};

// The running profile's marks, loaded from the file beside it when the profile changed.
SeenHistory& seen_history();
