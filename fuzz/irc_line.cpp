// Each input line through the classifier on one session, compared with the plain reading of the
// grammar: the tags before it (unescaped), the prefix entries, the kind the command word selects,
// the layout of that kind's entries, the own nick on NICK and the naming rules on 005.
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "fuzz/exact_copy.h"
#include "fuzz/findings.h"
#include "fuzz/irc_reference.h"
#include "irc/parse.h"
#include "irc/tags.h"

namespace tarnwick::fuzz {

namespace {

using tarnwick::irc::kLinePing;
using tarnwick::irc::kLineSkipped;

// The longest line the reader hands over: 512 bytes with CR LF.
constexpr std::size_t kLongestLine = 510;
// Six is the most one line can need: three entries from prefix_entries (nick, user, host) and
// three from a shape such as "WWT".
constexpr int kParamSlots = 6;

// Where a kind's entries come from after the prefix: W a word, T a trailing text, C a word
// without the one colon it may begin with, and S a word that is dropped (the own nick and channel
// type of 353 and 366, the server of a PONG). A JOIN's shape depends on its line (join_shape).
struct Layout {
  int kind;
  // One letter per read on the cursor, left to right. T does not move the cursor, so it has to
  // come last.
  std::string_view shape;
};
constexpr std::array kLayouts = {
    Layout{IRC_RECV_JOIN, "T"},          Layout{IRC_RECV_KICK, "WWT"},
    Layout{IRC_RECV_CHANNEL_MODE, "WWT"}, Layout{IRC_RECV_USER_MODE, "WT"},
    Layout{IRC_RECV_NICK, "T"},          Layout{IRC_RECV_NOTICE, "WT"},
    Layout{IRC_RECV_PART, "WT"},         Layout{IRC_RECV_PRIVMSG, "WT"},
    Layout{IRC_RECV_CTCP, "WT"},         Layout{IRC_RECV_QUIT, "T"},
    Layout{IRC_RECV_TOPIC, "WT"},        Layout{IRC_RECV_WELCOME, "WT"},
    Layout{IRC_RECV_TOPIC_IS, "WWT"},    Layout{IRC_RECV_NAMES, "SSWT"},
    Layout{IRC_RECV_NICK_IN_USE, "WWT"}, Layout{IRC_RECV_OTHER, "T"},
    Layout{IRC_RECV_NAMES_END, "SW"},    Layout{IRC_RECV_PONG, "ST"},
    Layout{IRC_RECV_AWAY, "T"},          Layout{IRC_RECV_ACCOUNT, "C"},
    Layout{IRC_RECV_CHGHOST, "WC"},
};

// The entries without which the line is skipped: the channel of 353 and 366, the token of a PONG.
bool is_required(int kind, char part) {
  if (kind == IRC_RECV_NAMES || kind == IRC_RECV_NAMES_END) return part == 'W';
  return kind == IRC_RECV_PONG && part == 'T';
}

// Command words in the order they are tried; a command matches the first word it begins with.
// MODE and PRIVMSG give one of two kinds, decided by their parameters.
struct Command {
  std::string_view word;
  // True when the word counts only if the line goes on after it: ":a JOIN" is skipped, while ":a
  // QUIT" is still a QUIT.
  bool needs_rest;
  int kind;
};
constexpr std::array kCommands = {
    Command{"JOIN", true, IRC_RECV_JOIN},       Command{"KICK", true, IRC_RECV_KICK},
    Command{"MODE", true, IRC_RECV_USER_MODE},  Command{"NICK", true, IRC_RECV_NICK},
    Command{"NOTICE", true, IRC_RECV_NOTICE},   Command{"PART", true, IRC_RECV_PART},
    Command{"PRIVMSG", true, IRC_RECV_PRIVMSG}, Command{"QUIT", false, IRC_RECV_QUIT},
    Command{"TOPIC", true, IRC_RECV_TOPIC},     Command{"001", true, IRC_RECV_WELCOME},
    Command{"005", true, kLineSkipped},         Command{"332", true, IRC_RECV_TOPIC_IS},
    Command{"353", true, IRC_RECV_NAMES},       Command{"366", true, IRC_RECV_NAMES_END},
    Command{"433", true, IRC_RECV_NICK_IN_USE}, Command{"PONG", true, IRC_RECV_PONG},
    Command{"AWAY", false, IRC_RECV_AWAY},      Command{"ACCOUNT", true, IRC_RECV_ACCOUNT},
    Command{"CHGHOST", true, IRC_RECV_CHGHOST},
};

std::string_view shape_of(int kind) {
  for (const Layout &layout : kLayouts)
    if (layout.kind == kind) return layout.shape;
  return {};
}

// The kind the reference expects, with its entries; kLineSkipped when nothing reaches the caller.
struct Expected {
  // The default makes Expected{} the answer for a dropped line, whatever prefix entries were
  // gathered before.
  int kind = kLineSkipped;
  // Prefix entries first, then those of the shape. They are views into the checked line and must
  // not outlive it.
  std::vector<std::string_view> entries;
  // Set for a NICK line; it may be empty, as for ":a NICK " with a blank at the end, and then the
  // own nick stays.
  std::optional<std::string_view> new_nick;
  std::optional<std::string_view> isupport;
};

// The word must begin with ':', which run checks beforehand. ":bob!u@h" gives "bob", "u" and "h",
// and ":bob!u" gives two entries. '@' is sought only after '!', so ":a@b" stays the single entry
// "a@b".
std::vector<std::string_view> prefix_entries(std::string_view word) {
  const std::string_view text = word.substr(1);
  const std::size_t bang = text.find('!');
  if (bang == std::string_view::npos) return {text};
  const std::string_view after = text.substr(bang + 1);
  const std::size_t at = after.find('@');
  if (at == std::string_view::npos) return {text.substr(0, bang), after};
  return {text.substr(0, bang), after.substr(0, at), after.substr(at + 1)};
}

// Appends the entries of a shape; false when a 353 or 366 lacks its channel or a PONG its token.
bool follow_shape(std::string_view shape, LineCursor cursor, Expected &expected) {
  for (const char part : shape) {
    std::optional<std::string_view> entry = part == 'T' ? cursor.trailing() : cursor.word();
    if (part == 'S') continue;
    if (part == 'C' && entry && entry->starts_with(':')) entry->remove_prefix(1);
    if (is_required(expected.kind, part) && !entry) return false;
    if (entry) expected.entries.push_back(*entry);
  }
  return true;
}

// ":n!u@h JOIN :#c" names the channel in its trailing text; "JOIN #c account :real name"
// (extended-join) in a word, the account in the next after a whole prefix.
std::string_view join_shape(std::string_view prefix, const LineCursor &rest) {
  const std::optional<std::string_view> remaining = rest.remaining();
  if (remaining && remaining->starts_with(':')) return "T";
  return prefix_entries(prefix).size() == 3 ? "WW" : "W";
}

// The cursor comes by value, so reading ahead here leaves the caller's at the first parameter for
// follow_shape.
int kind_for(const Command &command, LineCursor cursor, const NamingRules &rules) {
  if (command.word == "MODE") {
    const auto target = cursor.word();
    return target && rules.is_channel(*target) ? IRC_RECV_CHANNEL_MODE : IRC_RECV_USER_MODE;
  }
  if (command.word == "PRIVMSG") {
    // Steps over the target, so that trailing starts at the text.
    cursor.word();
    const auto text = cursor.trailing();
    return text && text->starts_with('\1') ? IRC_RECV_CTCP : IRC_RECV_PRIVMSG;
  }
  return command.kind;
}

// The reference reading of a prefixed line with at least a command word.
Expected expect_prefixed(std::string_view prefix, std::string_view command, LineCursor rest,
                         const NamingRules &rules) {
  Expected expected;
  expected.entries = prefix_entries(prefix);
  const Command *match = nullptr;
  for (const Command &candidate : kCommands)
    if (command.starts_with(candidate.word) && (rest.open() || !candidate.needs_rest)) {
      match = &candidate;
      break;
    }
  if (match == nullptr && !rest.open()) return Expected{};
  expected.kind = match == nullptr ? IRC_RECV_OTHER : kind_for(*match, rest, rules);
  if (match != nullptr && match->word == "005") {
    expected.isupport = rest.remaining();
    return expected;
  }
  const std::string_view shape = expected.kind == IRC_RECV_JOIN ? join_shape(prefix, rest) : shape_of(expected.kind);
  if (!follow_shape(shape, rest, expected)) return Expected{};
  if (expected.kind == IRC_RECV_CTCP) {
    std::string_view &body = expected.entries.back();
    body.remove_prefix(1);
    if (body.ends_with('\1')) body.remove_suffix(1);
  }
  if (expected.kind == IRC_RECV_NICK && expected.entries.size() > prefix_entries(prefix).size())
    expected.new_nick = expected.entries.back();
  return expected;
}

class LineCheck {
 public:
  LineCheck(irc_t &irc, std::string_view text, Findings &findings)
      : irc_(irc), text_(text), findings_(findings) {}

