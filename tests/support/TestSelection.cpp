/*
 * Picks tests by plain string matching on their full names. The filter asked for is first cut out
 * of a list by ctest name; each test name is then tried against that filter and the program's own,
 * and the names passing both are joined into a new filter.
 */
#include "tests/support/TestSelection.h"

namespace nimbora::test {
namespace {

bool globMatches(std::string_view pattern, std::string_view name)
{
    if (pattern.empty()) return name.empty();
    // The star either stands for nothing or takes one character and stays: "*c" on "bc" fails as
    // "c", then matches once "b" is taken.
    if (pattern.front() == '*')
        return globMatches(pattern.substr(1), name) || (!name.empty() && globMatches(pattern, name.substr(1)));
    if (name.empty()) return false;
    return (pattern.front() == '?' || pattern.front() == name.front()) && globMatches(pattern.substr(1), name.substr(1));
}

bool anyPatternMatches(std::string_view patterns, std::string_view name)
{
    for (;;) {
        const auto end = patterns.find(':');
        if (globMatches(patterns.substr(0, end), name)) return true;
        if (end == std::string_view::npos) return false;
        patterns.remove_prefix(end + 1);
    }
}

} // namespace

bool filterNames(std::string_view filter, std::string_view fullTestName)
{
    const auto dash = filter.find('-');
    auto positive = filter.substr(0, dash);
    // An empty pattern matches only an empty name, so without this "-A.*" would run nothing.
    if (positive.empty()) positive = "*";
    if (!anyPatternMatches(positive, fullTestName)) return false;
    return dash == std::string_view::npos || !anyPatternMatches(filter.substr(dash + 1), fullTestName);
}

std::string filterAskedFor(std::string_view testName, std::string_view askedFilters)
{
    while (!askedFilters.empty()) {
        const auto end = askedFilters.find(';');
        const auto entry = askedFilters.substr(0, end);
        // Splits at the first '=', so the filter may hold more; the first entry for the test wins.
        const auto equals = entry.find('=');
        if (equals != std::string_view::npos && entry.substr(0, equals) == testName)
            return std::string{entry.substr(equals + 1)};
        if (end == std::string_view::npos) break;
        askedFilters.remove_prefix(end + 1);
    }
    return {};
}

std::string bothFilters(const std::vector<std::string>& fullTestNames, std::string_view own, std::string_view asked)
{
    std::string chosen;
    for (const auto& name : fullTestNames) {
        if (!filterNames(own, name) || !filterNames(asked, name)) continue;
        if (!chosen.empty()) chosen += ':';
        chosen += name;
    }
    // An empty filter would name every test, the opposite of none.
    return chosen.empty() ? "-*" : chosen;
}

} // namespace nimbora::test
