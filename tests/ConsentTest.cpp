// What the launcher asks of Windows, and tells the player, where rights stand in its way. Wine gives
// every program an administrator's rights and never asks for consent, so these answers of Windows
// are only seen here, faked.

#include "launch/CommandLine.h"
#include "launch/Consent.h"
#include "platform/ErrorReport.h"

#include "tests/support/Files.h"
#include "tests/support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbora::test {
namespace {

constexpr std::uint32_t DiskFull = 112;    // ERROR_DISK_FULL
constexpr std::uint32_t FileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t InvalidHandle = 6; // ERROR_INVALID_HANDLE
constexpr std::uint32_t AccessViolation = 0xC0000005;  // STATUS_ACCESS_VIOLATION: how a crashed program ends

const std::wstring CopyRain = L"copy rain.weather -> rna.ini";
const std::wstring StartGame = L"start fifa.exe mode 3";
const std::wstring StartGameThroughShell = L"shell start fifa.exe mode 3";
// The launcher asked to start again with rights does nothing but put the settings in place.
const std::wstring RainWrittenWithRights =
    L"run with rights: rain /folder \"C:\\Program Files\\FIFA 11 Demo\" /settings-only in C:\\Program Files\\FIFA 11 Demo";
const std::wstring RedirectedCopy = L"C:\\Users\\Player\\AppData\\Local\\VirtualStore\\Program Files\\FIFA 11 Demo\\rna.ini";
const std::wstring CopyRainToTheRedirectedCopy = L"copy rain.weather -> " + RedirectedCopy;

using Outcome = LaunchOutcome::Kind;

struct Failure {
    Operation operation;
    std::uint32_t code;
    std::optional<AdministratorRights> rights = std::nullopt;  // what the report says rights would have brought
};

struct RightsCase {
    const char* name;
    std::optional<Failure> failing;              // what the platform refuses first
    AdministratorRights rights;                  // what administrator rights would bring
    std::optional<std::uint32_t> answer;         // the user's answer, how the launcher with rights ended: nothing is "no"
    std::optional<std::uint32_t> windowsFails;   // the consent prompt, or the shell's start of the game
    std::vector<std::wstring> asked;             // what was asked of Windows, in order
    std::optional<Outcome> outcome;              // nothing: a failure, reported
    std::optional<Failure> reported;
    bool redirected = false;                     // Windows keeps a redirected copy of the settings
    std::optional<std::uint32_t> redirectedCopyFails = std::nullopt;
    std::optional<std::uint32_t> waitFails = std::nullopt;  // asked, and how the launcher with rights ended is unknown
};

class RightsInTheWay : public ::testing::TestWithParam<RightsCase> {};

TEST_P(RightsInTheWay, AsksWindowsOnlyWhereConsentCanHelpAndStartsTheGameAsThePlayer)
{
    const RightsCase& given = GetParam();
    RecordingPlatform platform;
    if (given.failing) {
        platform.failing = given.failing->operation;
        platform.failingCode = given.failing->code;
    }
    platform.rights = given.rights;
    platform.launcherWithRightsEnds = given.answer;
    platform.askingFailsWith = given.windowsFails;
    platform.shellStartFailsWith = given.windowsFails;
    if (given.redirected) platform.redirected = RedirectedCopy;
    platform.redirectedCopyFailsWith = given.redirectedCopyFails;
    platform.waitingFailsWith = given.waitFails;
    try {
        const LaunchOutcome outcome = launchAskingForRights(platform, WeatherPreset::Rain);
        ASSERT_TRUE(given.outcome) << "nothing was reported";
        EXPECT_EQ(outcome.kind, *given.outcome);
        if (outcome.kind == Outcome::WriterFailed) {
            EXPECT_EQ(outcome.exitCode, given.answer);
        }
    } catch (const PlatformError& error) {
        ASSERT_TRUE(given.reported) << "reported: " << error.what();
        EXPECT_EQ(error.operation(), given.reported->operation);
        EXPECT_EQ(error.code(), given.reported->code);
        EXPECT_EQ(error.rights(), given.reported->rights);
    }
    EXPECT_EQ(platform.calls, given.asked);
}

constexpr std::uint32_t SharingViolation = 32;  // ERROR_SHARING_VIOLATION
const Failure RefusedFolder{Operation::WriteDestination, errors::AccessDenied};

INSTANTIATE_TEST_SUITE_P(
    Cases, RightsInTheWay,
    ::testing::Values(
        // A game folder under Program Files, for a player not running as administrator: only the
        // write has the rights; the game is started here, as the player.
        RightsCase{"ProtectedFolderConsentGiven", RefusedFolder, AdministratorRights::Askable, 0, {},
                   {CopyRain, RainWrittenWithRights, StartGame}, Outcome::Launched, {}},
        RightsCase{"ProtectedFolderTheRedirectedCopyIsThePlayers", RefusedFolder, AdministratorRights::Askable, 0, {},
                   {CopyRain, RainWrittenWithRights, CopyRainToTheRedirectedCopy, StartGame}, Outcome::Launched, {}, true},
        RightsCase{"ProtectedFolderConsentDeclined", RefusedFolder, AdministratorRights::Askable, std::nullopt, {},
                   {CopyRain, RainWrittenWithRights}, Outcome::Declined, {}},
        // It said why, in a report of its own; nothing is started.
        RightsCase{"ProtectedFolderTheWriteWithRightsFails", RefusedFolder, AdministratorRights::Askable, SharingViolation,
                   {}, {CopyRain, RainWrittenWithRights}, Outcome::WriterFailed, {}},
        RightsCase{"ProtectedFolderWindowsCannotAsk", RefusedFolder, AdministratorRights::Askable, 0, FileNotFound,
                   {CopyRain, RainWrittenWithRights}, {}, Failure{Operation::AskForRights, FileNotFound}},
        // Whether the settings are in place is unknown: the game is not started as though they were.
        RightsCase{"ProtectedFolderHowTheWriteWithRightsEndedUnknown", RefusedFolder, AdministratorRights::Askable, 0, {},
                   {CopyRain, RainWrittenWithRights}, {}, Failure{Operation::WaitForLauncherWithRights, InvalidHandle},
                   false, std::nullopt, InvalidHandle},
        // Where consent brings nothing, the refusal is reported with the reason.
        RightsCase{"AlreadyAdministrator", RefusedFolder, AdministratorRights::Held, 0, {}, {CopyRain}, {},
                   Failure{Operation::WriteDestination, errors::AccessDenied, AdministratorRights::Held}},
        RightsCase{"NoConsentPrompts", RefusedFolder, AdministratorRights::NoConsentPrompts, 0, {}, {CopyRain}, {},
                   Failure{Operation::WriteDestination, errors::AccessDenied, AdministratorRights::NoConsentPrompts}},
        RightsCase{"ForbiddenByPolicy", RefusedFolder, AdministratorRights::ForbiddenByPolicy, 0, {}, {CopyRain}, {},
                   Failure{Operation::WriteDestination, errors::AccessDenied, AdministratorRights::ForbiddenByPolicy}},
        RightsCase{"NetworkFolder", RefusedFolder, AdministratorRights::NetworkFolder, 0, {}, {CopyRain}, {},
                   Failure{Operation::WriteDestination, errors::AccessDenied, AdministratorRights::NetworkFolder}},
        RightsCase{"DiskFull", Failure{Operation::WriteDestination, DiskFull}, AdministratorRights::Askable, 0, {},
                   {CopyRain}, {}, Failure{Operation::WriteDestination, DiskFull}},
        RightsCase{"SettingsInUse", Failure{Operation::ReplaceDestination, errors::AccessDenied}, AdministratorRights::Askable,
                   0, {}, {CopyRain}, {}, Failure{Operation::ReplaceDestination, errors::AccessDenied}},
        // The player's own copy: refused, it is reported, never a reason to ask.
        RightsCase{"RedirectedCopyRefused", std::nullopt, AdministratorRights::Askable, 0, {},
                   {CopyRain, CopyRainToTheRedirectedCopy}, {}, Failure{Operation::UpdateRedirectedCopy, errors::AccessDenied},
                   true, errors::AccessDenied},
        // A game that needs administrator rights is started as the file manager starts it.
        RightsCase{"GameNeedsRightsGiven", Failure{Operation::StartProgram, errors::ElevationRequired},
                   AdministratorRights::Held, 0, {}, {CopyRain, StartGame, StartGameThroughShell}, Outcome::Launched, {}},
        RightsCase{"GameNeedsRightsDeclined", Failure{Operation::StartProgram, errors::ElevationRequired},
                   AdministratorRights::Askable, 0, errors::Cancelled, {CopyRain, StartGame, StartGameThroughShell}, {},
                   Failure{Operation::StartProgram, errors::Cancelled}},
        RightsCase{"GameRefused", Failure{Operation::StartProgram, errors::AccessDenied}, AdministratorRights::Askable, 0,
                   {}, {CopyRain, StartGame}, {}, Failure{Operation::StartProgram, errors::AccessDenied}}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// How the launcher with rights ended, by its exit code: 0, it wrote the settings; a Win32 error code, it
// failed and said why itself; any other code is an end it did not choose (a breakpoint, a crash, an end
// from outside), reported here with the code, which a command line's launcher then ends with too.
struct EndCase {
    const char* name;
    std::uint32_t code;
    std::optional<Outcome> outcome;  // nothing: reported as an unexpected end
    const wchar_t* shown = L"";      // the code, as the report names it
};

class LauncherWithRightsEnded : public ::testing::TestWithParam<EndCase> {};

TEST_P(LauncherWithRightsEnded, WithAWin32CodeItSaidWhyWithAnyOtherItIsReportedHere)
{
    const EndCase& given = GetParam();
    const auto refusedAndAsked = [&](RecordingPlatform& platform) {
        platform.failing = Operation::WriteDestination;
        platform.rights = AdministratorRights::Askable;
        platform.launcherWithRightsEnds = given.code;
    };
    std::vector<std::wstring> asked{CopyRain, RainWrittenWithRights};
    if (given.outcome == Outcome::Launched) asked.push_back(StartGame);

    RecordingPlatform fromTheWindow;
    refusedAndAsked(fromTheWindow);
    try {
        const LaunchOutcome outcome = launchAskingForRights(fromTheWindow, WeatherPreset::Rain);
        ASSERT_TRUE(given.outcome) << "an unexpected end was taken for one that said why";
        EXPECT_EQ(outcome.kind, *given.outcome);
        EXPECT_EQ(outcome.exitCode, given.code);
    } catch (const PlatformError& error) {
        ASSERT_FALSE(given.outcome) << "reported: " << error.what();
        EXPECT_EQ(error.operation(), Operation::WaitForLauncherWithRights);
        EXPECT_EQ(error.code(), given.code);
        EXPECT_EQ(errorReportText(error, switchingTo(WeatherPreset::Rain), englishTexts()),
                  L"Can't switch to Rain because the launcher started with administrator rights ended unexpectedly, "
                  L"with exit code " + std::wstring{given.shown} + L".\n\nThe game was not started. Choose the weather again.");
        EXPECT_EQ(errorExitCode(error), given.code);
    }
    EXPECT_EQ(fromTheWindow.calls, asked);

    RecordingPlatform fromACommandLine;
    refusedAndAsked(fromACommandLine);
    if (given.outcome) {
        EXPECT_EQ(launchFromCommandLine(fromACommandLine, readCommandLine(L"rain", englishTexts())), given.code);
    } else {
        EXPECT_THROW(launchFromCommandLine(fromACommandLine, readCommandLine(L"rain", englishTexts())), PlatformError);
    }
    EXPECT_EQ(fromACommandLine.calls, asked);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LauncherWithRightsEnded,
    ::testing::Values(EndCase{"Wrote", 0, Outcome::Launched}, EndCase{"RefusedAccess", 5, Outcome::WriterFailed},
                      EndCase{"TheGreatestWin32Error", 0xFFFF, Outcome::WriterFailed},
                      EndCase{"JustAboveTheWin32Errors", 0x10000, std::nullopt, L"0x00010000"},
                      EndCase{"AtABreakpoint", 0x80000003, std::nullopt, L"0x80000003"},
                      EndCase{"Crashed", AccessViolation, std::nullopt, L"0xC0000005"}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// A folder on a drive letter of this logon session only (subst S: C:\Games) is handed over as the
// folder it stands for, which the launcher with rights, in another session, can reach.
TEST(RightsInTheWay, TheLauncherWithRightsIsToldTheFolderAsItsSessionReachesIt)
{
    RecordingPlatform platform;
    platform.folder = L"S:\\FIFA 11 Demo";
    platform.folderForAdministrators = L"C:\\Games\\FIFA 11 Demo";
    platform.failing = Operation::WriteDestination;
    platform.rights = AdministratorRights::Askable;
    launchAskingForRights(platform, WeatherPreset::Snow);
    ASSERT_GE(platform.calls.size(), 2u) << "Windows was not asked";
    EXPECT_EQ(platform.calls[1],
              L"run with rights: snow /folder \"C:\\Games\\FIFA 11 Demo\" /settings-only in C:\\Games\\FIFA 11 Demo");
}

// Windows redirects by where the settings really are: the redirected copy is looked for in the
// game's folder as the file system reaches it, whatever name the player's shortcut gives it. Where
// the player may write, the copy says where it went; where rights were asked for, the folder handed
// over says it.
struct ReachedCase {
    const char* name;
    const wchar_t* asNamed;  // the working folder, as the shortcut names it
    const wchar_t* reached;  // where it really is
    bool protectedFolder;    // the player's write is refused, and Windows asked for rights
};

class TheRedirectedCopy : public ::testing::TestWithParam<ReachedCase> {};

TEST_P(TheRedirectedCopy, IsLookedForWhereTheSettingsReallyAre)
{
    const ReachedCase& given = GetParam();
    RecordingPlatform platform;
    platform.folder = given.asNamed;
    if (given.protectedFolder) {
        platform.failing = Operation::WriteDestination;
        platform.rights = AdministratorRights::Askable;
        platform.folderForAdministrators = given.reached;
    } else {
        platform.reachedFolder = given.reached;
    }
    EXPECT_EQ(launchAskingForRights(platform, WeatherPreset::Rain).kind, Outcome::Launched);
    EXPECT_EQ(platform.redirectedCopyLookedUpFor, std::vector<std::wstring>{given.reached});
}

INSTANTIATE_TEST_SUITE_P(
    Names, TheRedirectedCopy,
    ::testing::Values(
        // subst S: "C:\Program Files"
        ReachedCase{"ADriveLetterOfSubst", L"S:\\FIFA 11 Demo", L"C:\\Program Files\\FIFA 11 Demo", false},
        ReachedCase{"ADriveLetterOfSubstWithRights", L"S:\\FIFA 11 Demo", L"C:\\Program Files\\FIFA 11 Demo", true},
        // A shortcut's "Start in" in short names.
        ReachedCase{"ShortNames", L"C:\\PROGRA~2\\FIFA11~1", L"C:\\Program Files (x86)\\FIFA 11 Demo", false},
        ReachedCase{"ShortNamesWithRights", L"C:\\PROGRA~2\\FIFA11~1", L"C:\\Program Files (x86)\\FIFA 11 Demo", true},
        // A junction in Program Files that leads to another drive: nothing Windows redirects.
        ReachedCase{"AJunctionOutOfProgramFiles", L"C:\\Program Files\\FIFA 11 Demo", L"D:\\Games\\FIFA 11 Demo", false}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// The launcher started with rights: the settings, in the folder it was told, by a copy that goes
// through no link; nothing else, not even a look into a profile that may be another account's.
TEST(RightsInTheWay, WithRightsTheSettingsAreWrittenInTheFolderGivenAndNothingElse)
{
    RecordingPlatform platform;
    platform.redirected = RedirectedCopy;
    EXPECT_EQ(launchFromCommandLine(platform, readCommandLine(L"rain /folder \"D:\\Demo\" /settings-only", englishTexts())), 0u);
    EXPECT_EQ(platform.calls, std::vector<std::wstring>{L"copy rain.weather -> rna.ini in D:\\Demo"});
    EXPECT_EQ(platform.redirectedCopyLookups, 0) << "it looked for the redirected copy in its own profile";
}

TEST(RightsInTheWay, WithRightsARefusedWriteIsReportedWithWhatRightsBrought)
{
    RecordingPlatform platform;
    platform.failing = Operation::WriteDestination;
    platform.rights = AdministratorRights::Held;
    try {
        launchFromCommandLine(platform, readCommandLine(L"snow /settings-only /folder C:\\Demo", englishTexts()));
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.rights(), AdministratorRights::Held);
    }
    EXPECT_EQ(platform.calls, std::vector<std::wstring>{L"copy snow.weather -> rna.ini in C:\\Demo"}) << "it asked again";
}

TEST(RightsInTheWay, DeclinedTheWindowSaysNothingWasChangedAndStays)
{
    RecordingPlatform platform;
    showNothingChanged(platform, WeatherPreset::Snow);
    ASSERT_EQ(platform.calls.size(), 1u);
    EXPECT_TRUE(platform.calls[0].starts_with(
        L"message \"Nothing was changed: the weather stays as it was, and the game was not started.\n\n"))
        << narrow(platform.calls[0]);
    EXPECT_NE(platform.calls[0].find(L"Choose Snow again and allow it"), std::wstring::npos);
    EXPECT_TRUE(platform.calls[0].ends_with(L"\" style 64 title (default)")) << "not an information box";
}

// A game that asked for rights the user did not give: the settings are in place all the same.
TEST(RightsInTheWay, AGameStartDeclinedIsReportedWithTheWeatherSet)
{
    const PlatformError declined{errors::Cancelled, Operation::StartProgram, L"fifa.exe", L"C:\\Games\\fifa.exe",
                                 {L"fifa.exe"}, L"The operation was canceled by the user."};
    EXPECT_EQ(errorReportText(declined, switchingTo(WeatherPreset::Rain), englishTexts()),
              L"Can't start \"fifa.exe\" because it needs administrator rights, which were not given.\n\n"
              L"C:\\Games\\fifa.exe\n\nThe operation was canceled by the user.\n\n"
              L"The weather is set all the same. Start the game yourself, or choose the weather again and allow the "
              L"game to run as administrator.");
}

// From the command line, the launcher with rights is waited for: where it wrote the settings, the game
// is started here; where it failed, its end is this one's.
TEST(RightsInTheWay, FromTheCommandLineTheLauncherWithRightsIsWaitedFor)
{
    for (const std::uint32_t ended : {0u, 2u}) {
        RecordingPlatform platform;
        platform.failing = Operation::WriteDestination;
        platform.rights = AdministratorRights::Askable;
        platform.launcherWithRightsEnds = ended;
        EXPECT_EQ(launchFromCommandLine(platform, readCommandLine(L"rain", englishTexts())), ended);
        std::vector<std::wstring> asked{CopyRain, RainWrittenWithRights};
        if (ended == 0) asked.push_back(StartGame);
        EXPECT_EQ(platform.calls, asked);
    }
}

// One that crashed said nothing: this one reports it, and ends with its code, as it did before.
TEST(RightsInTheWay, FromTheCommandLineALauncherWithRightsThatCrashedIsReportedAndItsCodeKept)
{
    RecordingPlatform platform;
    platform.failing = Operation::WriteDestination;
    platform.rights = AdministratorRights::Askable;
    platform.launcherWithRightsEnds = AccessViolation;
    try {
        launchFromCommandLine(platform, readCommandLine(L"rain", englishTexts()));
        ADD_FAILURE() << "the crash was not reported";
    } catch (const PlatformError& error) {
        EXPECT_EQ(errorExitCode(error), AccessViolation);
        EXPECT_EQ(errorReportText(error, switchingTo(WeatherPreset::Rain), englishTexts()),
                  L"Can't switch to Rain because the launcher started with administrator rights ended unexpectedly, "
                  L"with exit code 0xC0000005.\n\nThe game was not started. Choose the weather again.");
    }
    EXPECT_EQ(platform.calls, (std::vector<std::wstring>{CopyRain, RainWrittenWithRights})) << "the game was started";
}

TEST(RightsInTheWay, FromTheCommandLineADeclineIsToldAndEndsAsCancelled)
{
    RecordingPlatform platform;
    platform.failing = Operation::WriteDestination;
    platform.rights = AdministratorRights::Askable;
    platform.launcherWithRightsEnds = std::nullopt;
    EXPECT_EQ(launchFromCommandLine(platform, readCommandLine(L"/Rain", englishTexts())), errors::Cancelled);
    ASSERT_EQ(platform.calls.size(), 3u);
    EXPECT_TRUE(platform.calls[2].starts_with(L"message \"Nothing was changed")) << narrow(platform.calls[2]);
}

} // namespace
} // namespace nimbora::test
