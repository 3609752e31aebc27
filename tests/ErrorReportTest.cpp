/*
 * Checks what a PlatformError becomes for the player: the report's text, in English, and the
 * launcher's exit code. A report opens with one sentence giving the reason, followed by the path,
 * the system's own text and, for some failures, advice, each after a blank line. One test provokes
 * a real failed copy; the others build the error by hand with fixed texts, so that operation and
 * code alone vary from case to case. Separate parameterised suites check the opening, the advice
 * at the end and the exit code, and two tests hold the players' read-me in the source folder to
 * the same wording.
 */
#include "launch/WeatherLaunch.h"
#include "platform/ErrorReport.h"
#include "platform/SystemError.h"
#include "platform/Win32Platform.h"
#include "tests/support/LauncherTexts.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace nimbora::test {
namespace {

// Asks Windows for its message at run time, since the wording depends on the language of the
// system the test runs on. The line end and spaces that close a system message are cut off,
// because the report puts its own blank line after it. Where Windows has no text for the code, the
// result is empty.
std::wstring systemText(DWORD code)
{
    wchar_t buffer[512] = {};
    // No arguments are passed, so inserts such as %1 must be left as they stand: without
    // FORMAT_MESSAGE_IGNORE_INSERTS the call would look for values that are not there. Language 0
    // lets Windows choose by its usual order.
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                    buffer, 512, nullptr);
    // The length is tested first, so that an empty message never reads before the buffer. "Not
    // found.\r\n" goes from 12 characters to 10.
    while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r' || buffer[length - 1] == L' '))
        --length;
    // The trimmed characters are still in the buffer, so the length has to end the string, not the
    // terminating zero.
    return {buffer, length};
}

// The test on this fixture opens its files by bare name and expects the report to give them under
// folder(), so the fresh folder has to be the current one while it runs.
class ErrorReport : public InFreshFolder {};

// Written out here and not taken from the launcher's texts, so that a change of wording there
// fails these tests until it is repeated here.
const std::wstring MissingPresetAdvice =
    L"Place the launcher in the game's folder, beside fine.weather, rain.weather and snow.weather, and start it there.";

// The one report here that comes from a real failure: file name, path and system text are what the
// platform put in the error, and the whole text is compared, so an added or missing line fails
// too.
TEST_F(ErrorReport, AMissingPresetIsNamedThenItsPathThenTheSystemsReasonThenWhereTheLauncherBelongs)
{
    Win32Platform platform{L"Nimbora 11 demo"};
    try {
        // Nothing has put a preset in the folder, so the copy fails on its source.
        platform.copyFile(L"rain.weather", L"rna.ini");
        // FAIL ends the test here. An exception other than PlatformError is not caught below and
        // is reported by GoogleTest as a failure.
        FAIL() << "the copy did not fail";
    } catch (const PlatformError& error) {
        const std::wstring expected = L"Can't switch to Rain because \"rain.weather\" was not found.\n\n" +
                                      (folder() / L"rain.weather").wstring() + L"\n\n" +
                                      systemText(ERROR_FILE_NOT_FOUND) + L"\n\n" + MissingPresetAdvice;
        EXPECT_EQ(errorReportText(error, switchingTo(WeatherPreset::Rain), englishTexts()), expected);
        EXPECT_EQ(errorExitCode(error), static_cast<unsigned>(ERROR_FILE_NOT_FOUND));
    }
}

// One failure and the advice its report must end with. Operation and code together choose the
// advice: the same ERROR_SHARING_VIOLATION asks the player to close "that program" for a preset,
// but the game for the settings.
struct AdviceCase {
    // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char* name;
    Operation operation;
    DWORD code;
    const wchar_t* file;
    std::wstring advice;  // empty: the report ends with the system's reason
};

class ErrorReportAdvice : public ::testing::TestWithParam<AdviceCase> {};

// Only the end of the text is compared, so a changed opening sentence does not fail these cases.
TEST_P(ErrorReportAdvice, EndsTheReport)
{
    const auto& advice = GetParam();
    const PlatformError error{advice.code, advice.operation, advice.file, L"C:\\Games\\x", {}, L"System text."};
    // The system text is part of the expected end even with advice, which proves that nothing
    // stands between them. With empty advice the report must stop at "System text.", so advice
    // given where none is due fails as well.
    const std::wstring expectedEnd = L"\n\nSystem text." + (advice.advice.empty() ? L"" : L"\n\n" + advice.advice);
    const std::wstring text = errorReportText(error, switchingTo(WeatherPreset::Fine), englishTexts());
    EXPECT_TRUE(text.ends_with(expectedEnd)) << fs::path(text);
}

