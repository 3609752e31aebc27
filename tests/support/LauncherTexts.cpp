#include "tests/support/LauncherTexts.h"

#include "platform/StringTables.h"

#include <map>
#include <memory>

namespace nimbora::test {

const Texts& textsIn(LanguageId language)
{
    static std::map<LanguageId, std::unique_ptr<StringTables>> tables;
    auto& table = tables[language];
    if (!table) table = std::make_unique<StringTables>(::GetModuleHandleW(nullptr), language);
    return *table;
}

const Texts& englishTexts() { return textsIn(EnglishTable); }

std::vector<LanguageId> languagesWithTexts() { return tableLanguages(::GetModuleHandleW(nullptr)); }

} // namespace nimbora::test
