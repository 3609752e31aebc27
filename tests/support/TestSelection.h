// Which of a test program's tests run when `./dev test NAME:FILTER` names some of them. The
// program may have a filter of its own already (ctest runs some programs as several tests, each
// with its part): the tests that run are those that both filters name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbora::test {

// GoogleTest's filter language: patterns with * and ?, separated by ':', then optionally '-' and the
// patterns of the tests left out. An empty list of patterns to run names every test.
bool filterNames(std::string_view filter, std::string_view fullTestName);

// The filter asked for this ctest test, from "TEST=FILTER;TEST=FILTER", or "" where none is.
std::string filterAskedFor(std::string_view testName, std::string_view askedFilters);

// A filter naming exactly those of the tests that both filters name ("-*" where none is).
std::string bothFilters(const std::vector<std::string>& fullTestNames, std::string_view own, std::string_view asked);

} // namespace nimbora::test
