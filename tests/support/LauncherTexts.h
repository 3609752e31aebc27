#pragma once

#include "platform/LanguageChoice.h"
#include "platform/Texts.h"

#include <optional>

#include <string>
#include <vector>

namespace nimbora::test {

// The launcher's texts from the test program's own copy of its string tables (resources/texts/).
const Texts& englishTexts();
const Texts& textsIn(LanguageId language);
// A text as the table of that language holds it, without the English that stands in for one it lacks.
std::optional<std::wstring> ownText(LanguageId language, TextId id);
// The languages of those tables, as the launcher finds them.
std::vector<LanguageId> languagesWithTexts();

} // namespace nimbora::test
