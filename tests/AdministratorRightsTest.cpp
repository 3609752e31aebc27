// Whether the launcher asks Windows for administrator rights, from what Windows answers about the
// player's token, User Account Control's settings and the game's folder. Wine gives every program an
// administrator's full rights, so these answers are only seen here, as Windows gives them.

#include "platform/AdministratorRights.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace nimbora::test {
namespace {

// Stands for a policy that lets a standard user be asked, in contrast to DenyStandardUsers.
constexpr std::uint32_t PromptForCredentials = 3;  // ConsentPromptBehaviorUser's default

struct AnswersCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    RightsAnswers answers;
    AdministratorRights rights;
    std::wstring folderForAdministrators;
};

class WhatWindowsAnswers : public ::testing::TestWithParam<AnswersCase> {};

TEST_P(WhatWindowsAnswers, DecidesWhetherToAskAndWhichFolderToHandOver)
{
    // Each case passes in the same folder on S:, so where another folder is expected, it has to
    // come from the final path in the answers.
    const RightsInFolder decided = rightsInFolder(GetParam().answers, L"S:\\FIFA 11 Demo");
    EXPECT_EQ(decided.rights, GetParam().rights);
    EXPECT_EQ(decided.folderForAdministrators, GetParam().folderForAdministrators);
}

RightsAnswers answers(bool elevated, bool limitedToken, bool consentPromptsOn, std::optional<std::uint32_t> userPrompt,
                      DriveKind drive, std::wstring finalPath = L"\\\\?\\S:\\FIFA 11 Demo")
{
    RightsAnswers given;
    given.finalPath = std::move(finalPath);
    // Together these two tell the users apart: elevated for an administrator with full rights,
    // limitedToken for one who has yet to consent, and neither for a standard user.
    given.elevated = elevated;
    given.limitedToken = limitedToken;
    given.consentPromptsOn = consentPromptsOn;
    given.standardUserPrompt = userPrompt;
    given.drive = drive;
    return given;
}

const std::wstring Folder = L"S:\\FIFA 11 Demo";

// Neighbouring rows differ in little, so that a failure points at one answer. The three standard
// users with prompts on differ in the policy value alone. From the network share onwards each row
// has an administrator's limited token, which gives Askable on a local drive, so NetworkFolder and
// ReadOnlyDisc come from the kind of drive.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhatWindowsAnswers,
    ::testing::Values(
        AnswersCase{"AnAdministratorAlreadyElevated", answers(true, false, true, {}, DriveKind::Local),
                    AdministratorRights::Held, Folder},
        AnswersCase{"AnAdministratorsLimitedToken", answers(false, true, true, {}, DriveKind::Local),
                    AdministratorRights::Askable, Folder},
        // The policy for users who are no administrators does not bind an administrator.
        AnswersCase{"AnAdministratorWhereStandardUsersAreRefused", answers(false, true, true, DenyStandardUsers, DriveKind::Local),
                    AdministratorRights::Askable, Folder},
        AnswersCase{"AStandardUserAskedForAPassword", answers(false, false, true, PromptForCredentials, DriveKind::Local),
                    AdministratorRights::Askable, Folder},
        AnswersCase{"AStandardUserWithNoPolicySet", answers(false, false, true, {}, DriveKind::Local),
                    AdministratorRights::Askable, Folder},
        AnswersCase{"AStandardUserWhereThePolicyRefusesThem", answers(false, false, true, DenyStandardUsers, DriveKind::Local),
                    AdministratorRights::ForbiddenByPolicy, Folder},
        AnswersCase{"UserAccountControlOff", answers(false, false, false, PromptForCredentials, DriveKind::Local),
                    AdministratorRights::NoConsentPrompts, Folder},
        AnswersCase{"AFolderOnANetworkShare", answers(false, true, true, {}, DriveKind::Network, L"\\\\?\\UNC\\server\\games\\Demo"),
                    AdministratorRights::NetworkFolder, L"\\\\server\\games\\Demo"},
        AnswersCase{"AFolderOnADisc", answers(false, true, true, {}, DriveKind::ReadOnlyDisc),
                    AdministratorRights::ReadOnlyDisc, Folder},
        // subst S: C:\Games: another logon session has no S:.
        AnswersCase{"ADriveLetterOfThisSessionOnly", answers(false, true, true, {}, DriveKind::Local, L"\\\\?\\C:\\Games\\FIFA 11 Demo"),
                    AdministratorRights::Askable, L"C:\\Games\\FIFA 11 Demo"},
        AnswersCase{"NoFinalPathGiven", answers(false, true, true, {}, DriveKind::Local, L""), AdministratorRights::Askable,
                    Folder}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

TEST(WhatWindowsAnswersBeforeVista, NoOneIsAskedWhereThereIsNoSuchThingAsConsent)
{
    RightsAnswers old;
    // The other answers keep their defaults. The result expected is the same as with User Account
    // Control off, since in both cases there is no prompt to show.
    old.elevationKnown = false;
    EXPECT_EQ(rightsInFolder(old, Folder).rights, AdministratorRights::NoConsentPrompts);
}

} // namespace
} // namespace nimbora::test
