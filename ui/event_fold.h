// A run of joins, parts and quits told as one line: "alice, bob and 3 more joined; carol quit".
//
// Each nick of the run counts once, in the clause of what the run did to it: joined, parted,
// quit, quit in a netsplit (one clause per split), joined and left again, or left and came back.
// Clauses stand in the order their first nick arrived, names in the order they arrived in the
// clause; three names are listed whole, more as the first two "and N more". Adding a nick and
// telling the run cost the same however long the run is: a flood of joins folds at bounded
// work per line.
#pragma once

#include "platform/text_style.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

enum class FoldEvent : std::uint8_t { Join, Part, Quit };

// The two servers of a netsplit's quit reason: two words, each a host name with a dot ("*" may
// stand for a label, as networks that hide their servers send "*.net *.split"), and nothing else.
std::optional<std::pair<QString, QString>> netsplit_servers(QStringView reason);

// A netsplit or netjoin batch: the servers its type names after it ("netsplit a.example
// b.example"), whose run is told as one count of the members who left or came back.
struct ServerBatch {
  bool netjoin = false;
  QString from, to;
};
std::optional<ServerBatch> server_batch(std::string_view told);

// One clause of the told line and its colour.
struct FoldPiece {
  QString text;
  Colour colour = 0;
};

class EventFold {
public:
  // reason: a quit's reason (empty when none), read for a netsplit.
  void add(FoldEvent event, QStringView nick, QStringView reason = {});
  // The run is the lines of one server batch, told as its count instead of its clauses.
  void tell_as(ServerBatch batch) { batch_ = std::move(batch); }
  int events() const { return events_; }
  // The clauses, each with its colour; the separators end the clause before them.
  std::vector<FoldPiece> pieces() const;
  QString text() const;

private:
  enum class Outcome : std::uint8_t { Joined, Parted, Quit, JoinedAndLeft, LeftAndCameBack, Split };
  struct Clause {
    Outcome outcome;
    int split = -1;  // index into splits_ for a netsplit
    std::list<QString> nicks;
  };
  struct Member {
    bool joined_first = false;
    bool in_now = false;       // its last event was a join
    int first_leave = -1;      // the clause of its first leave, where a second leave returns it
    int clause = -1;
    std::list<QString>::iterator at;
  };
  struct FoldedHash {
    std::size_t operator()(const QString& nick) const;
  };
  struct FoldedEqual {
    bool operator()(const QString& a, const QString& b) const;
  };

  int clause_of(Outcome outcome, int split = -1);
  int leave_clause(FoldEvent event, QStringView reason);
  void move_to(Member& member, const QString& nick, int clause);
  QString told(const Clause& clause) const;

  std::vector<FoldPiece> batch_pieces() const;

  int events_ = 0;
  std::optional<ServerBatch> batch_;
  std::vector<Clause> clauses_;
  std::vector<std::pair<QString, QString>> splits_;
  std::unordered_map<QString, Member, FoldedHash, FoldedEqual> members_;
};
