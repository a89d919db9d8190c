// SessionModel: what one connection's session is, held on the window thread: the own nick, the
// connection state, the open conversations (".status", channels, private talks) with each
// channel's topic, modes and members, and the channels the user is in with their keys.
//
// The receive side hands it one ChatEvent per server line (apply); the model brings its state up
// to date and then announces the event and every change it made. The screens, the alert rule and
// any other subscriber connect to its signals; none of them keeps state of its own that the model
// lacks, and none formats for another. Signals are emitted on the window thread and connected
// directly: an event's texts are views (client/chat_event.h), so a subscriber that works on
// another thread copies each event (StoredChatEvent) and queues the copy to its thread.
//
// Names (conversations, nicks) are matched without regard to ASCII case, as the engine compares
// nicks. Members are ranked by their highest prefix in the server's PREFIX order, then by nick.
#pragma once

#include "client/chat_event.h"
#include "client/member_table.h"
#include "client/nick_case.h"
#include "client/spoken_times.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum class ConnectionState : std::uint8_t { Offline, Connecting, Online };

inline constexpr char16_t kStatusConversation[] = u".status";

// At most this many conversations are open at once, ".status" among them. Each is a chat window
// with its widgets; a server that joins the user to a hundred thousand channels would otherwise
// make as many, and the memory and the time of every later window grow with them. The status
// conversation itself is never refused: it is where the refusals are told.
inline constexpr int kMostConversations = 1000;
// How often at most ".status" is told of the conversations refused meanwhile.
inline constexpr std::chrono::seconds kRefusalReportInterval{1};

// A name compared and hashed without regard to ASCII case. A key made by lookup() borrows the
// characters it is given and must not outlive them.
struct FoldedName {
  QString text;
  static FoldedName lookup(QStringView name) {
    return {QString::fromRawData(reinterpret_cast<const QChar*>(name.utf16()), name.size())};
  }
  friend bool operator==(const FoldedName& a, const FoldedName& b);
};
size_t qHash(const FoldedName& name, size_t seed = 0);

// The server's member prefixes in rank order, highest first: modes "ov", symbols "@+" by default.
// A member's prefixes are a set of ranks in 32 bits: ranks past the 32nd (a PREFIX no server
// sends) count as no prefix.
struct PrefixRanks {
  static constexpr int kMostRanks = 32;
  QString modes = QStringLiteral("ov");
  QString symbols = QStringLiteral("@+");
  // Rank of symbol or mode (0 is the highest), -1 for none.
  int rank_of_symbol(QChar symbol) const { return usable(symbols.indexOf(symbol)); }
  int rank_of_mode(QChar mode) const { return usable(modes.indexOf(mode)); }
  static int usable(qsizetype rank) { return rank < kMostRanks ? static_cast<int>(rank) : -1; }
  friend bool operator==(const PrefixRanks&, const PrefixRanks&) = default;
};

// One member: every prefix it holds, as a set of ranks (bit r for rank r).
struct Member {
  QString nick;
  std::uint32_t prefixes = 0;
  QString user_host;  // "user@host" where known (a JOIN, userhost-in-names); member() fills it
  QString account;    // the account they are logged in to, where the server told it
  QString away_message;  // null unless the server told that they are away
  int highest_rank() const;
};

// The highest rank of a set of prefixes (bit r for rank r), or -1 for none: a plain member.
int highest_rank(std::uint32_t prefixes);
inline int Member::highest_rank() const { return ::highest_rank(prefixes); }

struct Conversation {
  QString name;
  ConversationKind kind = ConversationKind::Status;
  QString topic;
  QString modes;  // the channel's settings as mode letters ("ntk"), as changes were seen
  std::uint64_t opened = 0;  // the order of opening: events of several talks come in this order
  bool present = false;  // a channel the user is in on this connection (its JOIN seen)
  // Members of a channel by nick (empty for other kinds and for a channel the user is not in).
  MemberTable members;
  QHash<FoldedName, QString> user_hosts;  // "user@host" of members it is known for
  // When each member last said something here (a message or an action), as the model's count of
  // lines said: the larger, the more recent. Members who never spoke have no entry.
  SpokenTimes last_spoke;
  // Whether members_changed tells this channel's changes (SessionModel::follow_members).
  bool members_followed = true;
};

struct JoinedChannel {
  QString name;
  QString key;  // empty for none
};

