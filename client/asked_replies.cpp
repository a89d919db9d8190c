#include "client/asked_replies.h"

#include <QHash>

#include <deque>

namespace {

using Clock = std::chrono::steady_clock;

// By channel name folded, as the server may write it in another case.
QHash<QString, AskedNames> asked_names;

struct AskedPing {
  QString token;
  QString tab;
  Clock::time_point sent;
};
// A question nobody answers is kept only until enough newer ones came: a server or nick that
// never replies must not grow the list for the rest of the session.
constexpr std::size_t kMostPings = 16;
std::deque<AskedPing> asked_pings;
unsigned ping_serial = 0;

QString key_of(QStringView channel) { return channel.toString().toCaseFolded(); }

}  // namespace

void asked_replies_reset() {
  asked_names.clear();
  asked_pings.clear();
}

void names_asked(QStringView channel, QStringView tab, int replies_before) {
  AskedNames& asked = asked_names[key_of(channel)];
  asked.tab = tab.toString();
  asked.names.clear();
  asked.replies_before = replies_before;
}

void names_asked_reply(QStringView channel, QStringView names) {
  if (asked_names.isEmpty()) return;
  const auto found = asked_names.find(key_of(channel));
  if (found == asked_names.end() || found->replies_before > 0) return;
  for (QStringView name : names.tokenize(u' ', Qt::SkipEmptyParts)) found->names.push_back(name.toString());
}

std::optional<AskedNames> names_asked_end(QStringView channel) {
  if (asked_names.isEmpty()) return std::nullopt;
  const auto found = asked_names.find(key_of(channel));
  if (found == asked_names.end()) return std::nullopt;
  if (found->replies_before > 0) {
    --found->replies_before;
    return std::nullopt;
  }
  AskedNames asked = std::move(*found);
  asked_names.erase(found);
  return asked;
}

// The token is the time of asking with a serial: unique within the session, and a reply is
// timed from the kept record, never from what comes back in it.
QString ping_asked(QStringView tab) {
  const Clock::time_point now = Clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
  const QString token = QStringLiteral("%1.%2").arg(micros.count()).arg(++ping_serial);
  if (asked_pings.size() == kMostPings) asked_pings.pop_front();
  asked_pings.push_back(AskedPing{token, tab.toString(), now});
  return token;
}

std::optional<PingAnswer> ping_answered(QStringView token) {
  for (auto at = asked_pings.begin(); at != asked_pings.end(); ++at) {
    if (at->token != token) continue;
    PingAnswer answer{at->tab, Clock::now() - at->sent};
    asked_pings.erase(at);
    return answer;
  }
  return std::nullopt;
}
