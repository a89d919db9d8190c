/*
 * Keeps the conversations, their members and what is known of each user in step with the server's
 * events, and tells the rest of the client by signals. apply is the way in for events: it changes
 * the model first and emits the event afterwards, so that receivers find the new state. Events
 * about a user rather than a channel are repeated for each conversation they touch. Hosts and last
 * speakers are held per channel, while away texts and accounts are held once per nick and dropped
 * when a departure leaves no shared channel. set_state empties the member lists when the
 * connection is lost but keeps the conversations; reset closes them too.
 */
#include "client/session_model.h"

#include <QLocale>
#include <algorithm>
#include <bit>

#include "client/mentions.h"
#include "platform/list_order.h"
#include "resources/resources.h"

bool operator==(const FoldedName& a, const FoldedName& b) { return equal_folded(a.text, b.text); }

// Names that equal_folded calls equal must hash alike, or the tables keyed by FoldedName would
// miss them.
size_t qHash(const FoldedName& name, size_t seed) { return folded_hash(name.text) ^ seed; }

// Bit 0 stands for the highest rank, so the lowest set bit decides: prefixes 0b110 give rank 1. No
// prefix gives -1.
int highest_rank(std::uint32_t prefixes) { return prefixes == 0 ? -1 : std::countr_zero(prefixes); }

SessionModel::SessionModel(QObject* parent) : QObject(parent) {
  refusal_report_.setSingleShot(true);
  // A coarse timer may fire a little early, and the lines must stay a full interval apart.
  refusal_report_.setTimerType(Qt::PreciseTimer);
  connect(&refusal_report_, &QTimer::timeout, this, &SessionModel::tell_refusals);
}
SessionModel::~SessionModel() = default;

SessionModel& session_model() {
  // Made at the first call. The model and its timer belong to the thread that makes that call, and
  // the timer needs that thread's event loop to fire.
  static SessionModel model;
  return model;
}

bool SessionModel::is_own(QStringView nick) const { return equal_folded(nick, own_nick_); }

void SessionModel::tell(QStringView conversation, QStringView text) {
  ChatEvent event;
  event.kind = EventKind::ClientNotice;
  event.time = std::chrono::system_clock::now();
  event.conversation = conversation;
  event.text = text;
  // The local event hides the signal of the same name, hence this->. The event only views the
  // caller's texts, so a receiver that keeps them must copy them.
  emit this->event(event);
}

void SessionModel::set_own_nick(QStringView nick) { own_nick_ = nick.toString(); }

void SessionModel::set_prefix_ranks(const PrefixRanks& ranks) {
  if (ranks == ranks_) return;
  // Members keep the prefixes whose symbols the new order still has.
  const PrefixRanks old = ranks_;
  // The shown texts are made while ranks_ is still the old order, because shown_as reads it. They
  // are compared with the new ones further down.
  std::vector<std::pair<QString, QStringList>> shown_before;
  for (const auto& conversation : std::as_const(conversations_)) {
    QStringList shown;
    conversation->members.for_each([&](const MemberTable::Member& member) {
      shown.push_back(shown_as(member.nick, member.prefixes));
    });
    shown_before.emplace_back(conversation->name, shown);
  }
  ranks_ = ranks;
  for (const auto& conversation : std::as_const(conversations_)) {
    conversation->members.for_each([&](MemberTable::Member& member) {
      std::uint32_t moved = 0;
      // bits &= bits - 1 clears the lowest set bit, so the loop runs once per prefix held. From
      // "@+" to "~@+", a member with 0b11 ends with 0b110: "@" moves from rank 0 to 1 and "+" from
      // 1 to 2. A symbol the new order lacks is dropped.
      for (std::uint32_t bits = member.prefixes; bits != 0; bits &= bits - 1) {
        const int rank = ranks_.rank_of_symbol(old.symbols[std::countr_zero(bits)]);
        if (rank >= 0) moved |= 1u << rank;
      }
      member.prefixes = moved;
    });
  }
  emit prefix_ranks_changed();
  // A member whose symbol the new order lacks shows differently: the lists hear of it.
  for (const auto& [name, before] : shown_before) {
    // before[at] belongs to the member at the same place in the table. Receivers of
    // prefix_ranks_changed must therefore leave the conversations and members as they are, or the
    // texts no longer line up.
    const Conversation* conversation = find(name);
    QStringList gone;
    QStringList came;
    qsizetype at = 0;
    conversation->members.for_each([&](const MemberTable::Member& member) {
      const QString now = shown_as(member.nick, member.prefixes);
      if (now != before[at]) {
        gone.push_back(before[at]);
        came.push_back(now);
      }
      ++at;
    });
    if (!gone.isEmpty()) tell_members_changed(*conversation, gone, came);
  }
}

