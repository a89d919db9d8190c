/*
 * Tallies joins, parts and quits by nick and words the result as coloured pieces. add looks the
 * nick up in members_, works out its outcome from its first event and its latest one, and moves it
 * to the matching entry of clauses_. Members refer to clauses by index, so clauses are only ever
 * appended, and one that has lost all its nicks stays in place and is skipped when told. With a
 * batch set, pieces ignores the clauses and tells the number of members.
 */
#include "ui/event_fold.h"

#include "client/member_table.h"
#include "platform/shown_text.h"
#include "resources/resources.h"
#include "ui/event_lines.h"

#include <algorithm>
#include <iterator>

namespace {

// More distinct splits in one run than this is no netsplit but somebody's game with quit
// reasons: their quits count as plain quits, so telling the run stays bounded.
constexpr int kMostSplits = 4;
// Lists this long are named whole; longer ones name the first two.
constexpr int kNamedWhole = 3;

QString wording(int id) { return QString::fromUtf8(resource_string(id)); }

// ASCII only, where QChar's own letter test would also accept other scripts.
bool is_label_character(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'-';
}

// A host name with at least one dot: labels of letters, digits and hyphens, or "*" alone.
bool is_dotted_host(QStringView word) {
  if (!word.contains(u'.')) return false;
  // Two dots in a row or a dot at the end make an empty label, so a quit reason such as "bye." is
  // no host.
  for (QStringView label : word.tokenize(u'.')) {
    if (label == u"*") continue;
    if (label.isEmpty() || !std::all_of(label.begin(), label.end(), is_label_character))
      return false;
  }
  return true;
}

QString isolated(const QString& nick) {
  QString shown;
  append_isolated(shown, nick);
  return shown;
}

}  // namespace

std::optional<std::pair<QString, QString>> netsplit_servers(QStringView reason) {
  const qsizetype blank = reason.indexOf(u' ');
  if (blank < 0) return std::nullopt;
  const QStringView first = reason.first(blank);
  // Holds everything after the first blank. A third word leaves a blank inside a label, which
  // is_dotted_host refuses, so exactly two words pass.
  const QStringView second = reason.sliced(blank + 1);
  if (!is_dotted_host(first) || !is_dotted_host(second)) return std::nullopt;
  return std::pair{first.toString(), second.toString()};
}

std::optional<ServerBatch> server_batch(std::string_view told) {
  const std::size_t blank = told.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view type = told.substr(0, blank);
  if (type != "netsplit" && type != "netjoin") return std::nullopt;
  const QString servers = QString::fromUtf8(told.substr(blank + 1));
  const auto pair = netsplit_servers(servers);
  if (!pair) return std::nullopt;
  return ServerBatch{type == "netjoin", pair->first, pair->second};
}

// Has to fold as FoldedEqual does: nicks that compare equal must hash alike, or one person would
// get two entries in members_.
std::size_t EventFold::FoldedHash::operator()(const QString& nick) const {
  return folded_hash(nick);
}

bool EventFold::FoldedEqual::operator()(const QString& a, const QString& b) const {
  return equal_folded(a, b);
}

void EventFold::add(FoldEvent event, QStringView nick, QStringView reason) {
  ++events_;
  const QString name = nick.toString();
  // The nick's first event settles joined_first for the whole run. A nick that quits, joins and
  // quits again goes from Quit to LeftAndCameBack and back to Quit; one that joined first
  // alternates between Joined and JoinedAndLeft.
  auto [found, first_seen] = members_.try_emplace(name);
  Member& member = found->second;
  if (event == FoldEvent::Join) {
    if (first_seen) member.joined_first = true;
    member.in_now = true;
    return move_to(member, name,
                   clause_of(member.joined_first ? Outcome::Joined : Outcome::LeftAndCameBack));
  }
  member.in_now = false;
  // Only a first event that is a leave sets this, so the reason of a later leave is not read and
  // cannot open another split.
  if (first_seen) member.first_leave = leave_clause(event, reason);
  move_to(member, name,
          member.joined_first ? clause_of(Outcome::JoinedAndLeft) : member.first_leave);
}

// Finds the clause or appends it. The search stays short: five outcomes without a split and at
// most kMostSplits splits make nine clauses at the most.
int EventFold::clause_of(Outcome outcome, int split) {
  for (std::size_t i = 0; i < clauses_.size(); ++i)
    if (clauses_[i].outcome == outcome && clauses_[i].split == split) return static_cast<int>(i);
  clauses_.push_back(Clause{outcome, split, {}});
  return static_cast<int>(clauses_.size() - 1);
}

