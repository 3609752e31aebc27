/*
 * Puts the varying parts into a text in one pass over the pattern, so a %1 that arrives inside a
 * place is copied and not filled again.
 */
#include "platform/Texts.h"

namespace nimbora {

std::wstring Texts::text(TextId id, std::initializer_list<std::wstring_view> places) const
{
    return filled(text(id), places);
}

std::wstring filled(std::wstring_view pattern, std::initializer_list<std::wstring_view> places)
{
    std::wstring text;
    text.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const wchar_t c = pattern[at];
        const bool marked = c == L'%' && at + 1 < pattern.size() && pattern[at + 1] >= L'1' && pattern[at + 1] <= L'9';
        // An unmarked character gets places.size(), the same branch as a place not given: with two
        // places, %3 stays as written.
        const std::size_t place = marked ? static_cast<std::size_t>(pattern[at + 1] - L'1') : places.size();
        if (place >= places.size()) {
            text += c;
            continue;
        }
        text += places.begin()[place];
        ++at;
    }
    return text;
}

} // namespace nimbora
