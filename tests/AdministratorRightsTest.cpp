// Whether the launcher asks Windows for administrator rights, from what Windows answers about the
// player's token, User Account Control's settings and the game's folder. Wine gives every program an
// administrator's full rights, so these answers are only seen here, as Windows gives them.

#include "platform/AdministratorRights.h"
#include "platform/Elevation.h"

#include "tests/support/Files.h"
#include "tests/support/XDisplay.h"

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

// What GetDriveTypeW says of the folder's drive: rights help only on a disk of this computer's.
struct DriveCase {
    const char* name;
    const wchar_t* folder;
    UINT driveType;  // GetDriveTypeW's answer for the root
    DriveKind kind;
};

class TheFoldersDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(TheFoldersDrive, IsTakenForTheKindWindowsSays)
{
    std::vector<std::wstring> asked;
    const auto driveType = [&](const wchar_t* root) {
        asked.emplace_back(root);
        return GetParam().driveType;
    };
    EXPECT_EQ(driveKindOf(GetParam().folder, driveType), GetParam().kind);
    const std::wstring folder = GetParam().folder;
    if (folder.starts_with(L"\\\\")) EXPECT_TRUE(asked.empty()) << "a share has no drive to ask about";
    else EXPECT_EQ(asked, std::vector<std::wstring>{folder.substr(0, 2) + L"\\"});
}

INSTANTIATE_TEST_SUITE_P(
    Drives, TheFoldersDrive,
    ::testing::Values(DriveCase{"AFixedDisk", L"C:\\Games\\Demo", DRIVE_FIXED, DriveKind::Local},
                      DriveCase{"ARemovableDisk", L"F:\\Demo", DRIVE_REMOVABLE, DriveKind::Local},
                      DriveCase{"ARamDisk", L"R:\\Demo", DRIVE_RAMDISK, DriveKind::Local},
                      DriveCase{"ACdOrDvd", L"E:\\FIFA 11 Demo", DRIVE_CDROM, DriveKind::ReadOnlyDisc},
                      DriveCase{"AMappedShare", L"N:\\Games\\Demo", DRIVE_REMOTE, DriveKind::Network},
                      DriveCase{"ADriveWindowsCannotTell", L"Q:\\Demo", DRIVE_UNKNOWN, DriveKind::Network},
                      DriveCase{"ADriveThatIsGone", L"X:\\Demo", DRIVE_NO_ROOT_DIR, DriveKind::Network},
                      DriveCase{"AShare", L"\\\\server\\games\\Demo", DRIVE_FIXED, DriveKind::Network}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// A link or a junction on a fixed disk may lead to a share or a disc: the folder lies on the drive it
// leads to. Here a Unix link on Z: into the prefix's drive C:, which Wine follows as Windows follows a
// junction; what kind of drive C: is, faked.
struct LinkedDriveCase {
    const char* name;
    UINT ledTo;  // GetDriveTypeW's answer for the root of the drive the link leads to
    DriveKind kind;
};

class AFolderReachedThroughALink : public ::testing::TestWithParam<LinkedDriveCase> {};

TEST_P(AFolderReachedThroughALink, LiesOnTheDriveItLeadsTo)
{
    const TemporaryFolder real;
    ASSERT_EQ(real.path().wstring().substr(0, 3), L"C:\\");
    const TemporaryFolder linkPlace{L"nimbora-link", L"Z:\\tmp"};
    const fs::path link = linkPlace / L"game";
    const xdisplay::SymbolicLink linked{onTheUnixSide(real.path()), link};
    ASSERT_TRUE(fs::is_directory(link)) << "no link was made";
    const UINT ledTo = GetParam().ledTo;
    const auto driveType = [ledTo](const wchar_t* root) {
        return std::wstring_view{root} == L"C:\\" ? ledTo : UINT{DRIVE_FIXED};
    };
    const RightsAnswers answers = rightsAnswersFor(link.wstring(), driveType);
    ASSERT_TRUE(withoutFinalPathPrefix(answers.finalPath).starts_with(L"C:\\")) << "the link was not followed";
    EXPECT_EQ(answers.drive, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Drives, AFolderReachedThroughALink,
                         ::testing::Values(LinkedDriveCase{"ToACdOrDvd", DRIVE_CDROM, DriveKind::ReadOnlyDisc},
                                           LinkedDriveCase{"ToAMappedShare", DRIVE_REMOTE, DriveKind::Network},
                                           LinkedDriveCase{"ToAFixedDisk", DRIVE_FIXED, DriveKind::Local}),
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