Conversation* SessionModel::open(QStringView name, ConversationKind kind) {
  // A conversation that exists is returned as it is, whatever kind is asked for. Null means the
  // limit is reached; the status conversation is exempt from it.
  if (Conversation* existing = find(name)) return existing;
  if (conversations_.size() >= kMostConversations && kind != ConversationKind::Status) {
    refuse_opening();
    return nullptr;
  }
  // Held by shared pointer, so the Conversation stays at its address when the hash grows, and
  // last_found_ and the pointers returned by find stay good until it is closed.
  auto conversation = std::make_shared<Conversation>();
  conversation->name = name.toString();
  conversation->kind = kind;
  // The hash has no order of its own; this number lets conversations_with list the conversations
  // in the order they were opened.
  conversation->opened = ++openings_;
  // Taken before the pointer is moved into the hash, which leaves conversation null.
  Conversation& made = *conversation;
  conversations_.insert(FoldedName{made.name}, std::move(conversation));
  // Sent once the conversation can be found. A receiver must not close it here, because made is
  // still returned to the caller.
  emit conversation_opened(made.name, kind);
  return &made;
}

// A flood of refusals makes one line a second, not one line each.
void SessionModel::refuse_opening() {
  ++refused_untold_;
  // A report is already due and will count this refusal too. With refusals at 0, 200 and 700 ms,
  // the first is told at once and the other two share one line at about 1000 ms.
  if (refusal_report_.isActive()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now >= next_refusal_report_) {
    tell_refusals();
    return;
  }
  // Rounded up: cutting 300.2 ms down to 300 would let the timer fire before the interval is over.
  refusal_report_.start(std::chrono::ceil<std::chrono::milliseconds>(next_refusal_report_ - now));
}

void SessionModel::tell_refusals() {
  if (refused_untold_ == 0) return;
  // The wording is English, and so are its numbers' thousands separators.
  const QLocale english(QLocale::English);
  const int id = refused_untold_ == 1 ? IDS_TOO_MANY_WINDOWS_ONE : IDS_TOO_MANY_WINDOWS;
  const QString line = QString::fromUtf8(resource_string(id))
                           .arg(english.toString(kMostConversations),
                                english.toString(refused_untold_));
  // Count and time are set before the line goes out, so that a refusal caused by one of its
  // receivers counts towards the next report instead of being wiped.
  refused_untold_ = 0;
  next_refusal_report_ = std::chrono::steady_clock::now() + kRefusalReportInterval;
  tell(kStatusConversation, line);
}

Conversation* SessionModel::find(QStringView name) {
  // Casting const away is sound because this overload runs on a model that is not const; the
  // lookup is written once for both.
  return const_cast<Conversation*>(std::as_const(*this).find(name));
}

// A busy channel's lines name it again and again, exactly as before: the last conversation found
// answers those without folding and hashing the name.
const Conversation* SessionModel::find(QStringView name) const {
  // This comparison is exact. A name in another case goes on to the folded lookup and finds the
  // same conversation there.
  if (last_found_ != nullptr && QStringView(last_found_->name) == name) return last_found_;
  const auto at = conversations_.constFind(FoldedName::lookup(name));
  if (at == conversations_.constEnd()) return nullptr;
  // The call writes last_found_ although it is const, so two threads must not call find at the
  // same time. A name that is not found leaves the remembered conversation alone.
  last_found_ = at.value().get();
  return last_found_;
}

void SessionModel::close(QStringView name) {
  const auto at = conversations_.find(FoldedName::lookup(name));
  if (at == conversations_.end()) return;
  // Copied because the signal needs the name after the erase has destroyed the conversation.
  const QString closed = at.value()->name;
  // Left in place, last_found_ would point to a destroyed conversation and the next find would
  // read it. joined_ is not touched here; forget_channel takes a channel off that list.
  if (last_found_ == at.value().get()) last_found_ = nullptr;
  conversations_.erase(at);
  emit conversation_closed(closed);
}

std::optional<Member> SessionModel::member(QStringView channel, QStringView nick) const {
  const Conversation* conversation = find(channel);
  if (conversation == nullptr) return std::nullopt;
  const MemberTable::Member* found = conversation->members.find(nick);
  if (found == nullptr) return std::nullopt;
  const FoldedName key = FoldedName::lookup(found->nick);
  const auto away = away_.constFind(key);
  // The host comes from this channel's own table, account and away text from the tables shared by
  // all channels. set_away stores no empty text, so an empty one here means the user is not away.
  return Member{found->nick.toString(), found->prefixes, conversation->user_hosts.value(key),
                accounts_.value(key), away != away_.constEnd() ? *away : QString()};
}

bool SessionModel::is_away(QStringView nick) const {
  // The empty check spares folding and hashing the nick while nobody is away.
  return !away_.isEmpty() && away_.contains(FoldedName::lookup(nick));
}