int EventFold::leave_clause(FoldEvent event, QStringView reason) {
  if (event == FoldEvent::Part) return clause_of(Outcome::Parted);
  const auto servers = netsplit_servers(reason);
  if (!servers) return clause_of(Outcome::Quit);
  // Looked up before the limit is checked, so a split already known still gets its nicks when the
  // table is full. The order of the two servers counts.
  const auto known = std::find(splits_.begin(), splits_.end(), *servers);
  if (known != splits_.end())
    return clause_of(Outcome::Split, static_cast<int>(known - splits_.begin()));
  if (static_cast<int>(splits_.size()) >= kMostSplits) return clause_of(Outcome::Quit);
  splits_.push_back(*servers);
  return clause_of(Outcome::Split, static_cast<int>(splits_.size() - 1));
}

// The nick leaves the clause it was counted in, and is counted last in its new one.
void EventFold::move_to(Member& member, const QString& nick, int clause) {
  // A nick that stays in its clause keeps its place among the names. Otherwise the stored iterator
  // removes it without a search; it is set only once clause is 0 or more.
  if (member.clause == clause) return;
  if (member.clause >= 0) clauses_[member.clause].nicks.erase(member.at);
  std::list<QString>& nicks = clauses_[clause].nicks;
  member.at = nicks.insert(nicks.end(), nick);
  member.clause = clause;
}

// The clause must hold at least one nick, which pieces ensures. At most the first three are
// visited, however long the list: five nicks give two names and 5 - 2 = 3 more.
QString EventFold::told(const Clause& clause) const {
  const std::list<QString>& nicks = clause.nicks;
  const int count = static_cast<int>(nicks.size());
  auto nth = [&](int i) { return isolated(*std::next(nicks.begin(), i)); };
  QString names = nth(0);
  // Passing all the arguments in one call keeps Qt from reading a "%1" inside a name as a place to
  // fill.
  if (count == 2) names = wording(IDS_FOLD_TWO_NAMES).arg(names, nth(1));
  if (count == kNamedWhole) names = wording(IDS_FOLD_THREE_NAMES).arg(names, nth(1), nth(2));
  if (count > kNamedWhole)
    names = wording(IDS_FOLD_MORE_NAMES).arg(names, nth(1), QString::number(count - 2));
  switch (clause.outcome) {
    case Outcome::Joined:
      return wording(IDS_FOLD_JOINED).arg(names);
    case Outcome::Parted:
      return wording(IDS_FOLD_PARTED).arg(names);
    case Outcome::Quit:
      return wording(IDS_FOLD_QUIT).arg(names);
    case Outcome::JoinedAndLeft:
      return wording(IDS_FOLD_JOINED_AND_LEFT).arg(names);
    case Outcome::LeftAndCameBack:
      return wording(IDS_FOLD_LEFT_AND_CAME_BACK).arg(names);
    case Outcome::Split: {
      const auto& [from, to] = splits_[clause.split];
      return wording(IDS_FOLD_NETSPLIT).arg(isolated(from), isolated(to), names);
    }
  }
  return names;
}

// Each member counts once, whatever else it did inside the batch.
std::vector<FoldPiece> EventFold::batch_pieces() const {
  const auto& [netjoin, from, to] = *batch_;
  const QString count = QString::number(members_.size());
  const QString told = wording(netjoin ? IDS_BATCH_NETJOIN : IDS_BATCH_NETSPLIT).arg(isolated(from), isolated(to), count);
  return {FoldPiece{told, presence_colour(netjoin ? EventKind::Join : EventKind::Quit)}};
}

std::vector<FoldPiece> EventFold::pieces() const {
  if (batch_) return batch_pieces();
  std::vector<FoldPiece> pieces;
  const QString separator = wording(IDS_FOLD_CLAUSE_SEPARATOR);
  for (const Clause& clause : clauses_) {
    if (clause.nicks.empty()) continue;
    // Added only when another clause follows, so the line neither begins nor ends with a separator
    // even where emptied clauses are skipped.
    if (!pieces.empty()) pieces.back().text += separator;
    // Each in the colour of where its nicks ended: in the channel or gone.
    const bool in = clause.outcome == Outcome::Joined || clause.outcome == Outcome::LeftAndCameBack;
    const bool parted = clause.outcome == Outcome::Parted || clause.outcome == Outcome::JoinedAndLeft;
    // What is left for the quit colour is Quit and Split.
    const EventKind colour_of = in ? EventKind::Join : parted ? EventKind::Part : EventKind::Quit;
    pieces.push_back(FoldPiece{told(clause), presence_colour(colour_of)});
  }
  return pieces;
}

QString EventFold::text() const {
  QString line;
  for (const FoldPiece& piece : pieces()) line += piece.text;
  return line;
}