  void run() {
    const std::unique_ptr<char[]> line = exact_copy(text_);
    line_ = line.get();
    std::unique_ptr<char *[]> params(new char *[kParamSlots]());
    int count = -1;
    char *ping = line_;
    const NamingRules before = NamingRules::of(irc_);
    const std::string nick_before = irc_.nick;
    const int result = tarnwick::irc::classify_line(&irc_, line_, params.get(), &count, &ping);

    if (text_.starts_with("PING")) return check_ping(result, ping, 0);
    if (!text_.starts_with(':'))
      return (void)findings_.expect(result == kLineSkipped, "an unprefixed line was not skipped");
    LineCursor cursor(text_);
    const auto prefix = cursor.word();
    const auto command = cursor.word();
    if (!command) return (void)findings_.expect(result == -1, "a line without a command was accepted");
    if (command->starts_with("PING")) return check_ping(result, ping, command->data() - text_.data());
    Expected expected = expect_prefixed(*prefix, *command, cursor, before);
    check_result(expected, result, params.get(), count);
    check_session(expected, before, nick_before);
  }

 private:
  // A PING's parameter is what follows the blank after its command, which begins at command.
  void check_ping(int result, char *ping, std::size_t command) {
    const std::size_t blank = text_.find(' ', command);
    char *parameter = blank == std::string_view::npos ? nullptr : line_ + blank + 1;
    findings_.expect(result == kLinePing && ping == parameter, "PING misread");
  }