QString SessionModel::account(QStringView nick) const {
  return accounts_.value(FoldedName::lookup(nick));
}

QString SessionModel::shown_member(const Member& member) const {
  return shown_as(member.nick, member.prefixes);
}

QStringList SessionModel::shown_members(QStringView channel) const {
  QStringList texts;
  const Conversation* conversation = find(channel);
  if (conversation == nullptr) return texts;
  texts.reserve(static_cast<qsizetype>(conversation->members.size()));
  conversation->members.for_each([&](const MemberTable::Member& member) {
    texts.push_back(shown_as(member.nick, member.prefixes));
  });
  return texts;
}

QString SessionModel::shown_as(QStringView nick, std::uint32_t prefixes) const {
  const int rank = highest_rank(prefixes);
  // One symbol is shown, that of the highest rank: with "@+", prefixes 0b11 show "@bob". A rank
  // without a symbol shows the bare nick.
  if (rank < 0 || rank >= ranks_.symbols.size()) return nick.toString();
  // The characters start out unset; the symbol and the copied nick fill all of them.
  QString shown(nick.size() + 1, Qt::Uninitialized);
  shown[0] = ranks_.symbols[rank];
  std::copy(nick.begin(), nick.end(), shown.begin() + 1);
  return shown;
}

std::vector<Member> SessionModel::members_in_order(QStringView channel, QStringView prefix) const {
  std::vector<Member> members;
  const Conversation* conversation = find(channel);
  if (conversation == nullptr) return members;
  // Host, account and away text stay empty in these entries; member gives them for one nick.
  conversation->members.for_each([&](const MemberTable::Member& member) {
    if (starts_with_folded(member.nick, prefix, case_mapping_))
      members.push_back(Member{member.nick.toString(), member.prefixes, {}, {}, {}});
  });
  // Fetched once, so that the whole sort uses the same order.
  const std::shared_ptr<const ListOrder> order = ListOrder::forLocale();
  std::sort(members.begin(), members.end(), [&](const Member& a, const Member& b) {
    const unsigned rank_a = static_cast<unsigned>(a.highest_rank());  // -1: after every rank
    const unsigned rank_b = static_cast<unsigned>(b.highest_rank());
    if (rank_a != rank_b) return rank_a < rank_b;
    return order->compare(a.nick, b.nick) < 0;
  });
  return members;
}

void SessionModel::note_join_request(QStringView channels, QStringView key) {
  if (!key.isEmpty()) pending_keys_.insert(FoldedName{channels.toString()}, key.toString());
  for (QStringView channel : channels.tokenize(u',', Qt::SkipEmptyParts)) {
    // An earlier request for the same channel goes first, so a repeated one moves to the newest
    // place and takes one slot. When the list is full, the oldest request makes room.
    take_asked_join(channel);
    if (asked_joins_.size() >= static_cast<std::size_t>(kMostAskedJoins))
      asked_joins_.erase(asked_joins_.begin());
    asked_joins_.push_back(channel.toString());
  }
}

bool SessionModel::take_asked_join(QStringView channel) {
  // The answer uses the request up: a second join of the same channel is not taken for asked
  // unless it is noted again.
  return std::erase_if(asked_joins_, [&](const QString& c) { return equal_folded(c, channel); }) > 0;
}

void SessionModel::forget_channel(QStringView channel) {
  std::erase_if(joined_, [&](const JoinedChannel& c) { return equal_folded(c.name, channel); });
}

void SessionModel::reset() {
  // The keys are copied because close erases from the hash while the loop runs.
  const auto names = conversations_.keys();
  for (const FoldedName& name : names) close(name.text);
  joined_.clear();
  pending_keys_.clear();
  asked_joins_.clear();
  refusal_report_.stop();
  shared_nicks_.clear();
  away_.clear();
  accounts_.clear();
  shared_nicks_swept_ = 0;
  filling_.clear();
  sharing_nicks_ = false;
  refused_untold_ = 0;
  // A time long past, so the first refusal of the next session is told at once.
  next_refusal_report_ = {};
  own_nick_.clear();
  // Set directly, unlike in set_state: no Disconnected event goes out here. The conversations were
  // announced as closed one by one above.
  state_ = ConnectionState::Offline;
}

void SessionModel::set_state(ConnectionState state) {
  if (state == state_) return;
  const ConnectionState was = state_;
  // Stored before the events go out, so a receiver that asks for the state gets the new one.
  state_ = state;
  if (state == ConnectionState::Online) {
    ChatEvent event;
    event.kind = EventKind::Connected;
    event.time = std::chrono::system_clock::now();
    emit this->event(event);
    return;
  }
  // Requests noted on a connection that is no longer up will not be answered. joined_ stays, with
  // the channels' keys.
  asked_joins_.clear();
  if (was != ConnectionState::Online) return;
  for (const auto& conversation : std::as_const(conversations_)) {
    // With present cleared, names ignores a reply for the channel until the user's own join sets
    // it again. empty_members emits from inside this loop, so receivers of members_reset must not
    // open or close conversations.
    conversation->present = false;
    empty_members(*conversation);
  }
  away_.clear();
  accounts_.clear();
  ChatEvent event;
  event.kind = EventKind::Disconnected;
  event.time = std::chrono::system_clock::now();
  emit this->event(event);
}

