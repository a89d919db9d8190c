// The masks of the profile's ignore list ([client] ignore): whose messages, notices, actions,
// CTCP requests and invites are hidden. A mask is a nick ("bob") or nick!user@host
// ("*!*@spam.example", "bob!*@*"), with "*" for any run of characters and "?" for one; a mask
// with only one of "!" and "@" is completed with "*" for the missing parts. Characters compare as
// the server's CASEMAPPING folds them.
#pragma once

#include "client/nick_case.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// True when text matches pattern ("*" any run, "?" one character), each character folded by
// mapping.
bool wildcard_match(QStringView pattern, QStringView text, CaseMapping mapping);

class IgnoreMasks {
 public:
  IgnoreMasks() = default;
  // The masks of a list separated by blanks (no mask can hold one).
  explicit IgnoreMasks(QStringView list);

  bool empty() const { return masks_.isEmpty(); }
  const QStringList& masks() const { return masks_; }
  // The list as the profile keeps it: the masks separated by single blanks.
  QString text() const { return masks_.join(u' '); }

  // True when a mask matches the sender; a nick-only mask looks at the nick alone.
  bool matches(QStringView nick, QStringView user, QStringView host, CaseMapping mapping) const;

  // Adds mask; false when it is empty, holds a blank, or an equal mask (as mapping folds it) is
  // in the list already.
  bool add(QStringView mask, CaseMapping mapping);
  // Removes the mask equal to mask as mapping folds it; false when there is none.
  bool remove(QStringView mask, CaseMapping mapping);

 private:
  // What a mask is matched as: a nick pattern, or a complete nick!user@host pattern.
  struct Pattern {
    QString text;
    bool nick_only;
  };
  void keep(QStringView mask);

  QStringList masks_;
  std::vector<Pattern> patterns_;  // one per mask, in the same order
};