  void check_result(const Expected &expected, int result, char **params, int count) {
    if (!findings_.expect(result == expected.kind, "wrong kind for the line")) return;
    if (result == kLineSkipped) return;
    if (!findings_.expect(count == static_cast<int>(expected.entries.size()), "wrong entry count"))
      return;
    for (int i = 0; i < count; ++i) {
      const char *entry = params[i];
      // The end itself is allowed, since an empty trailing text points at the terminator. The
      // address is tested before anything is read through it.
      const bool inside = entry >= line_ && entry <= line_ + text_.size();
      if (!findings_.expect(inside, "an entry points outside the line")) return;
      // The entry is read up to its terminator, so this also proves that the engine cut it at the
      // right place.
      findings_.expect(std::string_view(entry) == expected.entries[i], "an entry has the wrong text");
    }
  }

  void check_session(const Expected &expected, const NamingRules &before,
                     const std::string &nick_before) {
    findings_.expect(memchr(irc_.nick, '\0', sizeof irc_.nick) != nullptr &&
                         memchr(irc_.chantypes, '\0', sizeof irc_.chantypes) != nullptr &&
                         memchr(irc_.prefix_modes, '\0', sizeof irc_.prefix_modes) != nullptr &&
                         memchr(irc_.prefix_symbols, '\0', sizeof irc_.prefix_symbols) != nullptr,
                     "a session text lost its terminator");
    // Only a 005 moves the expected rules on; after any other line they must equal those from
    // before.
    NamingRules rules = before;
    if (expected.isupport) rules.learn(*expected.isupport);
    findings_.expect(NamingRules::of(irc_) == rules, "naming rules differ from the 005 reply");
    std::string nick = nick_before;
    // Only a rename of the own nick counts, compared with case: with the nick "tarnwick",
    // ":tarnwick!u@h NICK :bob" gives "bob", while the same line from ":Tarnwick" changes nothing.
    if (expected.new_nick && !expected.new_nick->empty() && nick_before == expected.entries.front())
      nick = std::string(expected.new_nick->substr(0, 255));
    findings_.expect(nick == irc_.nick, "own nick not tracked as the NICK line says");
  }