std::vector<QString> SessionModel::conversations_with(QStringView nick,
                                                      bool with_private_talk) const {
  std::vector<const Conversation*> found;
  for (const auto& conversation : conversations_) {
    // A channel counts when nick is among its members; a private talk counts when it bears the
    // nick's name and the caller asked for such talks.
    if (conversation->kind == ConversationKind::Channel
            ? conversation->members.find(nick) != nullptr
            : with_private_talk && conversation->kind == ConversationKind::Private &&
                  equal_folded(conversation->name, nick))
      found.push_back(conversation.get());
  }
  std::sort(found.begin(), found.end(),
            [](const Conversation* a, const Conversation* b) { return a->opened < b->opened; });
  // Copies of the names, not pointers, so callers can change or rename the conversations while
  // they go through the list.
  std::vector<QString> names;
  for (const Conversation* conversation : found) names.push_back(conversation->name);
  return names;
}

void SessionModel::announce_in_each(ChatEvent& event, const std::vector<QString>& conversations) {
  for (const QString& name : conversations) {
    // The event views the name in the caller's list, so its conversation must not be read once
    // that list is gone; apply returns without touching it again. An empty list emits nothing.
    event.conversation = name;
    const Conversation* conversation = find(name);
    // find can come back empty when a receiver of an earlier event closed the conversation.
    event.conversation_kind = conversation != nullptr ? conversation->kind : ConversationKind::Status;
    emit this->event(event);
  }
}

void SessionModel::remove_member(Conversation& channel, QStringView nick) {
  const MemberTable::Member* member = channel.members.find(nick);
  if (member == nullptr) return;
  // The text is made before the erase, which ends the member that the pointer refers to.
  const QString shown = shown_as(member->nick, member->prefixes);
  channel.members.erase(nick);
  channel.user_hosts.remove(FoldedName::lookup(nick));
  channel.last_spoke.take(nick);
  tell_members_changed(channel, {shown}, {});
}

// Only members count: a line from outside the channel (a server's, a +n-less channel's visitor)
// names nobody the user can address there.
void SessionModel::note_speaker(const ChatEvent& event) {
  if (event.has(EVENT_OWN)) return;
  Conversation* channel = find(event.conversation);
  if (channel == nullptr || channel->kind != ConversationKind::Channel) return;
  const MemberTable::Member* member = channel->members.find(event.source.nick);
  if (member == nullptr) return;
  // One counter serves all channels and starts at 1, so numbers order the speakers by time and 0
  // is free to mean "has not spoken", as rename takes it.
  channel->last_spoke.note(member->nick, ++lines_said_);
}

void SessionModel::empty_members(Conversation& channel) {
  channel.user_hosts.clear();
  channel.last_spoke.clear();
  // A list that is empty already needs no signal. members_reset goes out whether or not the
  // channel's members are followed.
  if (channel.members.empty()) return;
  channel.members.clear();
  emit members_reset(channel.name);
}

// A channel that found no room is not rejoined either: the user never saw it, and a rejoin would
// bring the same flood again.
bool SessionModel::join(ChatEvent& event) {
  const QStringView channel = event.conversation;
  if (event.has(EVENT_OWN)) {
    // The one case that returns false: apply then stops, and the join is not emitted.
    if (open(channel, ConversationKind::Channel) == nullptr) return false;
    // A channel already listed keeps the key it was listed with. For a new one, the key given with
    // the request is taken out of pending_keys_ and kept beside the name.
    if (std::none_of(joined_.begin(), joined_.end(),
                     [&](const JoinedChannel& c) { return equal_folded(c.name, channel); })) {
      const QString key = pending_keys_.take(FoldedName::lookup(channel));
      joined_.push_back({channel.toString(), key});
    }
  }
  Conversation* conversation = find(channel);
  // The event of a join in a channel without a conversation here still goes out, but changes no
  // members.
  if (conversation == nullptr || conversation->kind != ConversationKind::Channel) return true;
  // The user's own entry comes with the channel's NAMES reply, as the server lists it.
  if (event.has(EVENT_OWN)) {
    // From here on names accepts the channel's reply.
    conversation->present = true;
    return true;
  }
  // A member already listed is left alone, since inserting it again with 0 would take away the
  // prefixes it has.
  if (!event.source.nick.isEmpty() && conversation->members.find(event.source.nick) == nullptr) {
    const QString nick = event.source.nick.toString();
    conversation->members.insert(nick, 0);
    tell_members_changed(*conversation, {}, {nick});
  }
  note_join_account(event);
  if (!event.source.user.isEmpty())
    conversation->user_hosts.insert(FoldedName{event.source.nick.toString()},
                                    event.source.user.toString() + u'@' + event.source.host.toString());
  return true;
}

