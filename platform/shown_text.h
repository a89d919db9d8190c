// Outside text (a nick, a channel name) as shown where formatting has no place: tab names and
// list entries. Its formatting codes are removed, line breaks shown as marks
// (platform/irc_format.h), and a piece that could reorder its neighbours is isolated
// (platform/text_isolation.h). Text that needs none of this comes back as it is, at the cost of
// one scan.
#pragma once

#include "platform/irc_format.h"
#include "platform/text_isolation.h"

#include <QString>

#include <string_view>

inline QString shown_outside_text(const QString& text) {
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(text.utf16()),
                                 static_cast<std::size_t>(text.size()));
  if (is_plain_text(wide) && !may_reorder(wide)) return text;
  const std::u16string shown = isolate_outside_text(strip_irc_formatting(wide));
  return QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
}

// Appends one piece of outside text to a line of the client's own wording ("%s: %s"): isolated
// when it could reorder the stamp, the nick or the words around it, else as it is.
inline void append_isolated(QString& line, QStringView piece) {
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(piece.utf16()),
                                 static_cast<std::size_t>(piece.size()));
  if (!may_reorder(wide)) {
    line += piece;
    return;
  }
  const std::u16string shown = isolate_outside_text(wide);
  line += QStringView(shown.data(), static_cast<qsizetype>(shown.size()));
}

// How many characters piece takes in a line once append_isolated has put it there.
inline qsizetype isolated_size(QStringView piece) {
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(piece.utf16()),
                                 static_cast<std::size_t>(piece.size()));
  return may_reorder(wide) ? static_cast<qsizetype>(isolate_outside_text(wide).size()) : piece.size();
}
