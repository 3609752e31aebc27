#include "launch/HandOver.h"

#include <algorithm>

namespace nimbora {
namespace {

bool isSpace(wchar_t c) { return c == L' ' || c == L'\t'; }

wchar_t lowered(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

} // namespace

std::wstring weatherWord(WeatherPreset preset)
{
    std::wstring word{presetEntry(preset).name};
    std::ranges::transform(word, word.begin(), lowered);
    return word;
}

std::wstring commandLineFor(WeatherPreset preset, std::wstring_view folder)
{
    std::wstring arguments = weatherWord(preset);
    if (!folder.empty()) arguments += L" /" + std::wstring{FolderOption} + L" " + quotedArgument(folder);
    return arguments;
}

std::wstring commandLineForWriter(WeatherPreset preset, std::wstring_view folder)
{
    return commandLineFor(preset, folder) + L" /" + std::wstring{SettingsOnlyOption};
}

// The rules of the C runtime that Windows programs start with: blanks part the words, quotes keep
// them together, and backslashes are themselves except before a quote, where they come in pairs.
std::vector<std::wstring> splitArguments(std::wstring_view arguments)
{
    std::vector<std::wstring> words;
    std::size_t at = 0;
    for (;;) {
        while (at < arguments.size() && isSpace(arguments[at])) ++at;
        if (at == arguments.size()) return words;
        std::wstring word;
        bool quoted = false;
        while (at < arguments.size() && (quoted || !isSpace(arguments[at]))) {
            const wchar_t c = arguments[at];
            if (c == L'\\') {
                std::size_t backslashes = 0;
                for (; at < arguments.size() && arguments[at] == L'\\'; ++at) ++backslashes;
                const bool beforeQuote = at < arguments.size() && arguments[at] == L'"';
                word.append(beforeQuote ? backslashes / 2 : backslashes, L'\\');
                if (beforeQuote && backslashes % 2 == 1) {
                    word += L'"';
                    ++at;
                }
            } else if (c == L'"') {
                ++at;
                // Two quotes inside a quoted part stand for one quote mark.
                if (quoted && at < arguments.size() && arguments[at] == L'"') {
                    word += L'"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
            } else {
                word += c;
                ++at;
            }
        }
        words.push_back(std::move(word));
    }
}

std::wstring quotedArgument(std::wstring_view argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) return std::wstring{argument};
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote mark, and the quote mark itself, are escaped; others stay as they are.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    // Before the closing quote, every backslash is doubled.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

} // namespace nimbora