void SessionModel::leave(QStringView channel_name, QStringView nick) {
  Conversation* channel = find(channel_name);
  if (channel == nullptr || channel->kind != ConversationKind::Channel) return;
  if (!is_own(nick)) {
    // Removed first: forget_if_gone looks for channels that still hold the nick and would
    // otherwise find this one.
    remove_member(*channel, nick);
    forget_if_gone(nick);
    return;
  }
  // The user left or was kicked, so the channel comes off the joined list. The conversation stays
  // open with an empty member list.
  forget_channel(channel_name);
  channel->present = false;
  empty_members(*channel);
  // Losing a whole channel can leave many nicks shared with nobody, so all the stored facts are
  // checked, not those of one nick.
  prune_user_facts();
}

void SessionModel::quit(ChatEvent& event) {
  // Collected before the members go, as afterwards no channel would hold the nick and the quit
  // would be announced nowhere. Private talks are left out.
  const std::vector<QString> names = conversations_with(event.source.nick, false);
  for (const QString& name : names)
    if (Conversation* conversation = find(name)) remove_member(*conversation, event.source.nick);
  forget_if_gone(event.source.nick);
  announce_in_each(event, names);
}

// A "*" (extended-join's word for none) names no account.
void SessionModel::note_join_account(ChatEvent& event) {
  const QStringView nick = event.source.nick;
  // Three cases: "*" removes the stored account and blanks the subject, a name is stored, and an
  // empty subject is filled in from what is already known of the nick.
  if (event.subject == u"*") {
    if (!accounts_.isEmpty()) accounts_.remove(FoldedName::lookup(nick));
    event.subject = {};
    return;
  }
  if (!event.subject.isEmpty()) {
    accounts_.insert(FoldedName{nick.toString()}, event.subject.toString());
    return;
  }
  // The subject then views the text inside accounts_, so that entry must stay unchanged until the
  // event has been delivered.
  if (const auto known = accounts_.constFind(FoldedName::lookup(nick)); known != accounts_.constEnd())
    event.subject = *known;
}

void SessionModel::forget_if_gone(QStringView nick) {
  // With nothing stored, the search through all the channels is spared; without away or account
  // news that is the case at each departure.
  if (away_.isEmpty() && accounts_.isEmpty()) return;
  if (!conversations_with(nick, false).empty()) return;
  away_.remove(FoldedName::lookup(nick));
  accounts_.remove(FoldedName::lookup(nick));
}

void SessionModel::prune_user_facts() {
  const auto gone = [this](const FoldedName& nick) { return conversations_with(nick.text, false).empty(); };
  away_.removeIf([&](const auto& entry) { return gone(entry.key()); });
  accounts_.removeIf([&](const auto& entry) { return gone(entry.key()); });
}

void SessionModel::rename_user_facts(QStringView old_nick, const QString& new_nick) {
  for (QHash<FoldedName, QString>* facts : {&away_, &accounts_}) {
    if (facts->isEmpty()) continue;
    const auto at = facts->constFind(FoldedName::lookup(old_nick));
    if (at == facts->constEnd()) continue;
    // Copied first, since the erase ends the entry it is read from.
    const QString fact = *at;
    facts->erase(at);
    facts->insert(FoldedName{new_nick}, fact);
  }
}

// Told only of members: away-notify speaks of users the user shares a channel with, and a word
// about anybody else would be kept for nobody.
void SessionModel::set_away(ChatEvent& event) {
  const QStringView nick = event.source.nick;
  const std::vector<QString> names = conversations_with(nick, false);
  if (names.empty()) return;
  // Both are needed: a notice without a reason, or with an empty one, means the user is back.
  const bool away = event.has(EVENT_HAS_REASON) && !event.text.isEmpty();
  const bool was_away = is_away(nick);
  if (away)
    away_.insert(FoldedName{nick.toString()}, event.text.toString());
  else
    away_.remove(FoldedName::lookup(nick));
  // The signal marks the change between here and away. Going from "lunch" to "meeting" replaces
  // the stored text and announces the event, but sends no member_away_changed.
  if (away != was_away) {
    for (const QString& name : names) {
      const Conversation* channel = find(name);
      if (!channel->members_followed) continue;
      const MemberTable::Member* member = channel->members.find(nick);
      emit member_away_changed(channel->name, shown_as(member->nick, member->prefixes), away);
    }
  }
  announce_in_each(event, names);
}

