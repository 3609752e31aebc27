#pragma once

#include <cstdint>
#include <span>

namespace nimbora {

// A Windows language id (LANGID): the primary language in the low ten bits, the sublanguage above.
using LanguageId = std::uint16_t;

// The table every player without one of their own reads: U.S. English, which the launcher was
// written in (LANG_ENGLISH, SUBLANG_ENGLISH_US).
inline constexpr LanguageId EnglishTable = 0x0409;

// Which of the string tables, each in the language of its id, speaks to a player whose display
// language is `display`: its own; else one of its primary language, as Windows falls back (fr-CA to
// French, de-AT to German): the neutral one, the default one (the sublanguage 1, as fr-FR, de-DE),
// any; else English, whichever table comes first.
LanguageId chosenTable(LanguageId display, std::span<const LanguageId> tables);

} // namespace nimbora
