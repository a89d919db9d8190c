// How a server folds the case of nicks and channel names, as its 005 CASEMAPPING word says.
// "rfc1459" holds "[]\~" for the capitals of "{}|^" (the Scandinavian letters of the protocol's
// first users), "strict-rfc1459" the same without "~^", "ascii" folds the letters alone, and
// "rfc7613" (UTF-8 nicks) folds every letter. A server that names none folds as "rfc1459".
#pragma once

#include <QStringView>

#include <cstdint>

enum class CaseMapping : std::uint8_t { Ascii, Rfc1459, StrictRfc1459, Unicode };

// The mapping of the engine's IRC_CASEMAPPING_* value.
CaseMapping case_mapping_of(int32_t engine_mapping);

// c as the mapping folds it (to lower case).
char16_t fold_case(char16_t c, CaseMapping mapping);

// True when text begins with prefix, the characters compared as the mapping folds them.
bool starts_with_folded(QStringView text, QStringView prefix, CaseMapping mapping);