  irc_t &irc_;
  std::string_view text_;
  Findings &findings_;
  char *line_ = nullptr;
};

// The tag section's reading by the message-tags grammar, written apart from the engine's: the
// well-formed tags as key NUL value NUL, values unescaped.
std::string reference_tags(std::string_view section) {
  std::string packed;
  std::size_t start = 0;
  while (start <= section.size()) {
    std::size_t end = section.find(';', start);
    if (end == std::string_view::npos) end = section.size();
    const std::string_view tag = section.substr(start, end - start);
    start = end + 1;
    const std::string_view key = tag.substr(0, tag.find('='));
    std::string_view name = key.starts_with('+') ? key.substr(1) : key;
    bool good = !name.empty() && name.front() != '/' && name.back() != '/';
    for (char c : name) good = good && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '/');
    if (!good) continue;
    packed.append(key).push_back('\0');
    const std::string_view value = key.size() < tag.size() ? tag.substr(key.size() + 1) : std::string_view();
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] != '\\') {
        packed.push_back(value[i]);
        continue;
      }
      if (++i == value.size()) break;
      const char escaped = value[i];
      packed.push_back(escaped == ':' ? ';' : escaped == 's' ? ' ' : escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped);
    }
    packed.push_back('\0');
  }
  return packed;
}

// A tagged line: its tags against the reference reading; the rest of the line after them, or
// nothing when the tags are past their limit.
std::optional<std::string_view> check_tags(std::string_view line, Findings &findings) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank + 1 > tarnwick::irc::kMostTagBytes) return std::nullopt;
  const std::string_view section = line.substr(1, blank - 1);
  std::array<char, sizeof(irc_t::recv_tags)> out{};
  const std::size_t size = tarnwick::irc::unpack_tags(section, out.data(), out.size());
  findings.expect(size <= out.size() && std::string_view(out.data(), size) == reference_tags(section),
                  "tags read differently from the message-tags grammar");
  const std::size_t rest = line.find_first_not_of(' ', blank);
  return rest == std::string_view::npos ? std::string_view() : line.substr(rest);
}

}  // namespace

std::string check_irc_line(Input input) {
  const std::unique_ptr<irc_t> irc = new_session();
  Findings findings;
  if (!findings.expect(irc != nullptr, "irc_init failed")) return findings.fault();
  std::string_view rest(reinterpret_cast<const char *>(input.data()), input.size());
  while (!rest.empty() && findings.clean()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = line.substr(0, line.find('\0'));  // the line is a C string from here on
    if (line.starts_with('@')) {
      const std::optional<std::string_view> untagged = check_tags(line, findings);
      if (!untagged || untagged->empty()) continue;
      line = *untagged;
    }
    if (line.size() > kLongestLine) continue;
    LineCheck(*irc, line, findings).run();
  }
  return findings.fault();
}

}  // namespace tarnwick::fuzz
