/*
 * Decides whether a sender is hidden by a list of wildcard masks, and edits that list. Each mask
 * is held twice: as given, for display and for finding it again, and as the pattern it is matched
 * as, worked out once when it is kept. Adding goes through keep and removing erases both entries
 * at one index, so the two lists stay in step.
 */
#include "client/ignore_masks.h"

namespace {

bool same_folded(QChar a, QChar b, CaseMapping mapping) {
  return fold_case(a.unicode(), mapping) == fold_case(b.unicode(), mapping);
}

bool equal_folded(QStringView a, QStringView b, CaseMapping mapping) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!same_folded(a[i], b[i], mapping)) return false;
  return true;
}

bool is_nick_mask(QStringView mask) { return !mask.contains(u'!') && !mask.contains(u'@'); }

// "*@host" names any nick at host, "bob!ident" any host of bob's ident.
QString completed(QStringView mask) {
  // "bob@host" becomes "*!bob@host": without a "!", the part before the "@" is taken as the user,
  // not the nick.
  QString full = mask.toString();
  if (!full.contains(u'!')) full.prepend(QStringLiteral("*!"));
  if (!full.contains(u'@')) full.append(QStringLiteral("@*"));
  return full;
}

}  // namespace

// The classic greedy match: on a mismatch after a "*", the star takes one more character and the
// rest is tried again from there. Linear in practice, and never recursive, so a mask of many
// stars cannot run deep.
bool wildcard_match(QStringView pattern, QStringView text, CaseMapping mapping) {
  qsizetype p = 0;
  qsizetype t = 0;
  qsizetype star = -1;
  qsizetype star_text = 0;
  while (t < text.size()) {
    // The star is tested first, so a "*" in the text cannot use it up as a plain character. With
    // "a*c" on "abcc", the star takes "b", then "bc", until "c" meets the end.
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && (pattern[p] == u'?' || same_folded(pattern[p], text[t], mapping))) {
      ++p;
      ++t;
    } else if (star >= 0) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

IgnoreMasks::IgnoreMasks(QStringView list) {
  for (QStringView mask : list.tokenize(u' ', Qt::SkipEmptyParts)) keep(mask);
}

void IgnoreMasks::keep(QStringView mask) {
  masks_.push_back(mask.toString());
  const bool nick_only = is_nick_mask(mask);
  patterns_.push_back(Pattern{nick_only ? mask.toString() : completed(mask), nick_only});
}

bool IgnoreMasks::matches(QStringView nick, QStringView user, QStringView host,
                          CaseMapping mapping) const {
  QString full;
  for (const Pattern& pattern : patterns_) {
    if (pattern.nick_only) {
      if (wildcard_match(pattern.text, nick, mapping)) return true;
      continue;
    }
    // Built for the first pattern that needs it, then reused; the "!" and "@" keep it from being
    // empty once built.
    if (full.isEmpty()) {
      full.reserve(nick.size() + user.size() + host.size() + 2);
      full.append(nick).append(u'!').append(user).append(u'@').append(host);
    }
    if (wildcard_match(pattern.text, full, mapping)) return true;
  }
  return false;
}

bool IgnoreMasks::add(QStringView mask, CaseMapping mapping) {
  if (mask.isEmpty() || mask.contains(u' ')) return false;
  for (const QString& kept : masks_)
    if (equal_folded(kept, mask, mapping)) return false;
  keep(mask);
  return true;
}

bool IgnoreMasks::remove(QStringView mask, CaseMapping mapping) {
  for (qsizetype i = 0; i < masks_.size(); ++i)
    if (equal_folded(masks_[i], mask, mapping)) {
      masks_.removeAt(i);
      // The same index must go from both lists, or later masks would pair with the wrong patterns.
      patterns_.erase(patterns_.begin() + i);
      return true;
    }
  return false;
}
