#pragma once

#include "platform/LanguageChoice.h"
#include "platform/Texts.h"

#include <string>
#include <vector>

namespace nimbora::test {

// The launcher's texts from the test program's own copy of its string tables (resources/texts/).
const Texts& englishTexts();
const Texts& textsIn(LanguageId language);
// The languages of those tables, as the launcher finds them.
std::vector<LanguageId> languagesWithTexts();

} // namespace nimbora::test