void SessionModel::set_account(ChatEvent& event) {
  const QStringView nick = event.source.nick;
  const std::vector<QString> names = conversations_with(nick, false);
  if (names.empty()) return;
  // An empty subject removes the account here, unlike in a join, where it leaves the stored one in
  // place.
  if (event.subject.isEmpty() || event.subject == u"*")
    accounts_.remove(FoldedName::lookup(nick));
  else
    accounts_.insert(FoldedName{nick.toString()}, event.subject.toString());
  announce_in_each(event, names);
}

void SessionModel::change_host(ChatEvent& event) {
  const QStringView nick = event.source.nick;
  const std::vector<QString> names = conversations_with(nick, false);
  const QString user_host = event.subject.toString() + u'@' + event.text.toString();
  for (const QString& name : names) {
    Conversation* channel = find(name);
    // The names came from a search of the member tables, so find does not return null here. The
    // key takes the member's own spelling of the nick.
    channel->user_hosts.insert(FoldedName{channel->members.find(nick)->nick.toString()}, user_host);
  }
  announce_in_each(event, names);
}

void SessionModel::rename(ChatEvent& event) {
  const QStringView old_nick = event.source.nick;
  const QString new_nick = event.subject.toString();
  // A rename to nothing names nobody: the lines say what the server sent, the members stay.
  if (new_nick.isEmpty() || old_nick.isEmpty()) {
    announce_in_each(event, conversations_with(old_nick, false));
    return;
  }
  if (is_own(old_nick)) own_nick_ = new_nick;
  rename_user_facts(old_nick, new_nick);
  // Collected while the member tables still hold the old nick, and with the private talk under
  // that name.
  const std::vector<QString> names = conversations_with(old_nick, true);
  std::vector<QString> shown_in;
  for (const QString& name : names) {
    Conversation* conversation = find(name);
    if (conversation->kind == ConversationKind::Private) {
      // The talk follows the nick, unless the new nick has a conversation of its own already.
      if (find(new_nick) != nullptr && !equal_folded(new_nick, name)) {
        shown_in.push_back(name);
        continue;
      }
      last_found_ = nullptr;
      // The same Conversation goes back under the new key, so its contents and opening number are
      // kept.
      auto held = conversations_.take(FoldedName::lookup(name));
      held->name = new_nick;
      conversations_.insert(FoldedName{held->name}, held);
      emit conversation_renamed(name, new_nick);
      shown_in.push_back(new_nick);
      continue;
    }
    MemberTable::Member* member = conversation->members.find(old_nick);
    // Copied before the erase below, for the new entry and for the text the lists showed.
    const Member before{member->nick.toString(), member->prefixes, {}, {}, {}};
    const QString user_host = conversation->user_hosts.take(FoldedName::lookup(old_nick));
    const std::uint64_t spoke = conversation->last_spoke.take(old_nick);
    conversation->members.erase(old_nick);
    // A nick that only changes case is the same member: its slot is taken again at once.
    if (MemberTable::Member* clash = conversation->members.find(new_nick)) {
      // Someone else is still listed under the new nick. That entry goes, and is reported gone,
      // before the renamed member comes in, so a list never shows the nick twice.
      const QString gone = shown_as(clash->nick, clash->prefixes);
      conversation->members.erase(new_nick);
      tell_members_changed(*conversation, {gone}, {});
    }
    conversation->members.insert(new_nick, before.prefixes);
    if (!user_host.isEmpty()) conversation->user_hosts.insert(FoldedName{new_nick}, user_host);
    // The old number is carried over, so a change of nick does not alter the member's place among
    // the speakers.
    if (spoke != 0) conversation->last_spoke.note(new_nick, spoke);
    tell_members_changed(*conversation, {shown_member(before)},
                         {shown_as(new_nick, before.prefixes)});
    shown_in.push_back(name);
  }
  announce_in_each(event, shown_in);
}

