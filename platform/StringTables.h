#pragma once

#include "platform/LanguageChoice.h"
#include "platform/Texts.h"

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

namespace nimbora {

// The launcher's own texts, read from the string tables of a module's resources in one language,
// with English for any text that table lacks. LoadStringW takes no language (it reads the thread's,
// and where the module has none of it, whichever table Windows or Wine finds first), so the table is
// found by its language, and each text read from its block of sixteen, when it is asked for.
class StringTables : public Texts {
public:
    StringTables(HMODULE module, LanguageId language) noexcept : module_(module), language_(language) {}

    LanguageId language() const noexcept { return language_; }
    std::wstring text(TextId id) const override;
    using Texts::text;
    // The text as this language's table holds it: none where it lacks it.
    std::optional<std::wstring> ownText(TextId id) const;

private:
    std::optional<std::wstring_view> find(TextId id, LanguageId language) const noexcept;

    HMODULE module_;
    LanguageId language_;
};

// The languages the module has string tables in: those of the block that holds the first text.
std::vector<LanguageId> tableLanguages(HMODULE module);

// The texts for the player: the table of the display language, or of its fallback (chosenTable).
StringTables playersTexts(HMODULE module);

} // namespace nimbora
