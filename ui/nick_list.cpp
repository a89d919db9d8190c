#include "ui/nick_list.h"

#include "base/codepage.h"
#include "platform/list_box.h"
#include "platform/tab_control.h"
#include "client/chat_thread.h"
#include "ui/chat_window.h"
#include "ui/nick_index.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Entries hold at most 255 characters, as they are read back into buffers of 256.
constexpr int kEntrySize = 256;

// The channel's list and its index, synchronised with the rules in force; false without a list.
bool channel_list(TabControl* tabs, int index, ListBox*& list, NickIndex*& nicks) {
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs, index, &window) != 0 || !window->nick_list || !window->nick_index)
    return false;
  list = window->nick_list;
  nicks = window->nick_index.get();
  nicks->sync(*list, current_bare_nick_rules());
  return true;
}

QString wide_name(const char* name, std::uint32_t code_page) {
  char16_t wide[kEntrySize];
  const int length = codepage_to_wide(code_page, name, wide, kEntrySize);
  return length <= 0 ? QString() : QString::fromUtf16(wide, length);
}

// Both code pages read an ASCII text as the same units and write those back as the same bytes, so
// the coding of such a reply name is already the coding of its entry: it need not be made again.
bool codes_back_unchanged(std::string_view name, std::uint32_t code_page) {
  if (code_page != CODE_PAGE_UTF8 && code_page != CODE_PAGE_LOCAL) return false;
  if (name.empty() || name.size() >= kEntrySize) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One reply name in the code page, its bare nick, and whether some entry matched it.
struct ReplyName {
  CodedNick coded;
  bool seen = false;
};

// An entry to be replaced by reply name `name`, at its place in the list before the merge.
struct Replacement {
  int position;
  std::size_t name;
};

}  // namespace

int nick_list_edit(TabControl* tabs, int index, std::optional<QStringView> nick, int mode) {
  return on_window_thread([&] {
    ListBox* list = nullptr;
    NickIndex* nicks = nullptr;
    if (!channel_list(tabs, index, list, nicks)) return -1;
    if (mode == NICK_ADD) {
      if (nick) nicks->add(*list, nick->left(kEntrySize - 1).toString());
      return 0;
    }
    if (mode != NICK_REMOVE) return 0;
    if (!nick) {
      nicks->clear(*list);
      return 0;
    }
    const CodedNick coded = code_nick(*nick, current_bare_nick_rules());
    if (!coded.bare_start) return -1;
    return nicks->remove_first(*list, coded.bare()) ? 0 : -1;
  });
}

namespace {

// The merge of one reply, whatever form its names come in: coded(m) gives name m in the code
// page, entry(m) the entry's text and, when known, its coding; present(m) whether it is there.
template <typename Coded, typename Entry, typename Present>
void merge_reply(TabControl* tabs, QStringView channel, std::size_t count, Coded coded,
                 Entry entry, Present present) {
  on_window_thread([&] {
    ListBox* list = nullptr;
    NickIndex* nicks = nullptr;
    if (count == 0) return;
    if (!channel_list(tabs, chat_window_find(tabs, channel), list, nicks)) return;

    std::vector<ReplyName> reply(count);
    // An entry matches the first reply name with its bare nick; later ones with the same bare
    // nick never match and are added as they stand. A reply line names a few dozen members, so
    // sorting them finds the first of each bare nick without a table of its own.
    std::vector<std::size_t> first_with_bare;
    for (std::size_t m = 0; m < reply.size(); ++m) {
      reply[m].coded = coded(m);
      if (reply[m].coded.bare_start) first_with_bare.push_back(m);
    }
    const auto bare_of = [&](std::size_t m) { return reply[m].coded.bare(); };
    std::stable_sort(first_with_bare.begin(), first_with_bare.end(),
                     [&](std::size_t a, std::size_t b) { return bare_of(a) < bare_of(b); });
    first_with_bare.erase(std::unique(first_with_bare.begin(), first_with_bare.end(),
                                      [&](std::size_t a, std::size_t b) {
                                        return bare_of(a) == bare_of(b);
                                      }),
                          first_with_bare.end());

    // Existing entries: those the reply names are seen; those that differ from it are replaced.
    std::vector<Replacement> replaced;
    for (const std::size_t m : first_with_bare) {
      const std::string_view bare = bare_of(m);
      const auto differing = nicks->positions_differing(*list, bare, reply[m].coded.bytes);
      if (!differing) continue;
      reply[m].seen = true;
      for (int position : *differing) replaced.push_back({position, m});
    }
    std::sort(replaced.begin(), replaced.end(),
              [](const Replacement& a, const Replacement& b) { return a.position < b.position; });
    for (auto at = replaced.rbegin(); at != replaced.rend(); ++at) list->deleteAt(at->position);
    for (const Replacement& r : replaced)
      nicks->forget_differing(reply[r.name].coded.bare(), reply[r.name].coded.bytes);

    // The replaced entries come back with the reply's prefix, in their old order; then the names
    // that matched nothing, in the reply's order. One batch, so the view hears of them at once.
    QStringList added;
    std::vector<std::optional<CodedNick>> known;
    added.reserve(static_cast<qsizetype>(replaced.size() + reply.size()));
    known.reserve(replaced.size() + reply.size());
    const auto add = [&](std::size_t m) {
      auto [text, coding] = entry(m, reply[m].coded);
      added.push_back(std::move(text));
      known.push_back(std::move(coding));
    };
    for (const Replacement& r : replaced) add(r.name);
    for (std::size_t m = 0; m < reply.size(); ++m)
      if (!reply[m].seen && present(m)) add(m);
    nicks->add_all(*list, added, std::move(known));
  });
}

}  // namespace

void nick_list_merge_names(TabControl* tabs, QStringView channel, char* const* names, int count) {
  if (names == nullptr || count <= 0) return;
  const std::uint32_t code_page = current_bare_nick_rules().code_page;
  merge_reply(
      tabs, channel, static_cast<std::size_t>(count),
      [&](std::size_t m) { return code_nick_bytes(names[m] != nullptr ? names[m] : ""); },
      [&](std::size_t m, const CodedNick& coded) -> std::pair<QString, std::optional<CodedNick>> {
        const std::string_view name(names[m]);
        if (codes_back_unchanged(name, code_page))
          return {QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), coded};
        return {wide_name(names[m], code_page), std::nullopt};
      },
      [&](std::size_t m) { return names[m] != nullptr; });
}

void nick_list_merge_shown(TabControl* tabs, QStringView channel, const QStringList& shown) {
  const BareNickRules rules = current_bare_nick_rules();
  merge_reply(
      tabs, channel, static_cast<std::size_t>(shown.size()),
      [&](std::size_t m) { return code_nick(shown[static_cast<qsizetype>(m)], rules); },
      [&](std::size_t m, const CodedNick& coded) -> std::pair<QString, std::optional<CodedNick>> {
        // The model's own text: the entry shares its characters.
        return {shown[static_cast<qsizetype>(m)], coded};
      },
      [](std::size_t) { return true; });
}
