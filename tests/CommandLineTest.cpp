/*
 * Checks how a command line is split into words, read as a request and carried out. The text goes
 * through readCommandLine, which answers with a launch, a refusal or a request to open the window,
 * and launchFromCommandLine then acts on that answer. Splitting and quoting are also tested as a
 * pair, since one launcher writes a command line that another must read back unchanged. The launch
 * tests use a RecordingPlatform and compare its whole list of calls, so an extra call or a changed
 * order fails them too.
 */
#include "launch/CommandLine.h"
#include "launch/HandOver.h"

#include "tests/support/Files.h"
#include "tests/support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbora::test {
namespace {

using Kind = CommandLineRequest::Kind;

struct UnderstoodCase {
    const char* name;
    // Kept as a pointer, so it must point at text that outlives the registered case, as the string
    // literals below do.
    const wchar_t* arguments;
    WeatherPreset weather;
    // Empty where the command line names no folder.
    const wchar_t* folder;
};

class Understood : public ::testing::TestWithParam<UnderstoodCase> {};

TEST_P(Understood, AsTheWeatherAndFolderGiven)
{
    const CommandLineRequest request = readCommandLine(GetParam().arguments, englishTexts());
    // A failure here prints the request's message, which for a refusal gives the reason. The
    // assertion ends the test, as weather and folder mean nothing unless the request is a launch.
    ASSERT_EQ(request.kind, Kind::Launch) << narrow(request.message);
    EXPECT_EQ(request.weather, GetParam().weather);
    EXPECT_EQ(request.folder, GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Understood,
    ::testing::Values(UnderstoodCase{"Fine", L"fine", WeatherPreset::Fine, L""},
                      UnderstoodCase{"RainInCapitals", L"RAIN", WeatherPreset::Rain, L""},
                      UnderstoodCase{"SnowMixedCase", L"sNoW", WeatherPreset::Snow, L""},
                      UnderstoodCase{"Slash", L"/Rain", WeatherPreset::Rain, L""},
                      UnderstoodCase{"Dash", L"-snow", WeatherPreset::Snow, L""},
                      UnderstoodCase{"QuotedWithBlanksAround", L"  \t\"fine\"  ", WeatherPreset::Fine, L""},
                      UnderstoodCase{"FolderAfter", L"rain /folder \"C:\\Program Files\\FIFA 11 Demo\"",
                                     WeatherPreset::Rain, L"C:\\Program Files\\FIFA 11 Demo"},
                      UnderstoodCase{"FolderBefore", L"-FOLDER D:\\Games snow", WeatherPreset::Snow, L"D:\\Games"},
                      UnderstoodCase{"FolderOnAShare", L"fine /folder \\\\server\\games\\fifa", WeatherPreset::Fine,
                                     L"\\\\server\\games\\fifa"},
                      UnderstoodCase{"DriveRoot", L"fine /folder \"E:\\\\\"", WeatherPreset::Fine, L"E:\\"}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

TEST(CommandLine, WithoutArgumentsTheWindowOpens)
{
    // Blanks make no word at all, unlike a quoted empty word, which is refused below.
    for (const wchar_t* arguments : {L"", L"   ", L"\t"})
        EXPECT_EQ(readCommandLine(arguments, englishTexts()).kind, Kind::OpenWindow);
}

struct RefusedCase {
    const char* name;
    // Owns its text, because the case of ten thousand characters is built at run time and a
    // pointer into it would dangle.
    std::wstring arguments;
    std::wstring reason;  // the message's first sentence
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// Each says what was wrong, then what the launcher takes, and that nothing was changed.
TEST_P(Refused, WithAMessageThatNamesTheWordsItKnows)
{
    const CommandLineRequest request = readCommandLine(GetParam().arguments, englishTexts());
    ASSERT_EQ(request.kind, Kind::Refuse);
    // Compares the text before the first line break. Without a line break, find gives npos and the
    // whole message is compared.
    EXPECT_EQ(request.message.substr(0, request.message.find(L"\n")), GetParam().reason);
    EXPECT_NE(request.message.find(L"one weather, fine, rain or snow"), std::wstring::npos) << narrow(request.message);
    EXPECT_NE(request.message.find(L"\"Nimbora 11 demo.exe\" rain"), std::wstring::npos) << narrow(request.message);
    EXPECT_TRUE(request.message.ends_with(L"\n\nNothing was changed.")) << narrow(request.message);
    // Holds for the word of ten thousand characters too, because the message quotes its first 40
    // characters followed by "...".
    EXPECT_LT(request.message.size(), 400u) << "too long to read";
}

// A weather must match a whole word after at most one leading mark, so "rainy" and "//rain" are
// both refused, with different reasons. The message for "fine /FINE" shows "fine" twice: it gives
// the weather's own name, not the word as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        RefusedCase{"UnknownWord", L"hail", L"\"hail\" is not a weather the launcher knows."},
        RefusedCase{"AlmostAWeather", L"rainy", L"\"rainy\" is not a weather the launcher knows."},
        RefusedCase{"TwoMarks", L"//rain", L"\"//rain\" is a file or a folder, not a weather."},
        RefusedCase{"TwoWeathers", L"rain snow", L"The launcher takes one weather, and was given more: \"rain\" and \"snow\"."},
        RefusedCase{"TheSameWeatherTwice", L"fine /FINE", L"The launcher takes one weather, and was given more: \"fine\" and \"fine\"."},
        RefusedCase{"EmptyWord", L"\"\"", L"An empty word (\"\") is not a weather."},
        RefusedCase{"EmptyWordBesideAWeather", L"rain \"\"", L"An empty word (\"\") is not a weather."},
        RefusedCase{"PresetFile", L"rain.weather", L"\"rain.weather\" is a file or a folder, not a weather."},
        RefusedCase{"Path", L"C:\\Games\\rain", L"\"C:\\Games\\rain\" is a file or a folder, not a weather."},
        RefusedCase{"RelativePath", L"..\\snow", L"\"..\\snow\" is a file or a folder, not a weather."},
        RefusedCase{"TenThousandCharacters", std::wstring(10000, L'x'),
                    L"\"" + std::wstring(40, L'x') + L"...\" is not a weather the launcher knows."},
        RefusedCase{"FolderWithoutWeather", L"/folder C:\\Games", L"The game's folder was given, but no weather."},
        RefusedCase{"FolderMissing", L"rain /folder", L"\"/folder\" must be followed by the game's folder."},
        RefusedCase{"FolderRelative", L"rain /folder Games",
                    L"The game's folder must be given from its drive, such as C:\\Games\\FIFA 11 Demo, not as \"Games\"."},
        RefusedCase{"FolderTwice", L"rain /folder C:\\A /folder C:\\B", L"The game's folder was given twice."}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// Windows' own rules, which the launcher started with rights reads its folder by: quotes, and
// backslashes that are themselves but before a quote.
TEST(CommandLine, SplitsAsWindowsProgramsDo)
{
    const struct {
        const wchar_t* arguments;
        std::vector<std::wstring> words;
    } cases[] = {
        {LR"(a b	c)", {L"a", L"b", L"c"}},
        {LR"("a b" c)", {L"a b", L"c"}},
        {LR"(a"b c"d)", {L"ab cd"}},
        {LR"(C:\Games\ "")", {L"C:\\Games\\", L""}},
        {LR"(a\\\"b)", {L"a\\\"b"}},
        {LR"(a\\"b c")", {L"a\\b c"}},
        {LR"("a""b")", {L"a\"b"}},
        {LR"("unclosed part)", {L"unclosed part"}},
    };
    for (const auto& [arguments, words] : cases) EXPECT_EQ(splitArguments(arguments), words) << narrow(arguments);
}

TEST(CommandLine, AQuotedArgumentSplitsBackAsItWas)
{
    // Includes the cases where plain quoting fails: an empty argument would vanish without quotes,
    // and a final backslash before the closing quote would escape it unless doubled.
    for (const std::wstring argument : {L"rain", L"", L"C:\\Program Files\\FIFA 11 Demo", L"C:\\", L"D:\\My \"Games\"\\",
                                        L"\\\\server\\share with space\\", L"tab\there", L"a\\\\\"b"}) {
        // The word after it shows that the argument ends where it should. If its closing quote
        // were escaped, "next" would be drawn into the first word and the count would be 1.
        const std::vector<std::wstring> words = splitArguments(quotedArgument(argument) + L" next");
        ASSERT_EQ(words.size(), 2u) << narrow(argument);
        EXPECT_EQ(words[0], argument);
    }
}

// What the launcher hands a launcher started with rights reads back as the same weather and folder.
TEST(CommandLine, TheCommandLineForAWeatherAndFolderReadsBackAsThem)
{
    // Walks the table itself, so a preset added there is tested here without a change.
    for (const WeatherPresetEntry& entry : WeatherPresets) {
        for (const std::wstring folder : {L"C:\\Program Files (x86)\\EA Sports\\FIFA 11 Demo", L"C:\\", L"D:\\a\"b"}) {
            const CommandLineRequest request = readCommandLine(commandLineFor(entry.preset, folder), englishTexts());
            ASSERT_EQ(request.kind, Kind::Launch) << narrow(request.message);
            EXPECT_EQ(request.weather, entry.preset);
            EXPECT_EQ(request.folder, folder);
        }
    }
}

// --- carrying it out ------------------------------------------------------------------------------

TEST(LaunchFromCommandLine, ARefusedCommandLineIsShownAndChangesNothing)
{
    RecordingPlatform platform;
    const CommandLineRequest request = readCommandLine(L"hail", englishTexts());
    EXPECT_EQ(launchFromCommandLine(platform, request), errors::BadArguments);
    // A list of one entry: the message is shown, and no folder is entered, no file copied and no
    // game started.
    EXPECT_EQ(platform.calls,
              std::vector<std::wstring>{L"message \"" + request.message + L"\" style 48 title (default)"});
}

TEST(LaunchFromCommandLine, AWeatherInAFolderEntersItThenLaunchesThere)
{
    RecordingPlatform platform;
    EXPECT_EQ(launchFromCommandLine(platform, readCommandLine(L"snow /folder D:\\Games\\FIFA", englishTexts())), 0u);
    // The folder has to be entered first, because the preset, the settings and the game are all
    // named without a path and are found from the current folder.
    const std::vector<std::wstring> expected{L"enter D:\\Games\\FIFA", L"copy snow.weather -> rna.ini",
                                             L"start fifa.exe mode 3"};
    EXPECT_EQ(platform.calls, expected);
}

TEST(LaunchFromCommandLine, AFolderThatCannotBeEnteredIsAFailureBeforeAnythingElse)
{
    RecordingPlatform platform;
    // The attempt is still recorded before it fails, which is why the expected list below is not
    // empty.
    platform.failing = Operation::EnterFolder;
    // Unlike a refused command line, this failure reaches the caller as an exception, not as a
    // return value.
    EXPECT_THROW(launchFromCommandLine(platform, readCommandLine(L"snow /folder D:\\Gone", englishTexts())), PlatformError);
    EXPECT_EQ(platform.calls, std::vector<std::wstring>{L"enter D:\\Gone"});
}

} // namespace
} // namespace nimbora::test
