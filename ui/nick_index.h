// The entries of one nick list by bare nick, so that looking a member up costs one hash look-up
// instead of a pass over the whole list.
//
// The index is a mirror of its list box: every change made through it changes both. It notices a
// list changed behind its back (a different entry count) and changes of the naming rules or code
// page, and then rebuilds itself from the list. Window thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/nick_table.h"

class ListBox;

// What turns a wide entry into its bare nick: the session's code page and naming rules.
struct BareNickRules {
  std::uint32_t code_page = 0;
  std::string prefix_symbols;
  int nicklen = 0;
  friend bool operator==(const BareNickRules&, const BareNickRules&) = default;
};

// The rules in force now (ClientState's settings and session).
BareNickRules current_bare_nick_rules();

// A text in the code page, cut to 255 bytes as an entry buffer holds it, and where its bare nick
// starts (irc_get_nick with the session's rules): none for an empty text or one whose nick after
// its prefix is longer than the nick length limit.
struct CodedNick {
  std::string bytes;
  std::optional<std::size_t> bare_start;
  std::string_view bare() const { return std::string_view(bytes).substr(*bare_start); }
};

CodedNick code_nick(QStringView text, const BareNickRules& rules);
CodedNick code_nick_bytes(std::string_view bytes); // bytes already in the code page

class NickIndex {
public:
  // Rebuilds the index from list unless it still mirrors it under rules.
  void sync(const ListBox& list, const BareNickRules& rules);

  // Whether some entry has the bare nick bare.
  bool contains(std::string_view bare) const;

  // Adds text to the list and the index.
  void add(ListBox& list, const QString& text);
  // Adds every text, as add would one after the other, in one batch of the list. A known[i] that
  // is set must be what code_nick gives for texts[i] under the rules in force; it spares coding
  // the text again.
  void add_all(ListBox& list, const QStringList& texts,
               std::vector<std::optional<CodedNick>> known = {});
  // Deletes the first entry (in list order) whose bare nick is bare; false when there is none.
  bool remove_first(ListBox& list, std::string_view bare);
  // The list positions of the entries with bare nick bare whose bytes differ from keep, in list
  // order; none at all when no entry has that bare nick (contains is false). Nothing changes.
  std::optional<std::vector<int>> positions_differing(const ListBox& list, std::string_view bare,
                                                      std::string_view keep) const;
  // Forgets the entries with bare nick bare whose bytes differ from keep (after the caller
  // deleted them from the list).
  void forget_differing(std::string_view bare, std::string_view keep);
  // Empties the list and the index.
  void clear(ListBox& list);

private:
  struct Coding;

  void code(QStringView text, Coding& coding) const;
  void insert(const QString& text);
  void insert(const QString& text, const CodedNick& coded);
  // Each entry whose bare nick is bare, with its text coded under the rules in force.
  template <typename Visit>
  void for_each_with_bare(std::string_view bare, Visit visit) const;

  // Entries are kept by the hash of their bare nick; a hash names other nicks too, seldom, so
  // every candidate's text is coded again to tell (at most a few per look-up). Each entry's text
  // shares its characters with the list's copy: no bare nick or code-page bytes are kept, since
  // a hundred channels of a few hundred members each made those a fifth of the client's heap.
  NickTable by_bare_;
  int entries_ = 0; // every entry of the list, those without a bare nick included
  BareNickRules rules_;
  bool built_ = false;
};

// Positions in list of the entries whose text is exactly text, in list order. The list keeps its
// order, so they are found by binary search.
std::vector<int> exact_positions(const ListBox& list, const QString& text);
