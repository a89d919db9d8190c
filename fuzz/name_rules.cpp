// The name rules under rules a fuzzed 005 reply taught the session: the names list split into
// entries, each entry's bare nick, whether it is a channel name, and the search for it.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "fuzz/exact_copy.h"
#include "fuzz/findings.h"
#include "fuzz/irc_reference.h"
#include "irc/parse.h"

namespace tarnwick::fuzz {

namespace {

// These 30 characters address the reply to the session's own nick, the word that learn passes
// over, so the fuzzed tokens are read from the first one on.
constexpr std::string_view kIsupportStart = ":irc.example.net 005 tarnwick ";
constexpr std::size_t kLongestLine = 510;
// The callers hand over names lists of one line, but the entry budget must hold for any text.
constexpr std::size_t kLongestList = 4096;
// irc_tokenize_nicklist is told no size, so the array and the budget of words_of must both fit the
// number of entries at which it stops.
constexpr int kNicklistSlots = 256;
// The search is quadratic in the list; a few entries show whether it works.
constexpr int kSearchedEntries = 8;

void learn_rules(irc_t &irc, std::string_view tokens) {
  std::string line(kIsupportStart);
  // Leaves 510 - 30 = 480 characters for the tokens and cuts the rest.
  line.append(tokens.substr(0, kLongestLine - line.size()));
  std::unique_ptr<char[]> copy = exact_copy(line);
  char *params[6];
  int count = 0;
  char *ping = nullptr;
  // Result and entries are ignored: only the rules left in the session matter here, and
  // check_irc_line compares those.
  tarnwick::irc::classify_line(&irc, copy.get(), params, &count, &ping);
}

// Copies the rules when it is built, so it must be made after learn_rules. It keeps the list as it
// was before splitting, for the search.
class EntryCheck {
 public:
  EntryCheck(const irc_t &irc, std::string_view list, Findings &findings)
      : irc_(irc), rules_(NamingRules::of(irc)), list_(list), findings_(findings) {}

  void check(char *entry, std::string_view expected, bool search) {
    // The checks below measure positions in entry by the length of expected, so they make sense
    // only once both are equal.
    if (!findings_.expect(std::string_view(entry) == expected, "a names-list entry is wrong")) return;
    const auto bare = rules_.bare_nick(expected);
    const char *nick = irc_get_nick(&irc_, entry);
    if (!findings_.expect((nick != nullptr) == bare.has_value(), "irc_get_nick refused or took wrongly"))
      return;
    // bare has a value here, as the check above returned otherwise. For "@bob" with '@' a prefix
    // symbol, 4 - 3 = 1 character must have been skipped.
    if (nick != nullptr)
      findings_.expect(nick == entry + (expected.size() - bare->size()),
                       "irc_get_nick skipped the wrong characters");
    findings_.expect((irc_validate_channel(&irc_, entry) == 0) == rules_.is_channel(expected),
                     "irc_validate_channel disagrees with the channel rules");
    if (search) check_search(expected);
  }

  // Searches a fresh copy, since the tokenizer has cut up the other one. A hit must be the first
  // place where the word occurs, even inside a longer entry.
  void check_search(std::string_view word) {
    const std::unique_ptr<char[]> text = exact_copy(list_);
    const std::unique_ptr<char[]> wanted = exact_copy(word);
    const char *found = find_nocase(text.get(), wanted.get());
    const auto at = find_without_case(list_, word);
    findings_.expect(at ? found == text.get() + *at : found == nullptr, "find_nocase misses or misplaces");
  }

 private:
  const irc_t &irc_;
  NamingRules rules_;
  std::string_view list_;
  Findings &findings_;
};

}  // namespace

std::string check_name_rules(Input input) {
  Findings findings;
  const std::unique_ptr<irc_t> irc = new_session();
  if (!findings.expect(irc != nullptr, "irc_init failed")) return findings.fault();
  std::string_view text(reinterpret_cast<const char *>(input.data()), input.size());
  text = text.substr(0, text.find('\0'));
  // The first line teaches the rules and what follows is the names list. Without a line break the
  // list is empty.
  const std::size_t end = text.find('\n');
  learn_rules(*irc, text.substr(0, end));
  const std::string_view list =
      end == std::string_view::npos ? std::string_view() : text.substr(end + 1, kLongestList);

  std::unique_ptr<char[]> split = exact_copy(list);
  std::unique_ptr<char *[]> entries(new char *[kNicklistSlots]());
  int count = 0;
  irc_tokenize_nicklist(irc.get(), split.get(), entries.get(), &count);
  // Reads list, which the engine never touched, as split now has terminators in it.
  const std::vector<std::string_view> expected = words_of(list, kNicklistSlots);
  // The loop below indexes expected by count, so the two must agree first.
  if (!findings.expect(count == static_cast<int>(expected.size()), "wrong number of names-list entries"))
    return findings.fault();
  EntryCheck entry_check(*irc, list, findings);
  for (int i = 0; i < count && findings.clean(); ++i) {
    // The end is excluded here, because a names-list entry has at least one character.
    const bool inside = entries[i] >= split.get() && entries[i] < split.get() + list.size();
    if (!findings.expect(inside, "a names-list entry points outside the list")) break;
    entry_check.check(entries[i], expected[i], i < kSearchedEntries);
  }
  // Searches for the own nick as well, so even an empty list gets one search, which must then find
  // nothing.
  entry_check.check_search(irc->nick);
  return findings.fault();
}

}  // namespace tarnwick::fuzz
