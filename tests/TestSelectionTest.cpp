// `./dev test NAME:FILTER` narrows a test program to the tests that both its own filter and the one
// asked for name.

#include "tests/support/TestSelection.h"

#include <gtest/gtest.h>

namespace nimbora::test {
namespace {

// Covers the pattern rules row by row: a pattern must match the whole name, an empty filter names
// every test, and all patterns after the dash exclude, so "Launcher*-*.At96:*.At120" rejects At120
// as well as At96.
TEST(TestSelection, AFilterNamesTheTestsAsGoogleTestsOwnFilterDoes)
{
    struct Case {
        const char* filter;
        const char* name;
        bool named;
    };
    const Case cases[] = {
        {"", "Launcher.Clicks", true},
        {"*", "Launcher.Clicks", true},
        {"Launcher.*", "Launcher.Clicks", true},
        {"Launcher.*", "LauncherPictures.At96", false},
        {"Launcher*", "LauncherPictures.At96", true},
        {"Launcher.Click?", "Launcher.Clicks", true},
        {"Launcher.Click?", "Launcher.Click", false},
        {"Other.*:Launcher.*", "Launcher.Clicks", true},
        {"-LauncherPictures.*", "Launcher.Clicks", true},
        {"-LauncherPictures.*", "LauncherPictures.At96", false},
        {"Launcher*-*.At96:*.At120", "LauncherPictures.At120", false},
        {"Launcher*-*.At96:*.At120", "LauncherPictures.At144", true},
        {"*/Density.*", "Every/Density.Sharp/2", true},
        {"Density.Sharp", "Density.SharpAt96", false},
    };
    // The message carries the row's filter and name, since every row fails at this same line.
    for (const auto& [filter, name, named] : cases)
        EXPECT_EQ(filterNames(filter, name), named) << "filter '" << filter << "', test " << name;
}

TEST(TestSelection, EachCtestTestFindsItsOwnFilterAmongThoseAskedFor)
{
    const char* asked = "launch_tests=Launch.*;launcher_window_tests=Launcher.Clicks:Launcher.Keys";
    EXPECT_EQ(filterAskedFor("launch_tests", asked), "Launch.*");
    EXPECT_EQ(filterAskedFor("launcher_window_tests", asked), "Launcher.Clicks:Launcher.Keys");
    // A program's name must match in full: "launcher" only begins "launcher_window_tests", so it
    // gets no filter.
    EXPECT_EQ(filterAskedFor("launcher", asked), "");
    EXPECT_EQ(filterAskedFor("launch_tests", ""), "");
}

TEST(TestSelection, OnlyTheTestsThatBothFiltersNameRun)
{
    const std::vector<std::string> names{"Launcher.Clicks", "Launcher.Keys", "LauncherPictures.At96"};
    EXPECT_EQ(bothFilters(names, "-LauncherPictures.*", "Launcher*"), "Launcher.Clicks:Launcher.Keys");
    // The result follows the order of the names, not of the patterns: Launcher.Keys comes first
    // although *.At96 is asked for first.
    EXPECT_EQ(bothFilters(names, "*", "*.At96:*.Keys"), "Launcher.Keys:LauncherPictures.At96");
    // With no test in common the result must be "-*", which excludes everything; an empty filter
    // would name every test.
    EXPECT_EQ(bothFilters(names, "-LauncherPictures.*", "LauncherPictures.*"), "-*");
}

} // namespace
} // namespace nimbora::test
