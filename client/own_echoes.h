// The user's own lines while the server echoes them (echo-message): a line is shown when the
// server's echo of it comes back, as the server saw it, and a line whose echo does not come in
// time is told as not delivered in the tab it was sent from.
#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>
#include <vector>

#include "client/chat_event.h"
#include "client/nick_case.h"

class AwaitedEchoes {
 public:
  using Clock = std::chrono::steady_clock;
  // More than a person sends unanswered; the oldest is forgotten past it.
  static constexpr std::size_t kMostAwaited = 64;

  struct Awaited {
    EventKind kind;
    QString target;
    QString text;
    QString tab;  // where it was sent from
    Clock::time_point sent;
  };

  void await(const Awaited& line);
  // Takes the oldest awaited line the echo answers: same kind, target (as the server folds
  // names) and text. False when it answers none (a line sent by another client of the user's).
  bool take(EventKind kind, QStringView target, QStringView text, CaseMapping mapping);
  // Takes the lines sent before the limit, oldest first.
  std::vector<Awaited> take_overdue(Clock::time_point now, Clock::duration limit);
  std::optional<Clock::time_point> oldest() const;
  void clear() { awaited_.clear(); }

 private:
  std::vector<Awaited> awaited_;  // oldest first
};

// How long an own line waits for its echo: 30 s unless set_echo_wait changed it.
std::chrono::milliseconds echo_wait();
void set_echo_wait(std::chrono::milliseconds wait);

// Window thread only. Whether the session has the server echo the own lines now.
bool echoes_own_lines();
// Waits for the echo of a line the user sent; past echo_wait() its text is told in line.tab as
// not delivered.
void await_echo(AwaitedEchoes::Awaited line);
// True when the own event answers an awaited line (and takes it).
bool echo_arrived(EventKind kind, QStringView target, QStringView text);
