#include "ui/nick_index.h"

#include "client/client_state.h"
#include "base/codepage.h"
#include "platform/list_box.h"

#include <algorithm>
#include <cstring>

namespace {

// Entries are read into buffers of 256 units, as the list box hands them out.
constexpr std::size_t kEntrySize = 256;

std::u16string_view as_u16(QStringView text) {
  return {text.utf16(), static_cast<std::size_t>(text.size())};
}

std::uint64_t hash_bare(std::string_view bare) { return std::hash<std::string_view>{}(bare); }

bool is_ascii(QStringView text) {
  char16_t high = 0;
  for (QChar c : text) high |= c.unicode() & 0xFF80;
  return high == 0;
}

}  // namespace

// An entry's text in the code page as an entry buffer holds it, and its bare nick; made on the
// stack, since every look-up codes its candidates again.
struct NickIndex::Coding {
  char bytes[kEntrySize];
  std::size_t length = 0;
  const char* bare = nullptr;  // into bytes; null without a bare nick
  std::string_view all() const { return {bytes, length}; }
  std::string_view bare_nick() const {
    return {bare, length - static_cast<std::size_t>(bare - bytes)};
  }
};

// As code_nick, without building a string. Both code pages write ASCII back as the same bytes,
// which spares the conversion for most nicks.
void NickIndex::code(QStringView text, Coding& coding) const {
  const bool plain = rules_.code_page == CODE_PAGE_UTF8 || rules_.code_page == CODE_PAGE_LOCAL;
  if (plain && text.size() < static_cast<qsizetype>(kEntrySize) && is_ascii(text)) {
    coding.length = static_cast<std::size_t>(text.size());
    std::transform(text.begin(), text.end(), coding.bytes,
                   [](QChar c) { return static_cast<char>(c.unicode()); });
  } else {
    const int length = codepage_from_wide(rules_.code_page, as_u16(text), coding.bytes, kEntrySize);
    coding.length = std::min<std::size_t>(length < 0 ? 0 : length, kEntrySize - 1);
  }
  coding.bytes[coding.length] = '\0';
  coding.bare = irc_get_nick(&client_state().session, coding.bytes);
}

BareNickRules current_bare_nick_rules() {
  const ClientState& state = client_state();
  BareNickRules rules;
  rules.code_page = state.settings.code_page;
  rules.prefix_symbols.assign(state.session.prefix_symbols,
                              strnlen(state.session.prefix_symbols,
                                      sizeof state.session.prefix_symbols));
  rules.nicklen = state.session.nicklen;
  return rules;
}

CodedNick code_nick_bytes(std::string_view bytes) {
  CodedNick coded;
  char entry[kEntrySize];
  const std::size_t length = std::min(bytes.size(), kEntrySize - 1);
  std::memcpy(entry, bytes.data(), length);
  entry[length] = '\0';
  coded.bytes.assign(entry, length);
  const char* bare = irc_get_nick(&client_state().session, entry);
  if (bare != nullptr) coded.bare_start = static_cast<std::size_t>(bare - entry);
  return coded;
}

CodedNick code_nick(QStringView text, const BareNickRules& rules) {
  char bytes[kEntrySize];
  const int length = codepage_from_wide(rules.code_page, as_u16(text), bytes, sizeof bytes);
  return code_nick_bytes(std::string_view(bytes, length < 0 ? 0 : length));
}

std::vector<int> exact_positions(const ListBox& list, const QString& text) {
  // Equal entries stand side by side in the list's order: walk those the order holds equal.
  const auto [first, last] = list.equalRange(text);
  std::vector<int> positions;
  for (int i = first; i < last; ++i)
    if (list.textAt(i) == text) positions.push_back(i);
  if (!positions.empty()) return positions;
  // Not where the order puts it: the list was not sorted as expected, so look everywhere.
  for (int i = 0; i < list.count(); ++i)
    if (list.textAt(i) == text) positions.push_back(i);
  return positions;
}

