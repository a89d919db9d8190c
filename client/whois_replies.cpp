/*
 * Collects the numerics that answer a WHOIS into lines per nick, and releases them together when
 * 318 arrives. whois_expect opens an entry; whois_take finds it by the reply's first word, words
 * the reply by its numeric and appends the line, or at the end removes the entry and tells its
 * lines in order of arrival. The list of entries is shared without a lock, so both must be called
 * from one thread.
 */
#include "client/whois_replies.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "client/session_model.h"
#include "platform/shown_text.h"
#include "resources/resources.h"

namespace {

// Asked and not yet answered; a server that never ends its answer leaves only so many behind.
constexpr std::size_t kMostAsked = 8;

struct Asked {
  QString nick;
  QString tab;
  QStringList lines;
};

std::vector<Asked>& asked() {
  static std::vector<Asked> list;
  return list;
}

QString wording(int id) { return QString::fromUtf8(resource_string(id)); }

// Outside text, isolated so that right-to-left text in it cannot reorder the rest of the line.
QString isolated(QStringView text) {
  QString out;
  append_isolated(out, text);
  return out;
}

QString word(const ReplyWords& reply, std::size_t at) {
  // A reply shorter than usual gives an empty word instead of a read past the end.
  return at < reply.middle.size() ? isolated(reply.middle[at]) : QString();
}

QString trailing(const ReplyWords& reply) { return isolated(reply.trailing); }

// What a reply says after the nick, for the replies without wording of their own.
QString rest_of(const ReplyWords& reply) {
  ReplyWords rest = reply;
  // Drops the nick, which the caller's wording already shows. The list must not be empty here;
  // whois_take checks that before any line is made.
  rest.middle.erase(rest.middle.begin());
  rest.numeric = 0;
  return isolated(readable_reply(rest));
}

QString signon_date(QStringView seconds) {
  bool ok = false;
  const qint64 value = seconds.toLongLong(&ok);
  // The empty result tells idle_line that there is no usable sign-on time.
  if (!ok) return {};
  return QDateTime::fromSecsSinceEpoch(value).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss");
}

QString idle_line(const ReplyWords& reply, const QString& nick) {
  bool ok = false;
  const qint64 idle = reply.middle.size() > 1 ? reply.middle[1].toLongLong(&ok) : 0;
  // Also reached when the idle word is absent, as ok then stays false: the reply is shown in the
  // general wording rather than as zero seconds idle.
  if (!ok) return wording(IDS_WHOIS_OTHER).arg(nick, rest_of(reply));
  const QString signon = reply.middle.size() > 2 ? signon_date(reply.middle[2]) : QString();
  if (signon.isEmpty()) return wording(IDS_WHOIS_IDLE).arg(nick, spoken_duration(idle));
  return wording(IDS_WHOIS_IDLE_SIGNON).arg(nick, spoken_duration(idle), signon);
}

QString line_of(const ReplyWords& reply) {
  const QString nick = word(reply, 0);
  switch (reply.numeric) {
    case 311:  // nick user host * :real name
      // All the texts go into one arg call, which fills the places in a single pass. With chained
      // calls, a real name containing %1 could itself be filled in.
      return wording(IDS_WHOIS_USER).arg(nick, word(reply, 1), word(reply, 2), trailing(reply));
    case 319:  // nick :@#a #b
      return wording(IDS_WHOIS_CHANNELS).arg(nick, trailing(reply));
    case 312:  // nick server :description
      return wording(IDS_WHOIS_SERVER).arg(nick, word(reply, 1), trailing(reply));
    case 330:  // nick account :is logged in as
      return wording(IDS_WHOIS_ACCOUNT).arg(nick, word(reply, 1));
    case 671:  // nick :is using a secure connection
      return wording(IDS_WHOIS_SECURE).arg(nick);
    case 317:  // nick idle signon :seconds idle, signon time
      return idle_line(reply, nick);
    case 301:  // nick :away message
      return wording(IDS_WHOIS_AWAY).arg(nick, trailing(reply));
    default:
      // Numerics such as 313 or 401 pass is_whois_reply but have no case above, so they end here.
      return wording(IDS_WHOIS_OTHER).arg(nick, rest_of(reply));
  }
}

bool is_whois_reply(int numeric) {
  switch (numeric) {
    case 276: case 301: case 307: case 311: case 312: case 313: case 317: case 318: case 319:
    case 320: case 330: case 338: case 378: case 379: case 401: case 671:
      return true;
    default:
      return false;
  }
}

std::vector<Asked>::iterator find_asked(QStringView nick) {
  return std::find_if(asked().begin(), asked().end(), [nick](const Asked& entry) {
    // Case is ignored, so a WHOIS asked for bob takes replies that name Bob.
    return nick.compare(entry.nick, Qt::CaseInsensitive) == 0;
  });
}

void tell_block(const Asked& entry) {
  for (const QString& line : entry.lines) session_model().tell(entry.tab, line);
}

}  // namespace

void whois_expect(QStringView nick, QStringView tab) {
  auto found = find_asked(nick);
  // Asking again drops the earlier entry with its gathered lines, so a nick is listed at most once
  // and the latest tab gets the answer.
  if (found != asked().end()) asked().erase(found);
  // New entries go to the back, so the front is the oldest: a ninth nick pushes out the first.
  if (asked().size() >= kMostAsked) asked().erase(asked().begin());
  asked().push_back(Asked{nick.toString(), tab.toString(), {}});
}

bool whois_take(const ReplyWords& reply) {
  // The empty check must come before middle[0] is read below.
  if (!is_whois_reply(reply.numeric) || reply.middle.empty()) return false;
  auto found = find_asked(reply.middle[0]);
  if (found == asked().end()) return false;
  if (reply.numeric != 318) {
    found->lines << line_of(reply);
    return true;
  }
  const Asked entry = std::move(*found);
  // The entry leaves the list before its lines are told; found is invalid from here on. An entry
  // without lines tells nothing, yet the 318 still counts as taken.
  asked().erase(found);
  tell_block(entry);
  return true;
}

QString spoken_duration(std::int64_t seconds) {
  const QString s = QString::number(seconds % 60);
  // Minutes past the full hour: 3725 seconds are 62 minutes, and 62 % 60 leaves 2. That gives 1
  // hour and 2 minutes, with the last 5 seconds left out.
  const QString m = QString::number(seconds / 60 % 60);
  if (seconds < 60) return wording(IDS_SECONDS).arg(seconds);
  if (seconds < 3600) return wording(IDS_MINUTES_SECONDS).arg(QString::number(seconds / 60), s);
  return wording(IDS_HOURS_MINUTES).arg(QString::number(seconds / 3600), m);
}