// The two cases with empty advice, a read fault and a write fault, keep the launcher from advising
// where the player has nothing particular to do.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorReportAdvice,
    ::testing::Values(
        AdviceCase{"PresetNotFound", Operation::ReadSource, ERROR_FILE_NOT_FOUND, L"snow.weather", MissingPresetAdvice},
        AdviceCase{"PresetFolderNotFound", Operation::ReadSource, ERROR_PATH_NOT_FOUND, L"fine.weather",
                   MissingPresetAdvice},
        AdviceCase{"PresetUnreadable", Operation::ReadSource, ERROR_READ_FAULT, L"fine.weather", L""},
        AdviceCase{"PresetInUse", Operation::ReadSource, ERROR_SHARING_VIOLATION, L"fine.weather",
                   L"Close that program and try again."},
        AdviceCase{"ReadOnlySettings", Operation::WriteDestination, ERROR_FILE_READ_ONLY, L"rna.ini",
                   L"Clear the file's Read-only attribute in its Properties and try again."},
        AdviceCase{"SettingsAreAFolder", Operation::WriteDestination, ErrorDirectoryNotSupported, L"rna.ini",
                   L"Rename or remove that folder and try again."},
        AdviceCase{"DiskFull", Operation::WriteDestination, ERROR_DISK_FULL, L"rna.ini",
                   L"Free some space on the disk and try again."},
        AdviceCase{"FolderProtected", Operation::WriteDestination, ERROR_ACCESS_DENIED, L"rna.ini",
                   L"Move the game to a folder of your own, such as one in Documents."},
        AdviceCase{"OnADisc", Operation::WriteDestination, ERROR_WRITE_PROTECT, L"rna.ini",
                   L"Copy the game to a folder of your own, such as one in Documents."},
        AdviceCase{"WindowsCouldNotAsk", Operation::AskForRights, ERROR_SERVICE_DISABLED, L"Nimbora 11 demo.exe",
                   L"Move the game to a folder of your own, such as one in Documents."},
        AdviceCase{"HowTheLauncherWithRightsEndedUnknown", Operation::WaitForLauncherWithRights, ERROR_INVALID_HANDLE,
                   L"Nimbora 11 demo.exe", L"The game was not started. Choose the weather again."},
        AdviceCase{"FolderBecameALink", Operation::EnterFolder, errors::LinkRefused, L"C:\\Games",
                   L"Start the launcher in the folder it leads to."},
        AdviceCase{"RedirectedCopyInUse", Operation::UpdateRedirectedCopy, ERROR_SHARING_VIOLATION, L"rna.ini",
                   L"The game's own settings were switched, but it reads that copy. Close the game, and any program "
                   L"that has the copy open, and try again."},
        AdviceCase{"SettingsHeldByTheGame", Operation::ReplaceDestination, ERROR_SHARING_VIOLATION, L"rna.ini",
                   L"Close the game and try again."},
        AdviceCase{"SettingsUnwritable", Operation::WriteDestination, ERROR_WRITE_FAULT, L"rna.ini", L""},
        AdviceCase{"GameNotFound", Operation::StartProgram, ERROR_FILE_NOT_FOUND, L"fifa.exe",
                   L"Place the launcher in the game's folder and start it there."}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// The advice names the presets itself; they must be the ones the launcher opens.
TEST(ErrorReportText, TheAdviceForAMissingPresetNamesEveryPresetTheLauncherOpens)
{
    // The search is for the exact file name, upper and lower case included. A preset added to
    // WeatherPresets fails here until the advice names it.
    for (const WeatherPresetEntry& preset : WeatherPresets)
        EXPECT_NE(MissingPresetAdvice.find(preset.file), std::wstring::npos) << fs::path(preset.file);
}

// The text with every run of spaces and line ends as one space, as a reader takes it.
std::string words(std::string_view text)
{
    // A run at the start is dropped, as nothing has been joined yet; one at the end leaves a
    // single space. "\r\n a \r\n b" becomes "a b".
    std::string joined;
    for (const char c : text) {
        // A tab is not counted as space and stays in the text.
        const bool space = c == ' ' || c == '\r' || c == '\n';
        if (!space) joined += c;
        else if (!joined.empty() && joined.back() != ' ') joined += ' ';
    }
    return joined;
}

// Players look their message up in the read-me that comes with the launcher, by the reason it
// gives after "because".
TEST(ErrorReportText, TheReadMeForPlayersQuotesEveryReason)
{
    // Folded because the read-me may break a line in the middle of a reason. The reasons are not
    // folded, so they have to be written with single spaces themselves.
    const std::string readMe = words(readBytes(sourceFolder() / "release" / "Read me.txt"));
    // A reason is checked against the read-me only if a row here produces it: a new reason in the
    // launcher needs a new row.
    const struct {
        Operation operation;
        DWORD code;
        const wchar_t* file;
    } failures[] = {
        {Operation::ReadSource, ERROR_FILE_NOT_FOUND, L"fine.weather"},
        {Operation::ReadSource, ERROR_SHARING_VIOLATION, L"fine.weather"},
        {Operation::ReadSource, ERROR_READ_FAULT, L"fine.weather"},
        {Operation::WriteDestination, ERROR_FILE_READ_ONLY, L"rna.ini"},
        {Operation::WriteDestination, ErrorDirectoryNotSupported, L"rna.ini"},
        {Operation::WriteDestination, ERROR_DISK_FULL, L"rna.ini"},
        {Operation::WriteDestination, ERROR_ACCESS_DENIED, L"rna.ini"},
        {Operation::WriteDestination, ERROR_PATH_NOT_FOUND, L"rna.ini"},
        {Operation::WriteDestination, ERROR_WRITE_FAULT, L"rna.ini"},
        {Operation::ReplaceDestination, ERROR_SHARING_VIOLATION, L"rna.ini"},
        {Operation::ReplaceDestination, ERROR_NOT_SAME_DEVICE, L"rna.ini"},
        {Operation::StartProgram, ERROR_FILE_NOT_FOUND, L"fifa.exe"},
        {Operation::StartProgram, ERROR_BAD_EXE_FORMAT, L"fifa.exe"},
        {Operation::StartProgram, ERROR_ACCESS_DENIED, L"fifa.exe"},
        {Operation::StartProgram, ERROR_NOT_ENOUGH_MEMORY, L"fifa.exe"},
        {Operation::StartProgram, ERROR_CANCELLED, L"fifa.exe"},
        {Operation::EnterFolder, ERROR_PATH_NOT_FOUND, L"C:\\Games"},
        {Operation::EnterFolder, ERROR_ACCESS_DENIED, L"C:\\Games"},
        {Operation::EnterFolder, errors::LinkRefused, L"C:\\Games"},
        {Operation::WriteDestination, ERROR_WRITE_PROTECT, L"rna.ini"},
        {Operation::AskForRights, ERROR_SERVICE_DISABLED, L"Nimbora 11 demo.exe"},
        {Operation::WaitForLauncherWithRights, ERROR_INVALID_HANDLE, L"Nimbora 11 demo.exe"},
        {Operation::WaitForLauncherWithRights, 0xC0000005, L""},
        {Operation::UpdateRedirectedCopy, ERROR_ACCESS_DENIED, L"rna.ini"},
        {Operation::RunCommand, ERROR_NOT_ENOUGH_MEMORY, L""},
    };
    // Each missing quotation is an EXPECT failure, so one run lists them all.
    for (const auto& failure : failures) {
        const PlatformError error{failure.code, failure.operation, failure.file, L"C:\\Games\\x", {}, L"System text."};
        const std::wstring text = errorReportText(error, switchingTo(WeatherPreset::Fine), englishTexts());
        const std::wstring firstLine = text.substr(0, text.find(L'\n'));
        // The 8 is the length of "because ", so each first line must contain that word. "Can't
        // switch to Fine because the disk is full." leaves "the disk is full.", and the read-me
        // must have the full stop too.
        const std::wstring reason = firstLine.substr(firstLine.find(L"because ") + 8);
        std::string quoted;
        for (const wchar_t c : reason) quoted += static_cast<char>(c);  // our texts are ASCII
        EXPECT_NE(readMe.find(quoted), std::string::npos) << "the read-me does not quote: " << quoted;
    }
}

// "/settings-only" is the launcher's hand-over to itself started with rights: it never asks, never
// replaces the player's redirected copy, and refuses a folder reached through a link. Players are not
// offered it.
TEST(ReadMeForPlayers, OffersNotTheHandOverToTheLauncherWithRights)
{
    // The bytes are searched as they are: the option has no space in it that a line break could
    // replace.
    const std::string readMe = readBytes(sourceFolder() / "release" / "Read me.txt");
    EXPECT_EQ(readMe.find("settings-only"), std::string::npos);
}

// Compares the whole report where nothing was found out about administrator rights. The reason
// speaks of the game folder, not of the file, and the two file names the error carries add no line
// of their own.
TEST(ErrorReportText, AccessDeniedInTheGameFolderSaysItIsNotWritableAndWhatToDo)
{
    const PlatformError error{ERROR_ACCESS_DENIED, Operation::WriteDestination, L"rna.ini",
                              L"C:\\Program Files\\FIFA 11 Demo\\rna.ini",
                              {L"snow.weather", L"rna.ini"}, L"Access is denied."};
    EXPECT_EQ(errorReportText(error, switchingTo(WeatherPreset::Snow), englishTexts()),
              L"Can't switch to Snow because the game folder is not writable.\n\n"
              L"C:\\Program Files\\FIFA 11 Demo\\rna.ini\n\n"
              L"Access is denied.\n\n"
              L"Move the game to a folder of your own, such as one in Documents.");
}

// Where the launcher found that administrator rights could not open the folder, the player is told
// why, and never to try "Run as administrator", which asks Windows the same question.
struct RightsAdviceCase {
    const char* name;
    AdministratorRights rights;
    const wchar_t* why;  // how the advice begins
};

class AdviceForAProtectedFolder : public ::testing::TestWithParam<RightsAdviceCase> {};

// The advice must begin with the cause particular to these rights and still offer the way out that
// is common to them all.
TEST_P(AdviceForAProtectedFolder, SaysWhyRightsCannotHelpAndWhatCan)
{
    // The refusal is the same in every case; only the rights attached to it below differ, so a
    // difference in the advice can come from nothing else.
    const PlatformError refused{ERROR_ACCESS_DENIED, Operation::WriteDestination, L"rna.ini", L"C:\\x\\rna.ini", {},
                                L"Access is denied."};
    const std::wstring text =
        errorReportText(refused.withRights(GetParam().rights), switchingTo(WeatherPreset::Rain), englishTexts());
    // The advice is what follows the last blank line, and the 2 skips that line's two line ends.
    // Advice with a blank line inside it would be cut short here and fail the check of how it
    // begins.
    const std::wstring advice = text.substr(text.rfind(L"\n\n") + 2);
    EXPECT_TRUE(advice.starts_with(GetParam().why)) << narrow(advice);
    // The verb is left out of the search, because the advice may say to move the game or, from a
    // disc, to copy it.
    EXPECT_NE(advice.find(L"to a folder of your own, such as one in Documents"), std::wstring::npos) << narrow(advice);
    // Searched in the whole report, not just the advice, so that no other part can suggest it
    // either.
    EXPECT_EQ(text.find(L"Run as administrator"), std::wstring::npos) << narrow(text);
}

// The openings all differ, so advice meant for one kind of rights cannot pass for another. A new
// kind that rules out asking needs a case here.
INSTANTIATE_TEST_SUITE_P(
    Rights, AdviceForAProtectedFolder,
    ::testing::Values(RightsAdviceCase{"AlreadyAdministrator", AdministratorRights::Held, L"Not even an administrator"},
                      RightsAdviceCase{"NoConsentPrompts", AdministratorRights::NoConsentPrompts, L"Windows asks no one"},
                      RightsAdviceCase{"ForbiddenByPolicy", AdministratorRights::ForbiddenByPolicy,
                                       L"This computer's settings do not let Windows ask"},
                      RightsAdviceCase{"NetworkFolder", AdministratorRights::NetworkFolder, L"It is on a network"},
                      RightsAdviceCase{"ReadOnlyDisc", AdministratorRights::ReadOnlyDisc, L"It is on a disc"}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// One failure and its whole first line, the counterpart of AdviceCase for the other end of the
// report.
struct ReasonCase {
    const char* name;
    Operation operation;
    DWORD code;
    const wchar_t* file;
    const wchar_t* opening;
};

class ErrorReportReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ErrorReportReasons, OpeningSentence)
{
    const auto& reason = GetParam();
    const PlatformError error{reason.code, reason.operation, reason.file, L"C:\\game\\x", {}, L"System text."};
    const std::wstring text = errorReportText(error, switchingTo(WeatherPreset::Fine), englishTexts());
    // Compared up to the first line end and for equality, so the sentence must be complete, with
    // its full stop.
    EXPECT_EQ(text.substr(0, text.find(L'\n')), reason.opening);
}

// A failed start names the program and says "Can't start", where the others say "Can't switch to
// Fine". For WaitForLauncherWithRights the code decides between two meanings: ERROR_INVALID_HANDLE
// is a wait that failed, while 0xC00000FD is what the other launcher ended with and is shown to
// the player in hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorReportReasons,
    ::testing::Values(
        ReasonCase{"ReadOnlySettings", Operation::WriteDestination, ERROR_FILE_READ_ONLY, L"rna.ini",
                   L"Can't switch to Fine because \"rna.ini\" is read-only."},
        ReasonCase{"DiskFull", Operation::WriteDestination, ERROR_DISK_FULL, L"rna.ini",
                   L"Can't switch to Fine because the disk is full."},
        ReasonCase{"SettingsInUse", Operation::ReplaceDestination, ERROR_SHARING_VIOLATION, L"rna.ini",
                   L"Can't switch to Fine because \"rna.ini\" is in use or protected."},
        ReasonCase{"PresetInUse", Operation::ReadSource, ERROR_SHARING_VIOLATION, L"fine.weather",
                   L"Can't switch to Fine because \"fine.weather\" is in use by another program."},
        ReasonCase{"GameMissing", Operation::StartProgram, ERROR_FILE_NOT_FOUND, L"fifa.exe",
                   L"Can't start \"fifa.exe\" because it was not found."},
        ReasonCase{"GameNotAProgram", Operation::StartProgram, ERROR_BAD_EXE_FORMAT, L"fifa.exe",
                   L"Can't start \"fifa.exe\" because it is not a program this computer can run."},
        ReasonCase{"HowTheLauncherWithRightsEndedUnknown", Operation::WaitForLauncherWithRights, ERROR_INVALID_HANDLE,
                   L"Nimbora 11 demo.exe",
                   L"Can't switch to Fine because Windows did not say whether the launcher started with administrator "
                   L"rights put the game's settings in place."},
        ReasonCase{"TheLauncherWithRightsCrashed", Operation::WaitForLauncherWithRights, 0xC00000FD, L"",
                   L"Can't switch to Fine because the launcher started with administrator rights ended unexpectedly, "
                   L"with exit code 0xC00000FD."},
        ReasonCase{"TheLauncherWithRightsStoppedAtABreakpoint", Operation::WaitForLauncherWithRights, 0x80000003, L"",
                   L"Can't switch to Fine because the launcher started with administrator rights ended unexpectedly, "
                   L"with exit code 0x80000003."}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// The code a launcher ends with after its report: a Win32 error code for every failure of its own,
// which the launcher that asked for rights reads as "it said why"; the code of a launcher with rights
// that ended without a word, passed on as it was.
struct ExitCodeCase {
    const char* name;
    Operation operation;
    std::uint32_t code;
    // Unsigned, because a code such as 0xC0000005 is greater than a 32-bit int can hold.
    unsigned exitCode;
};

class ErrorExitCode : public ::testing::TestWithParam<ExitCodeCase> {};

// The path, file and system text are the same for each case: the exit code may depend only on the
// operation and the code.
TEST_P(ErrorExitCode, IsAWin32ErrorCodeForAFailureOfItsOwn)
{
    const ExitCodeCase& given = GetParam();
    const PlatformError error{given.code, given.operation, L"rna.ini", L"C:\\Games\\rna.ini", {}, L"System text."};
    EXPECT_EQ(errorExitCode(error), given.exitCode);
}

// Codes up to 0xFFFF pass unchanged, and 0 becomes 1, since an exit code of 0 would read as
// success. 0x80070005 is an HRESULT whose upper half, 0x8007, marks a wrapped Win32 error, so its
// lower half, 5, is returned: ERROR_ACCESS_DENIED. 0x88982F50 wraps none and becomes
// ERROR_INTERNAL_ERROR. 0xC0000005 from the launcher with rights is kept whole, although it too is
// above 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorExitCode,
    ::testing::Values(
        ExitCodeCase{"AccessDenied", Operation::WriteDestination, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        ExitCodeCase{"TheGreatestWin32Error", Operation::WriteDestination, 0xFFFF, 0xFFFF},
        ExitCodeCase{"NoCodeAtAll", Operation::RunCommand, 0, 1},
        ExitCodeCase{"AnHResultThatCarriesAWin32Error", Operation::DecodePicture, 0x80070005, ERROR_ACCESS_DENIED},
        ExitCodeCase{"AnHResultOfAnotherKind", Operation::DecodePicture, 0x88982F50, ERROR_INTERNAL_ERROR},
        ExitCodeCase{"AFailedWaitForTheLauncherWithRights", Operation::WaitForLauncherWithRights, ERROR_INVALID_HANDLE,
                     ERROR_INVALID_HANDLE},
        ExitCodeCase{"TheLauncherWithRightsCrashed", Operation::WaitForLauncherWithRights, 0xC0000005, 0xC0000005},
        ExitCodeCase{"TheLauncherWithRightsAtABreakpoint", Operation::WaitForLauncherWithRights, 0x80000003, 0x80000003}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

} // namespace
} // namespace nimbora::test
