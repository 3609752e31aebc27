/*
 * Serves texts from string tables in the running program's own module, building each language's
 * table on first request and keeping it until the program exits.
 */
#include "tests/support/LauncherTexts.h"

#include "platform/StringTables.h"

#include <map>
#include <memory>

namespace nimbora::test {

namespace {

const StringTables& tableIn(LanguageId language)
{
    static std::map<LanguageId, std::unique_ptr<StringTables>> tables;
    // A language not asked for before gets a null entry here, which the next line fills.
    auto& table = tables[language];
    if (!table) table = std::make_unique<StringTables>(::GetModuleHandleW(nullptr), language);
    return *table;
}

} // namespace

const Texts& textsIn(LanguageId language) { return tableIn(language); }

std::optional<std::wstring> ownText(LanguageId language, TextId id) { return tableIn(language).ownText(id); }

const Texts& englishTexts() { return textsIn(EnglishTable); }

std::vector<LanguageId> languagesWithTexts() { return tableLanguages(::GetModuleHandleW(nullptr)); }

} // namespace nimbora::test