// A big channel's reply is tens of thousands of characters: one pass over them finds the words,
// their prefixes and the "!" of userhost-in-names, where a tokenizer and a search for each
// left the loop for the library three times a member.
template <typename Take>
void SessionModel::for_each_names_entry(QStringView text, Take take) const {
  const QStringView symbols = ranks_.symbols;
  const auto rank_of = [symbols](QChar c) {
    // A symbol beyond kMostRanks is not taken as a prefix and stays part of the nick.
    for (qsizetype rank = 0; rank < symbols.size() && rank < PrefixRanks::kMostRanks; ++rank)
      if (symbols[rank] == c) return static_cast<int>(rank);
    return -1;
  };
  const QChar* at = text.begin();
  const QChar* const end = text.end();
  for (;;) {
    while (at != end && *at == u' ') ++at;
    if (at == end) return;
    // With the symbols "@+", "@+ann!a@h bob" gives ann with 0b11 and "a@h", then bob with 0 and no
    // host. Only symbols before the nick count.
    std::uint32_t prefixes = 0;
    for (int rank; at != end && *at != u' ' && (rank = rank_of(*at)) >= 0; ++at)
      prefixes |= 1u << rank;
    const QChar* const nick = at;
    const QChar* bang = nullptr;
    for (; at != end && *at != u' '; ++at)
      if (*at == u'!' && bang == nullptr) bang = at;
    // "nick!user@host"; a word that begins with "!" is all nick.
    if (bang == nullptr || bang == nick) bang = at;
    const QStringView user_host = bang == at ? QStringView() : QStringView(bang + 1, at);
    // A word of prefixes alone, such as "@", leaves an empty nick and is passed over.
    if (bang != nick) take(QStringView(nick, bang), prefixes, user_host);
  }
}

void SessionModel::names(const ChatEvent& event) {
  Conversation* channel = find(event.conversation);
  // A reply for a channel the user is not in (asked before a kick, or by hand) lists no members
  // of the user's.
  if (channel == nullptr || channel->kind != ConversationKind::Channel || !channel->present) return;
  if (!sharing_nicks_) start_sharing_nicks(*channel);
  // A reply for another channel ends the one before. Replies for the same channel go on filling
  // it; entries are added or corrected, and none is removed.
  if (!equal_folded(filling_, channel->name)) {
    end_filling();
    filling_ = channel->name;
  }
  // The texts of the changes are made only for a channel whose changes are followed: a big reply
  // into a tab in the background would make one for each of its members, for nobody.
  const bool told = channel->members_followed;
  QStringList gone;
  QStringList came;
  // One entry a word at most; growing the list on the way was a copy per doubling.
  if (told) came.reserve(event.text.count(u' ') + 1);
  for_each_names_entry(event.text, [&](QStringView nick, std::uint32_t prefixes,
                                       QStringView user_host) {
    bool added = false;
    MemberTable::Member* member = &channel->members.find_or_insert(nick, prefixes, added);
    if (added) {
      // Done after the insert, on the text the table holds; the equal text put in its place keeps
      // the order.
      if (sharing_nicks_) share_nick(member->nick);
      if (told) came.push_back(shown_as(member->nick, prefixes));
    } else if (member->prefixes != prefixes || member->nick.view() != nick) {
      // The reply is the server's word: its prefixes and the nick's case.
      if (told) gone.push_back(shown_as(member->nick, member->prefixes));
      member->prefixes = prefixes;
      if (member->nick.view() != nick) member->nick = NickText(nick);
      if (told) came.push_back(shown_as(member->nick, prefixes));
    }
    if (!user_host.isEmpty())
      channel->user_hosts.insert(FoldedName{member->nick.toString()}, user_host.toString());
  });
  // One signal for the whole event. A member whose prefixes or spelling changed is in both lists,
  // with its old text and its new one.
  if (!gone.isEmpty() || !came.isEmpty()) tell_members_changed(*channel, gone, came);
}

// The same users fill many channels: a hundred channels of 200 members from 2,000 nicks held
// 20,000 texts where 2,000 do. One channel alone (a big NAMES) shares nothing, so its reply pays
// for no table.
void SessionModel::start_sharing_nicks(const Conversation& channel) {
  for (const auto& other : std::as_const(conversations_))
    if (other.get() != &channel && other->kind == ConversationKind::Channel &&
        !other->members.empty())
      sharing_nicks_ = true;
  // Once on, sharing stays on until reset. The members already listed are brought in below, so
  // that the new entries find their texts.
  if (!sharing_nicks_) return;
  // An equal text in place of a member's nick leaves the table's order as it is.
  for (const auto& each : std::as_const(conversations_))
    each->members.for_each([this](MemberTable::Member& member) { share_nick(member.nick); });
}

void SessionModel::share_nick(NickText& nick) {
  if (const auto found = shared_nicks_.constFind(nick); found != shared_nicks_.constEnd()) {
    nick = *found;
    return;
  }
  // Texts that no member holds any more go once the table has doubled since the last sweep.
  if (shared_nicks_.size() >= 2 * std::max<qsizetype>(shared_nicks_swept_, 1024)) {
    // One holder is this table itself. The first sweep comes at 2048 texts; one that leaves 3000
    // puts the next at 6000.
    shared_nicks_.removeIf([](const NickText& text) { return text.holders() == 1; });
    shared_nicks_swept_ = shared_nicks_.size();
  }
  shared_nicks_.insert(nick);
}

// The reply has ended: its channel's table gives back the room its growth left over.
void SessionModel::end_filling() {
  if (filling_.isEmpty()) return;
  // The channel may have been closed since its reply; then there is nothing to fit and just the
  // name is cleared.
  if (Conversation* channel = find(filling_)) channel->members.fit();
  filling_.clear();
}

