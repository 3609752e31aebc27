/*
 * Matches the display language against the table ids ever more loosely and returns the first hit,
 * so the order of the tests is the order of preference.
 */
#include "platform/LanguageChoice.h"

#include <algorithm>

namespace nimbora {
namespace {

constexpr LanguageId primaryOf(LanguageId language) { return language & 0x03FF; }
constexpr LanguageId NeutralSublanguage = 0;  // SUBLANG_NEUTRAL
constexpr LanguageId DefaultSublanguage = 1;  // SUBLANG_DEFAULT

} // namespace

LanguageId chosenTable(LanguageId display, std::span<const LanguageId> tables)
{
    const auto has = [&](LanguageId language) { return std::ranges::find(tables, language) != tables.end(); };
    if (has(display)) return display;
    const LanguageId primary = primaryOf(display);
    // LANG_NEUTRAL is no language at all: no table is its language's.
    if (primary != 0) {
        for (const LanguageId sublanguage : {NeutralSublanguage, DefaultSublanguage}) {
            // The shift binds tighter than the or: display 0x0C0C has primary 0x0C, which with
            // sublanguage 1 gives 0x040C.
            const auto language = static_cast<LanguageId>(primary | sublanguage << 10);
            if (has(language)) return language;
        }
        // Where several share the primary language, the earliest in `tables` wins.
        const auto same = std::ranges::find_if(tables, [&](LanguageId table) { return primaryOf(table) == primary; });
        if (same != tables.end()) return *same;
    }
    // Returned without a look in `tables`, so an empty span gives it too.
    return EnglishTable;
}

} // namespace nimbora
