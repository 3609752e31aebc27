#include "platform/StringTables.h"

#include <array>

namespace nimbora {
namespace {

constexpr UINT TextsPerBlock = 16;
constexpr auto FirstText = TextId::SwitchPresetNotFound;

LPCWSTR blockOf(TextId id) { return MAKEINTRESOURCEW(static_cast<UINT>(id) / TextsPerBlock + 1); }

// Far more than the launcher will ever carry; a fixed room, so that nothing can throw inside the callback.
struct FoundLanguages {
    std::array<LanguageId, 64> languages{};
    std::size_t count = 0;
};

BOOL CALLBACK noteLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) noexcept
{
    auto& into = *reinterpret_cast<FoundLanguages*>(found);
    if (into.count < into.languages.size()) into.languages[into.count++] = language;
    return TRUE;
}

} // namespace

std::optional<std::wstring_view> StringTables::find(TextId id, LanguageId language) const noexcept
{
    // The tables' languages were read from the module, so the block is asked for in one it has:
    // neither Windows nor Wine falls back to another language's block then.
    const HRSRC found = ::FindResourceExW(module_, RT_STRING, blockOf(id), language);
    const HGLOBAL loaded = found ? ::LoadResource(module_, found) : nullptr;
    const auto* at = loaded ? static_cast<const wchar_t*>(::LockResource(loaded)) : nullptr;
    if (!at) return std::nullopt;
    // A block is sixteen counted strings, each its length and then its characters, an empty one a
    // length of 0.
    const wchar_t* const end = at + ::SizeofResource(module_, found) / sizeof(wchar_t);
    for (UINT index = 0; index < static_cast<UINT>(id) % TextsPerBlock; ++index) {
        if (at >= end) return std::nullopt;
        at += 1 + *at;
    }
    if (at >= end || *at == 0 || at + 1 + *at > end) return std::nullopt;
    return std::wstring_view{at + 1, *at};
}

std::optional<std::wstring> StringTables::ownText(TextId id) const
{
    const auto own = find(id, language_);
    return own ? std::optional<std::wstring>{*own} : std::nullopt;
}

std::wstring StringTables::text(TextId id) const
{
    if (const auto own = find(id, language_)) return std::wstring{*own};
    return std::wstring{find(id, EnglishTable).value_or(std::wstring_view{})};
}

std::vector<LanguageId> tableLanguages(HMODULE module)
{
    FoundLanguages found;
    ::EnumResourceLanguagesW(module, RT_STRING, blockOf(FirstText), noteLanguage, reinterpret_cast<LONG_PTR>(&found));
    return {found.languages.begin(), found.languages.begin() + static_cast<std::ptrdiff_t>(found.count)};
}

StringTables playersTexts(HMODULE module)
{
    return StringTables{module, chosenTable(::GetUserDefaultUILanguage(), tableLanguages(module))};
}

} // namespace nimbora
