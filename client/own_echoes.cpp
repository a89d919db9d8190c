/*
 * Keeps the user's sent lines in a queue, oldest first, until an echo takes them out or their wait
 * runs out. await_echo stamps and queues a line and starts the single-shot timer if it is idle;
 * echo_arrived removes the line it matches. When the timer fires, check_overdue reports the
 * overdue lines and sets the timer for the oldest one left. Queue, timer and wait are shared
 * without a lock, hence the single thread.
 */
#include "client/own_echoes.h"

#include <QTimer>

#include <algorithm>

#include "client/client_state.h"
#include "client/session_model.h"
#include "resources/resources.h"

namespace {

bool same_name(QStringView a, QStringView b, CaseMapping mapping) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (fold_case(a[i].unicode(), mapping) != fold_case(b[i].unicode(), mapping)) return false;
  return true;
}

}  // namespace

void AwaitedEchoes::await(const Awaited& line) {
  // The line dropped here is not told as undelivered.
  if (awaited_.size() >= kMostAwaited) awaited_.erase(awaited_.begin());
  awaited_.push_back(line);
}

bool AwaitedEchoes::take(EventKind kind, QStringView target, QStringView text, CaseMapping mapping) {
  const auto answered = std::find_if(awaited_.begin(), awaited_.end(), [&](const Awaited& line) {
    return line.kind == kind && line.text == text && same_name(line.target, target, mapping);
  });
  if (answered == awaited_.end()) return false;
  awaited_.erase(answered);
  return true;
}

std::vector<AwaitedEchoes::Awaited> AwaitedEchoes::take_overdue(Clock::time_point now, Clock::duration limit) {
  std::vector<Awaited> overdue;
  // Lines are queued in the order sent, so the first one still within the limit ends the search.
  while (!awaited_.empty() && now - awaited_.front().sent >= limit) {
    overdue.push_back(std::move(awaited_.front()));
    awaited_.erase(awaited_.begin());
  }
  return overdue;
}

std::optional<AwaitedEchoes::Clock::time_point> AwaitedEchoes::oldest() const {
  if (awaited_.empty()) return std::nullopt;
  return awaited_.front().sent;
}

namespace {

std::chrono::milliseconds g_echo_wait{30'000};

AwaitedEchoes& awaited() {
  static AwaitedEchoes echoes;
  return echoes;
}

void tell_not_delivered(const AwaitedEchoes::Awaited& line) {
  const QString text = QString::fromUtf8(resource_string(IDS_ECHO_NOT_DELIVERED)).arg(line.text);
  session_model().tell(line.tab, text);
}

void check_overdue();

// One timer, set for the oldest awaited line.
QTimer& overdue_timer() {
  static QTimer* timer = [] {
    auto* made = new QTimer(&session_model());
    made->setSingleShot(true);
    QObject::connect(made, &QTimer::timeout, made, check_overdue);
    return made;
  }();
  return *timer;
}

void schedule_check() {
  const std::optional<AwaitedEchoes::Clock::time_point> oldest = awaited().oldest();
  if (!oldest) return;
  const auto left = *oldest + echo_wait() - AwaitedEchoes::Clock::now();
  // With a 30 s wait, a line sent 10 s ago leaves 20 s; an overdue one gives a negative value,
  // raised to 0 below. The cast cuts fractions, so the timer may fire slightly early, and
  // check_overdue then simply sets it again.
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(left);
  overdue_timer().start(std::max(wait, std::chrono::milliseconds(0)));
}

void check_overdue() {
  for (const AwaitedEchoes::Awaited& line : awaited().take_overdue(AwaitedEchoes::Clock::now(), echo_wait()))
    tell_not_delivered(line);
  schedule_check();
}

}  // namespace

std::chrono::milliseconds echo_wait() { return g_echo_wait; }
void set_echo_wait(std::chrono::milliseconds wait) { g_echo_wait = wait; }

bool echoes_own_lines() {
  return (irc_get_capabilities(&client_state().session) & IRC_CAP_ECHO_MESSAGE) != 0;
}

void await_echo(AwaitedEchoes::Awaited line) {
  line.sent = AwaitedEchoes::Clock::now();
  awaited().await(line);
  // A running timer was set for an earlier line; even if that has been answered since, its check
  // reschedules for the oldest remaining.
  if (!overdue_timer().isActive()) schedule_check();
}

bool echo_arrived(EventKind kind, QStringView target, QStringView text) {
  return awaited().take(kind, target, text, session_model().case_mapping());
}
