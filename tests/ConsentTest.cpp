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

const std::wstring CopyRain = L"copy rain.weather -> rna.ini";
const std::wstring StartGame = L"start fifa.exe mode 3";
const std::wstring StartGameThroughShell = L"shell start fifa.exe mode 3";
const std::wstring RunRainWithRights =
    L"run with rights: rain /folder \"C:\\Program Files\\FIFA 11 Demo\" in C:\\Program Files\\FIFA 11 Demo";

using Outcome = LaunchOutcome::Kind;

struct Failure {
    Operation operation;
    std::uint32_t code;
};

struct RightsCase {
    const char* name;
    std::optional<Failure> failing;              // what the platform refuses first
    AdministratorRights rights;                  // what administrator rights would bring
    std::optional<std::uint32_t> answer;         // the user's answer to a consent prompt: nothing is "no"
    std::optional<std::uint32_t> windowsFails;   // the consent prompt, or the shell's start of the game
    std::vector<std::wstring> asked;             // what was asked of Windows, in order
    std::optional<Outcome> outcome;              // nothing: a failure, reported
    std::optional<Failure> reported;
};

class RightsInTheWay : public ::testing::TestWithParam<RightsCase> {};

TEST_P(RightsInTheWay, AsksWindowsOnlyWhereConsentCanHelp)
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
    try {
        const LaunchOutcome outcome = launchAskingForRights(platform, WeatherPreset::Rain, false);
        ASSERT_TRUE(given.outcome) << "nothing was reported";
        EXPECT_EQ(outcome.kind, *given.outcome);
    } catch (const PlatformError& error) {
        ASSERT_TRUE(given.reported) << "reported: " << error.what();
        EXPECT_EQ(error.operation(), given.reported->operation);
        EXPECT_EQ(error.code(), given.reported->code);
    }
    EXPECT_EQ(platform.calls, given.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RightsInTheWay,
    ::testing::Values(
        // A game folder under Program Files, for a user not running as administrator.
        RightsCase{"ProtectedFolderConsentGiven", Failure{Operation::WriteDestination, errors::AccessDenied},
                   AdministratorRights::Askable, 0, {}, {CopyRain, RunRainWithRights}, Outcome::LeftToLauncherWithRights, {}},
        RightsCase{"ProtectedFolderConsentDeclined", Failure{Operation::WriteDestination, errors::AccessDenied},
                   AdministratorRights::Askable, std::nullopt, {}, {CopyRain, RunRainWithRights}, Outcome::Declined, {}},
        RightsCase{"ProtectedFolderWindowsCannotAsk", Failure{Operation::WriteDestination, errors::AccessDenied},
                   AdministratorRights::Askable, 0, FileNotFound, {CopyRain, RunRainWithRights}, {},
                   Failure{Operation::WriteDestination, errors::AccessDenied}},
        // Where consent brings nothing, the refusal is reported as it came.
        RightsCase{"AlreadyAdministrator", Failure{Operation::WriteDestination, errors::AccessDenied},
                   AdministratorRights::Held, 0, {}, {CopyRain}, {}, Failure{Operation::WriteDestination, errors::AccessDenied}},
        RightsCase{"NoConsentPromptsOrANetworkFolder", Failure{Operation::WriteDestination, errors::AccessDenied},
                   AdministratorRights::NotAskable, 0, {}, {CopyRain}, {}, Failure{Operation::WriteDestination, errors::AccessDenied}},
        RightsCase{"DiskFull", Failure{Operation::WriteDestination, DiskFull}, AdministratorRights::Askable, 0, {},
                   {CopyRain}, {}, Failure{Operation::WriteDestination, DiskFull}},
        RightsCase{"SettingsInUse", Failure{Operation::ReplaceDestination, errors::AccessDenied}, AdministratorRights::Askable,
                   0, {}, {CopyRain}, {}, Failure{Operation::ReplaceDestination, errors::AccessDenied}},
        // A game that needs administrator rights is started as the file manager starts it.
        RightsCase{"GameNeedsRightsGiven", Failure{Operation::StartProgram, errors::ElevationRequired},
                   AdministratorRights::Held, 0, {}, {CopyRain, StartGame, StartGameThroughShell}, Outcome::Launched, {}},
        RightsCase{"GameNeedsRightsDeclined", Failure{Operation::StartProgram, errors::ElevationRequired},
                   AdministratorRights::Askable, 0, errors::Cancelled, {CopyRain, StartGame, StartGameThroughShell}, {},
                   Failure{Operation::StartProgram, errors::Cancelled}},
        RightsCase{"GameRefused", Failure{Operation::StartProgram, errors::AccessDenied}, AdministratorRights::Askable, 0,
                   {}, {CopyRain, StartGame}, {}, Failure{Operation::StartProgram, errors::AccessDenied}}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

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
    EXPECT_EQ(errorReportText(declined, L"switch to Rain"),
              L"Can't start \"fifa.exe\" because it needs administrator rights, which were not given.\n\n"
              L"C:\\Games\\fifa.exe\n\nThe operation was canceled by the user.\n\n"
              L"The weather is set all the same. Start the game yourself, or choose the weather again and allow the "
              L"game to run as administrator.");
}

// From the command line, the launcher with rights is waited for, and how it ended is this one's end.
TEST(RightsInTheWay, FromTheCommandLineTheLauncherWithRightsIsWaitedFor)
{
    for (const std::uint32_t ended : {0u, 2u}) {
        RecordingPlatform platform;
        platform.failing = Operation::WriteDestination;
        platform.rights = AdministratorRights::Askable;
        platform.launcherWithRightsEnds = ended;
        EXPECT_EQ(launchFromCommandLine(platform, readCommandLine(L"rain")), ended);
        EXPECT_EQ(platform.calls, (std::vector<std::wstring>{CopyRain, RunRainWithRights + L", waited for"}));
    }
}

TEST(RightsInTheWay, FromTheCommandLineADeclineIsToldAndEndsAsCancelled)
{
    RecordingPlatform platform;
    platform.failing = Operation::WriteDestination;
    platform.rights = AdministratorRights::Askable;
    platform.launcherWithRightsEnds = std::nullopt;
    EXPECT_EQ(launchFromCommandLine(platform, readCommandLine(L"/Rain")), errors::Cancelled);
    ASSERT_EQ(platform.calls.size(), 3u);
    EXPECT_TRUE(platform.calls[2].starts_with(L"message \"Nothing was changed")) << narrow(platform.calls[2]);
}

} // namespace
} // namespace nimbora::test