class SessionModel : public QObject {
  Q_OBJECT
 public:
  explicit SessionModel(QObject* parent = nullptr);
  ~SessionModel() override;

  // Brings the model up to date with one server line's event and announces it. The event's
  // conversation must already be resolved by the caller for a channel or private line.
  void apply(ChatEvent& event);

  // The connection state. Going Online announces Connected to every conversation; going Offline
  // from Online announces Disconnected and empties every member list, keeping the channels the
  // user is in for the rejoin.
  void set_state(ConnectionState state);
  ConnectionState state() const { return state_; }

  // The client's own line in a conversation (a ClientNotice event).
  void tell(QStringView conversation, QStringView text);

  // The own nick as the engine has it (after registration and every own NICK).
  void set_own_nick(QStringView nick);
  const QString& own_nick() const { return own_nick_; }

  // The server's PREFIX (modes and symbols of equal length); members are re-ranked.
  void set_prefix_ranks(const PrefixRanks& ranks);
  const PrefixRanks& prefix_ranks() const { return ranks_; }

  // How the server folds the case of names (its CASEMAPPING), for matching what the user typed.
  void set_case_mapping(CaseMapping mapping) { case_mapping_ = mapping; }
  CaseMapping case_mapping() const { return case_mapping_; }

  // Conversations. open returns the one of that name, opening it first when there is none (a
  // name of another kind is not reopened as this kind); null when kMostConversations are open
  // already, and the refusal is counted for ".status" (told at once, or with the others refused
  // within kRefusalReportInterval once it has passed). close forgets it; leaving a channel is
  // the caller's business.
  Conversation* open(QStringView name, ConversationKind kind);
  Conversation* find(QStringView name);
  const Conversation* find(QStringView name) const;
  void close(QStringView name);

  // A member of channel, with its user@host where known, or nothing.
  std::optional<Member> member(QStringView channel, QStringView nick) const;
  // The channel's members, in the order the nick list shows them; with a prefix, only those whose
  // nick begins with it as the server folds case (the rest are never sorted).
  std::vector<Member> members_in_order(QStringView channel, QStringView prefix = {}) const;
  // The text the nick list shows for a member: its highest prefix symbol, then the nick.
  QString shown_member(const Member& member) const;
  // Those texts for every member of channel, in no particular order.
  QStringList shown_members(QStringView channel) const;

  // The channels the user is in (joined and not left), in the order they were joined, with the
  // keys they were joined with. They stay through a disconnect, for the rejoin.
  const std::vector<JoinedChannel>& joined_channels() const { return joined_; }
  // The user asked to join channels (one, or a comma list) with key (for one channel; empty for
  // none): the key is remembered for the channel's JOIN, and each channel's own JOIN is announced
  // with asked_join_confirmed once. At most kMostAskedJoins are remembered (the oldest goes); going
  // offline forgets them, since a server that never answered will not answer after a reconnect.
  void note_join_request(QStringView channels, QStringView key);
  static constexpr int kMostAskedJoins = 32;
  // The user left channel (or closed its tab): not rejoined.
  void forget_channel(QStringView channel);
  // What the server told of a user the user shares a channel with (away-notify, account-notify,
  // extended-join): empty when it told nothing, and forgotten once no channel lists them.
  bool is_away(QStringView nick) const;
  bool anyone_away() const { return !away_.isEmpty(); }
  QString account(QStringView nick) const;
  // Whether members_changed tells each change of channel's members (at first it does). A list
  // that reads every member when it is first shown follows none until then, and the model makes
  // no texts of the changes meanwhile. Nothing when there is no such channel.
  void follow_members(QStringView channel, bool follow);
  // Forgets everything: a new profile or a test.
  void reset();

 signals:
  void conversation_opened(const QString& name, ConversationKind kind);
  void conversation_closed(const QString& name);
  void conversation_renamed(const QString& old_name, const QString& new_name);
  // Every event, after the model has taken it in; then, for one that raises the alert (it names
  // the user, or was said to them privately: alerts_user), mention.
  void event(const ChatEvent& event);
  void mention(const ChatEvent& event);
  // A channel's member list: emptied; or changed: the members in gone left it (or changed how
  // they show) and those in came joined it (or show anew), each as the nick list shows it. A
  // change that changes nothing is not announced, nor one of a channel not followed.
  void members_reset(const QString& channel);
  void members_changed(const QString& channel, const QStringList& gone, const QStringList& came);
  void prefix_ranks_changed();
  // A member of channel, shown as the nick list shows it, went away or came back (away-notify).
  // Told only for channels whose changes are followed, like members_changed.
  void member_away_changed(const QString& channel, const QString& shown, bool away);
  // The server confirmed a join the user asked for (note_join_request), after the join's event.
  void asked_join_confirmed(const QString& channel);