void SessionModel::follow_members(QStringView channel, bool follow) {
  // Changes made while a channel is not followed are not reported later, so a list that begins to
  // follow needs shown_members for its starting point.
  if (Conversation* conversation = find(channel)) conversation->members_followed = follow;
}

void SessionModel::tell_members_changed(const Conversation& channel, const QStringList& gone,
                                        const QStringList& came) {
  if (channel.members_followed) emit members_changed(channel.name, gone, came);
}

void SessionModel::channel_mode(const ChatEvent& event) {
  Conversation* channel = find(event.conversation);
  if (channel == nullptr || channel->kind != ConversationKind::Channel) return;
  // "+o-v alice bob": each member mode takes the next argument, and so do the channel's list
  // modes and key, and its limit when set (the usual CHANMODES=beI,k,l,...).
  const QList<QStringView> arguments = event.text.tokenize(u' ', Qt::SkipEmptyParts).toContainer();
  // Moves on only when a mode uses up an argument, which keeps the modes and their arguments in
  // step.
  qsizetype next = 0;
  bool adding = true;
  for (QChar mode : event.modes) {
    if (mode == u'+' || mode == u'-') {
      adding = mode == u'+';
      continue;
    }
    const int rank = ranks_.rank_of_mode(mode);
    if (rank < 0) {
      // In "+bo mask ann", b skips "mask" so that o finds "ann". Without that step the mask would
      // be taken for a nick. "-l" brings no argument and skips none.
      const bool list_mode = QStringView(u"beI").contains(mode);
      if (list_mode || mode == u'k' || (mode == u'l' && adding)) ++next;
      if (list_mode) continue;
      // The channel's own settings, as letters.
      if (adding && !channel->modes.contains(mode)) channel->modes += mode;
      if (!adding) channel->modes.remove(mode);
      continue;
    }
    // A member mode without an argument ends the reading; the modes after it are not applied.
    if (next >= arguments.size()) break;
    const QStringView nick = arguments[next++];
    MemberTable::Member* member = channel->members.find(nick);
    if (member == nullptr) continue;
    const std::uint32_t before = member->prefixes;
    member->prefixes = adding ? before | 1u << rank : before & ~(1u << rank);
    if (member->prefixes == before) continue;
    const QString gone = shown_as(member->nick, before);
    const QString came = shown_as(member->nick, member->prefixes);
    // Giving "+" to a member who has "@" changes the prefixes from 0b01 to 0b11, but "@ann" is
    // shown both times, so the lists hear nothing.
    if (gone != came) tell_members_changed(*channel, {gone}, {came});
  }
}

void SessionModel::apply(ChatEvent& event) {
  bool asked_join = false;
  // The line after a NAMES reply ends it.
  if (event.kind != EventKind::Names && !filling_.isEmpty()) end_filling();
  switch (event.kind) {
    case EventKind::Join:
      if (!join(event)) return;
      // Asked after join has succeeded, and only for the user's own join, so another user's join
      // does not use the request up.
      asked_join = event.has(EVENT_OWN) && take_asked_join(event.conversation);
      break;
    case EventKind::Part:
      leave(event.conversation, event.source.nick);
      break;
    case EventKind::Kick:
      // In a kick the subject is the one who has to leave; the source is the one who kicked.
      leave(event.conversation, event.subject);
      break;
    case EventKind::Quit:
      // Quit, nick, away, account and host changes name no single conversation. Their methods emit
      // the event for each one concerned, hence the return past the emit below.
      quit(event);
      return;
    case EventKind::Nick:
      rename(event);
      return;
    case EventKind::Away:
      set_away(event);
      return;
    case EventKind::Account:
      set_account(event);
      return;
    case EventKind::HostChange:
      change_host(event);
      return;
    case EventKind::Names:
      names(event);
      break;
    case EventKind::ChannelMode:
      channel_mode(event);
      break;
    case EventKind::Message:
    case EventKind::Action:
      note_speaker(event);
      break;
    case EventKind::Topic:
    case EventKind::TopicIs:
      if (Conversation* channel = find(event.conversation)) channel->topic = event.text.toString();
      break;
    default:
      break;
  }
  // Messages come with their conversation's kind already; the rarer kinds look it up.
  if (event.conversation_kind == ConversationKind::Status && !event.conversation.isEmpty())
    if (const Conversation* conversation = find(event.conversation))
      event.conversation_kind = conversation->kind;
  // The line goes out first, so the receivers of mention and asked_join_confirmed act when it has
  // already been handed on.
  emit this->event(event);
  if (alerts_user(event)) emit mention(event);
  if (asked_join) emit asked_join_confirmed(event.conversation.toString());
}