void NickIndex::sync(const ListBox& list, const BareNickRules& rules) {
  if (built_ && rules == rules_ && entries_ == list.count()) return;
  by_bare_.clear();
  entries_ = 0;
  rules_ = rules;
  built_ = true;
  by_bare_.reserve(static_cast<std::size_t>(list.count()));
  for (int i = 0; i < list.count(); ++i) insert(list.textAt(i));
}

template <typename Visit>
void NickIndex::for_each_with_bare(std::string_view bare, Visit visit) const {
  Coding coding;
  by_bare_.for_each(hash_bare(bare), [&](const QString& text) {
    code(text, coding);
    if (coding.bare != nullptr && coding.bare_nick() == bare) visit(text, coding);
  });
}

bool NickIndex::contains(std::string_view bare) const {
  bool found = false;
  for_each_with_bare(bare, [&](const QString&, const Coding&) { found = true; });
  return found;
}

void NickIndex::insert(const QString& text) { insert(text, code_nick(text, rules_)); }

void NickIndex::insert(const QString& text, const CodedNick& coded) {
  ++entries_;
  if (!coded.bare_start) return;
  by_bare_.insert(hash_bare(coded.bare()), text);
}

void NickIndex::add(ListBox& list, const QString& text) {
  list.addSorted(text);
  insert(text);
}

void NickIndex::add_all(ListBox& list, const QStringList& texts,
                        std::vector<std::optional<CodedNick>> known) {
  list.addSortedBatch(texts);
  by_bare_.reserve(by_bare_.size() + static_cast<std::size_t>(texts.size()));
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (at < known.size() && known[at])
      insert(texts[i], *known[at]);
    else
      insert(texts[i]);
  }
}

namespace {

// The first position of text in list, or -1; found by binary search while the list keeps its
// order.
int first_exact_position(const ListBox& list, const QString& text) {
  const auto [first, last] = list.equalRange(text);
  for (int i = first; i < last; ++i)
    if (list.textAt(i) == text) return i;
  for (int i = 0; i < list.count(); ++i)
    if (list.textAt(i) == text) return i;
  return -1;
}

}  // namespace

bool NickIndex::remove_first(ListBox& list, std::string_view bare) {
  int first = -1;
  QString which;
  // Entries of one text share their positions: each text is looked up once, however many
  // entries hold it (a server may list one nick thousands of times).
  std::vector<const QString*> looked_up;
  for_each_with_bare(bare, [&](const QString& text, const Coding&) {
    const auto same = [&text](const QString* seen) { return *seen == text; };
    if (std::any_of(looked_up.begin(), looked_up.end(), same)) return;
    looked_up.push_back(&text);
    const int position = first_exact_position(list, text);
    if (position >= 0 && (first < 0 || position < first)) {
      first = position;
      which = text;
    }
  });
  if (first < 0) return false;
  list.deleteAt(first);
  --entries_;
  by_bare_.erase_one(hash_bare(bare), which);
  return true;
}

std::optional<std::vector<int>> NickIndex::positions_differing(const ListBox& list,
                                                               std::string_view bare,
                                                               std::string_view keep) const {
  bool found = false;
  std::vector<QString> texts; // each differing text once: its positions cover its duplicates
  for_each_with_bare(bare, [&](const QString& text, const Coding& coding) {
    found = true;
    if (coding.all() != keep && std::find(texts.begin(), texts.end(), text) == texts.end())
      texts.push_back(text);
  });
  if (!found) return std::nullopt;
  std::vector<int> positions;
  for (const QString& text : texts)
    for (int position : exact_positions(list, text)) positions.push_back(position);
  std::sort(positions.begin(), positions.end());
  return positions;
}

void NickIndex::forget_differing(std::string_view bare, std::string_view keep) {
  // Collected first: an erase moves the entries after it.
  std::vector<QString> differing;
  for_each_with_bare(bare, [&](const QString& text, const Coding& coding) {
    if (coding.all() != keep) differing.push_back(text);
  });
  for (const QString& text : differing) by_bare_.erase_one(hash_bare(bare), text);
  entries_ -= static_cast<int>(differing.size());
}

void NickIndex::clear(ListBox& list) {
  list.resetContent();
  by_bare_.clear();
  entries_ = 0;
}