 private:
  // false when the user's own join found no room: nobody hears of it.
  bool join(ChatEvent& event);
  void refuse_opening();
  void tell_refusals();
  // nick leaves channel (a part or a kick); the user leaving empties it and ends the rejoin.
  void leave(QStringView channel, QStringView nick);
  void quit(ChatEvent& event);
  void rename(ChatEvent& event);
  void names(const ChatEvent& event);
  void set_away(ChatEvent& event);
  void set_account(ChatEvent& event);
  void change_host(ChatEvent& event);
  // The account a join names, or the one known already for the event to name.
  void note_join_account(ChatEvent& event);
  // away_ and accounts_ keep a nick only while some channel lists the nick: after it left one
  // (forget_if_gone) or the user left a channel and its members all went at once (prune).
  void forget_if_gone(QStringView nick);
  void prune_user_facts();
  void rename_user_facts(QStringView old_nick, const QString& new_nick);
  // Calls take(nick, prefixes, user_host) for each entry of a NAMES reply's text ("@+nick", or
  // "@nick!user@host" with userhost-in-names); user_host is empty where the entry has none.
  template <typename Take>
  void for_each_names_entry(QStringView text, Take take) const;
  void tell_members_changed(const Conversation& channel, const QStringList& gone,
                            const QStringList& came);
  void end_filling();
  void channel_mode(const ChatEvent& event);
  void remove_member(Conversation& channel, QStringView nick);
  void empty_members(Conversation& channel);
  void note_speaker(const ChatEvent& event);
  void announce_in_each(ChatEvent& event, const std::vector<QString>& conversations);
  // The channels that list nick, and its private talk when asked for.
  std::vector<QString> conversations_with(QStringView nick, bool with_private_talk) const;
  bool is_own(QStringView nick) const;
  // What the nick list shows for a member with these prefixes.
  QString shown_as(QStringView nick, std::uint32_t prefixes) const;
  // Once a channel other than channel has members, the channels' members share one text per
  // nick: every member's nick is made the shared one now, and each new one from then on.
  void start_sharing_nicks(const Conversation& channel);
  void share_nick(NickText& nick);

  std::uint64_t openings_ = 0;
  QString own_nick_;
  ConnectionState state_ = ConnectionState::Offline;
  PrefixRanks ranks_;
  CaseMapping case_mapping_ = CaseMapping::Rfc1459;
  std::uint64_t lines_said_ = 0;
  QHash<FoldedName, std::shared_ptr<Conversation>> conversations_;
  mutable const Conversation* last_found_ = nullptr;  // one of conversations_, or null
  std::vector<JoinedChannel> joined_;
  QHash<FoldedName, QString> pending_keys_;
  // Channels the user asked to join and the server has not yet confirmed, oldest first. A few at
  // most: a list scanned whole costs less than a hash of folded names.
  std::vector<QString> asked_joins_;
  // Takes channel out of asked_joins_; whether it was there.
  bool take_asked_join(QStringView channel);
  int refused_untold_ = 0;  // openings refused since ".status" was last told
  std::chrono::steady_clock::time_point next_refusal_report_;
  QTimer refusal_report_;  // tells the refusals that came too soon after the last report
  QSet<NickText> shared_nicks_;
  qsizetype shared_nicks_swept_ = 0;  // how many were left by the last sweep
  bool sharing_nicks_ = false;
  // Per user, not per member: away-notify and account-notify tell each change once for every
  // channel shared, and most servers tell none, so most sessions keep both empty.
  QHash<FoldedName, QString> away_;      // the away message of each member known to be away
  QHash<FoldedName, QString> accounts_;  // the account of each member known to have one
  // The channel whose NAMES reply is arriving (its table grows fast: MemberTable::fit), or empty.
  QString filling_;
};

// The model of the running client (one connection a process). Window thread.
SessionModel& session_model();
