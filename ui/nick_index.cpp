#include "ui/nick_index.h"

#include "client/client_state.h"
#include "platform/codepage.h"
#include "platform/list_box.h"

#include <algorithm>
#include <cstring>

namespace {

// Entries are read into buffers of 256 units, as the list box hands them out.
constexpr std::size_t kEntrySize = 256;

std::u16string_view as_u16(QStringView text) {
  return {text.utf16(), static_cast<std::size_t>(text.size())};
}

}  // namespace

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
  // The list keeps case-insensitive order with equal entries side by side: find the first entry
  // that does not sort before text, then walk the entries that compare equal to it.
  int low = 0;
  int high = list.count();
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (list.textAt(mid).compare(text, Qt::CaseInsensitive) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  std::vector<int> positions;
  for (int i = low; i < list.count(); ++i) {
    const QString entry = list.textAt(i);
    if (entry.compare(text, Qt::CaseInsensitive) != 0) break;
    if (entry == text) positions.push_back(i);
  }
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
  for (int i = 0; i < list.count(); ++i) insert(list.textAt(i));
}

const std::vector<NickIndex::Entry>* NickIndex::find(std::string_view bare) const {
  const auto found = by_bare_.find(bare);
  return found == by_bare_.end() ? nullptr : &found->second;
}

void NickIndex::insert(const QString& text) { insert(text, code_nick(text, rules_)); }

void NickIndex::insert(const QString& text, CodedNick coded) {
  ++entries_;
  if (!coded.bare_start) return;
  std::string bare(coded.bare());
  by_bare_[std::move(bare)].push_back(Entry{std::move(coded.bytes), text});
}

void NickIndex::add(ListBox& list, const QString& text) {
  list.addSorted(text);
  insert(text);
}

void NickIndex::add_all(ListBox& list, const QStringList& texts,
                        std::vector<std::optional<CodedNick>> known) {
  list.addSortedBatch(texts);
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (at < known.size() && known[at])
      insert(texts[i], std::move(*known[at]));
    else
      insert(texts[i]);
  }
}

bool NickIndex::remove_first(ListBox& list, std::string_view bare) {
  const auto found = by_bare_.find(bare);
  if (found == by_bare_.end()) return false;
  std::vector<Entry>& entries = found->second;
  int first = -1;
  std::size_t which = 0;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::vector<int> positions = exact_positions(list, entries[e].text);
    if (!positions.empty() && (first < 0 || positions.front() < first)) {
      first = positions.front();
      which = e;
    }
  }
  if (first < 0) return false;
  list.deleteAt(first);
  --entries_;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(which));
  if (entries.empty()) by_bare_.erase(found);
  return true;
}

std::vector<int> NickIndex::positions_differing(const ListBox& list, std::string_view bare,
                                                std::string_view keep) const {
  std::vector<int> positions;
  const std::vector<Entry>* entries = find(bare);
  if (entries == nullptr) return positions;
  std::vector<QString> texts; // each differing text once: its positions cover its duplicates
  for (const Entry& entry : *entries)
    if (entry.bytes != keep && std::find(texts.begin(), texts.end(), entry.text) == texts.end())
      texts.push_back(entry.text);
  for (const QString& text : texts)
    for (int position : exact_positions(list, text)) positions.push_back(position);
  std::sort(positions.begin(), positions.end());
  return positions;
}

void NickIndex::forget_differing(std::string_view bare, std::string_view keep) {
  const auto found = by_bare_.find(bare);
  if (found == by_bare_.end()) return;
  std::vector<Entry>& entries = found->second;
  const auto kept = std::remove_if(entries.begin(), entries.end(),
                                   [&](const Entry& entry) { return entry.bytes != keep; });
  entries_ -= static_cast<int>(entries.end() - kept);
  entries.erase(kept, entries.end());
  if (entries.empty()) by_bare_.erase(found);
}

void NickIndex::clear(ListBox& list) {
  list.resetContent();
  by_bare_.clear();
  entries_ = 0;
}
