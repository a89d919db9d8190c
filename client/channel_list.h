// The server's channel list, collected while the user's LIST is answered: 321 begins it, each
// 322 names a channel with its user count and topic, 323 ends it. A server that cuts the list
// short (416) or refuses LIST (263, 481, 421 for LIST) is told in a readable line. Replies that
// arrive while no LIST is pending are left to the dispatch, which shows them as it shows any
// other reply. Window thread only.
#pragma once

#include "client/dispatch.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

// A big network lists some 50,000 channels; beyond this many a server is taken to be flooding,
// and further channels are only counted, so the list's memory stays bounded.
inline constexpr std::size_t kMostListedChannels = 100'000;

struct ListedChannel {
  QString name;        // as the server names it: what a join asks for
  QString shown_name;  // as it may be shown: formatting removed, isolated when it could reorder
  int users = 0;
  QString topic;       // shown as shown_name is
};

class ChannelListing : public QObject {
  Q_OBJECT
 public:
  // The user sent LIST: what was collected is dropped and the replies that follow are taken. A
  // LIST sent while another is still answered waits for that answer's end: the channels are those
  // of the last answer.
  void ask();
  bool pending() const { return answers_awaited_ > 0; }

  // One server message of kind IRC_RECV_OTHER: true when it belonged to the pending list and was
  // taken (the dispatch shows nothing of it).
  bool take(const IncomingMessage& message);

  // The connection ended: a list still pending will not be finished.
  void abandon();
  // Nobody looks at the list any more: its channels are dropped, and those the pending list
  // still brings are taken without being kept.
  void drop();

  const std::vector<ListedChannel>& channels() const { return channels_; }
  // Channels the server listed beyond kMostListedChannels.
  std::size_t not_kept() const { return not_kept_; }
  bool finished() const { return finished_; }

 signals:
  void started();
  // Channels were added at the end of channels(); emitted once per channel, so a subscriber
  // batches its own work.
  void arrived();
  void ended();
  // The server would not list (the list has ended), or cut the list short (it goes on to its
  // end): the server's reason.
  void refused(const QString& reason);
  void cut_short(const QString& reason);

 private:
  void add(QStringView rest);
  // An answer has ended (or was refused): the list, or one asked for before it.
  void answer_ended();
  void end();

  std::vector<ListedChannel> channels_;
  std::size_t not_kept_ = 0;
  int answers_awaited_ = 0;
  bool finished_ = false;
  bool keeping_ = true;
};

// The one listing of the running client.
ChannelListing& channel_listing();

