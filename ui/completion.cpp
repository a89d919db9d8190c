/*
 * Completes the word before the caret and steps through its candidates on repeated presses. The
 * list functions gather candidates from the session or the slash commands, and
 * make_input_completer joins them into the callback a Completer asks once, when a cycle starts.
 * After that the Completer works from its own copy of the list and of the line around the word. A
 * cycle goes on only while line and caret equal the edit last returned, so the caller has to put
 * that edit into the input unchanged.
 */
#include "ui/completion.h"

#include "client/session_model.h"
#include "ui/slash_commands.h"

#include <algorithm>

namespace {

// What a line's first word is followed by when it names somebody: "bob: hi" is how IRC addresses.
constexpr QStringView kAddressSuffix = u": ";
constexpr QStringView kWordSuffix = u" ";

CompletionKind kind_of(QStringView word, qsizetype word_start) {
  if (word_start == 0 && word.startsWith(u'/')) return CompletionKind::Command;
  if (word.startsWith(u'#') || word.startsWith(u'&')) return CompletionKind::Channel;
  return CompletionKind::Nick;
}

// Nicks hold no blank, so the word runs back from the caret to the last blank before it.
qsizetype word_start_before(const QString& text, int caret) {
  // Qt counts a negative start from the end of the string, so a caret at 0 has to skip the search.
  // In "hi bo" with the caret at 5 the blank is at 2 and the word starts at 3.
  const qsizetype blank = caret > 0 ? text.lastIndexOf(u' ', caret - 1) : -1;
  return blank + 1;
}

}  // namespace

QStringList nick_completions(const SessionModel& model, QStringView conversation,
                             QStringView prefix) {
  QStringList nicks;
  const Conversation* talk = model.find(conversation);
  if (talk == nullptr) return nicks;
  if (talk->kind == ConversationKind::Private) {
    if (starts_with_folded(talk->name, prefix, model.case_mapping())) nicks << talk->name;
    return nicks;
  }
  std::vector<Member> members = model.members_in_order(conversation, prefix);
  std::erase_if(members, [&](const Member& m) { return equal_folded(m.nick, model.own_nick()); });
  // Each member's last line looked up once, not at every comparison of the sort.
  struct Ranked {
    std::uint64_t spoke;
    // Points into members, which must not change once ranking begins.
    const Member* member;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(members.size());
  for (const Member& member : members) ranked.push_back({talk->last_spoke.when(member.nick), &member});
  // Zero marks a member with no line on record. Those keep the nick list's order behind the
  // speakers, and the sort below touches the speakers alone.
  const auto quiet = std::stable_partition(ranked.begin(), ranked.end(),
                                           [](const Ranked& r) { return r.spoke != 0; });
  std::sort(ranked.begin(), quiet, [](const Ranked& a, const Ranked& b) { return a.spoke > b.spoke; });
  nicks.reserve(static_cast<qsizetype>(ranked.size()));
  for (const Ranked& r : ranked) nicks << r.member->nick;
  return nicks;
}

QStringList channel_completions(const SessionModel& model, QStringView prefix) {
  QStringList channels;
  for (const JoinedChannel& channel : model.joined_channels())
    if (starts_with_folded(channel.name, prefix, model.case_mapping())) channels << channel.name;
  return channels;
}

QStringList command_completions(QStringView prefix) {
  QStringList commands;
  for (const QString& name : slash_command_names())
    if (name.startsWith(prefix, Qt::CaseInsensitive)) commands << name;
  return commands;
}

std::optional<Completer::Edit> Completer::complete(const QString& text, int caret, int step) {
  if (index_ >= 0 && text == made_.text && caret == made_.caret) {
    const int count = static_cast<int>(shown_candidates_.size());
    // A negative remainder stays negative in C++, hence the second round: with 3 candidates, index
    // 0 and step -1 give -1, then 2.
    index_ = ((index_ + step) % count + count) % count;
    made_ = edit_for(index_);
    return made_;
  }
  return start(text, caret, step);
}

std::optional<Completer::Edit> Completer::start(const QString& text, int caret, int step) {
  // Ends the old cycle first, so a press that finds nothing leaves none to continue.
  index_ = -1;
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  const qsizetype word_start = word_start_before(text, caret);
  const QStringView word = QStringView(text).sliced(word_start, caret - word_start);
  if (word.isEmpty()) return std::nullopt;
  const CompletionKind kind = kind_of(word, word_start);
  shown_candidates_ = candidates_(kind, word);
  if (shown_candidates_.isEmpty()) return std::nullopt;
  // Each edit is rebuilt from these two parts, so a candidate replaces the one before it. "hi bo
  // there" with the caret at 5 keeps "hi " and " there"; bob then gives "hi bob there", caret at
  // 6.
  before_ = text.left(word_start);
  after_ = text.mid(caret);
  const bool addresses = kind == CompletionKind::Nick && word_start == 0;
  suffix_ = (addresses ? kAddressSuffix : kWordSuffix).toString();
  // A word completed in the middle of the line has its blank after it already.
  if (after_.startsWith(u' ')) suffix_.chop(1);
  index_ = step < 0 ? static_cast<int>(shown_candidates_.size()) - 1 : 0;
  made_ = edit_for(index_);
  return made_;
}

Completer::Edit Completer::edit_for(int index) const {
  const QString completed = before_ + shown_candidates_[index] + suffix_;
  return {completed + after_, static_cast<int>(completed.size())};
}

Completer make_input_completer(std::function<QString()> selected_tab) {
  return Completer([selected_tab = std::move(selected_tab)](CompletionKind kind, QStringView word) {
    const SessionModel& model = session_model();
    switch (kind) {
      case CompletionKind::Command:
        return command_completions(word);
      case CompletionKind::Channel:
        return channel_completions(model, word);
      case CompletionKind::Nick:
        break;
    }
    return nick_completions(model, selected_tab(), word);
  });
}
