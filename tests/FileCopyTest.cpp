/*
 * Copies a weather preset over the game's settings with real files in temporary folders, and
 * checks both success and failure. Most tests write files by bare name, run the copy, then compare
 * bytes and the folder's listing, so a leftover temporary file fails them too. Tests on the
 * two-way fixture run once through copyFile and once through copyFileInFolder. Expected failures
 * arrive as PlatformError, whose operation, file and code tell at which step the copy stopped. The
 * later tests build their own folders: behind a link, under a name in mixed alphabets, or on disks
 * that refuse the new copy.
 */
#include "launch/WeatherLaunch.h"
#include "platform/ErrorReport.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "tests/support/LauncherTexts.h"
#include "tests/support/Permissions.h"
#include "tests/support/StandInGame.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XDisplay.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace nimbora::test {
namespace {

// Bare names, resolved against the current directory. They are views, so calls to the Windows API
// first make a std::wstring for a terminated string.
const std::wstring_view Settings = L"rna.ini";
const std::wstring_view Preset = L"rain.weather";

class FileCopy : public InFreshFolder {
protected:
    Win32Platform platform{L"Nimbora 11 demo"};

    // The copy failed as expected: the error concerns `file`, and the folder holds exactly what
    // it held before, with the settings unchanged.
    void expectFailureLeftEverythingAsItWas(const std::function<void()>& copy, Operation operation,
                                            std::wstring_view file, std::optional<std::string> settingsBefore)
    {
        // The listing is taken here, so a test must finish its set-up before it calls this.
        const auto entriesBefore = entriesOf(folder());
        try {
            copy();
            // Not fatal, so the listing and the settings below are still compared when the copy
            // wrongly succeeds. An exception of another type passes through and ends the test.
            ADD_FAILURE() << "the copy did not fail";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.operation(), operation);
            EXPECT_EQ(error.file(), file);
            // file() is the name as the caller gave it, while fullPath() must already be resolved
            // against the folder.
            EXPECT_EQ(fs::path(error.fullPath()), folder() / file);
            EXPECT_NE(error.code(), 0u);
            EXPECT_FALSE(error.systemText().empty());
        }
        EXPECT_EQ(entriesOf(folder()), entriesBefore) << "a file was left behind or removed";
        // Callers pass nullopt when the settings can't be read as a file at this point: held open
        // without sharing, or a folder.
        if (settingsBefore) {
            EXPECT_EQ(fileContent(folder() / Settings), *settingsBefore);
        }
    }
};

// The two ways the launcher copies: by names in the working folder, at a player's click; and inside
// the folder opened once, as the launcher with administrator rights does. They behave alike.
struct CopyWay {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; the platform
    // is passed in from the fixture.
    void (*copy)(Win32Platform& platform, std::wstring_view source, std::wstring_view destination);
};

// WithParamInterface adds only the parameter. FileCopy already is a gtest fixture, and
// TestWithParam would bring in a second Test base.
class EitherCopy : public FileCopy, public ::testing::WithParamInterface<CopyWay> {
protected:
    void copy(std::wstring_view source, std::wstring_view destination) { GetParam().copy(platform, source, destination); }
};

// Also covers the tests of this fixture written further down, since gtest expands the suites when
// the run starts. The last argument turns the parameter into the test's name, so names must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Ways, EitherCopy,
    ::testing::Values(CopyWay{"ByNames", [](Win32Platform& platform, std::wstring_view source, std::wstring_view destination) {
                                  platform.copyFile(source, destination);
                              }},
                      CopyWay{"InTheFolderOpenedOnce",
                              [](Win32Platform& platform, std::wstring_view source, std::wstring_view destination) {
                                  platform.copyFileInFolder(platform.workingFolder(), source, destination);
                              }}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

TEST_P(EitherCopy, CreatesTheSettingsWhenThereAreNone)
{
    writeBytes(Preset, "[weather]\r\nrain=1\r\n");
    copy(Preset, Settings);
    EXPECT_EQ(fileContent(Settings), "[weather]\r\nrain=1\r\n");
    EXPECT_EQ(entriesOf(folder()), (std::set<std::wstring>{L"rain.weather", L"rna.ini"}));
}

struct ContentCase {
    const char* name;
    std::string bytes;
};

class FileCopyContent : public FileCopy, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(FileCopyContent, ReplacesTheSettingsByteForByte)
{
    // The old settings are 3000 bytes, longer than three of the four contents. A copy that wrote
    // over them without cutting the file would leave old bytes at the end: 12 new bytes would be
    // followed by 2988 old ones.
    writeBytes(Settings, patternBytes(3000, 7));
    writeBytes(Preset, GetParam().bytes);
    platform.copyFile(Preset, Settings);
    EXPECT_EQ(fileContent(Settings), GetParam().bytes);
    EXPECT_EQ(fileContent(Preset), GetParam().bytes);
    EXPECT_EQ(entriesOf(folder()), (std::set<std::wstring>{L"rain.weather", L"rna.ini"}));
}

// The binary case gives its length, 12, because a std::string made from the bare literal would
// stop at the leading NUL and be empty. Its line break and 0x1A would be altered or end the
// reading in text mode. The last case is 5242897 bytes, an odd size that is no whole number of
// blocks.
INSTANTIATE_TEST_SUITE_P(
    Contents, FileCopyContent,
    ::testing::Values(ContentCase{"Empty", ""},
                      ContentCase{"TextWithLineBreaks", "[Weather]\r\nType=Rain\r\nLast line without break"},
                      ContentCase{"BinaryWithNulBytes", std::string("\0\x01\xFF\0rain\0\r\n\x1A", 12)},
                      ContentCase{"SeveralMebibytes", patternBytes(5 * 1024 * 1024 + 17, 3)}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

TEST_P(EitherCopy, MissingSourceNamesItAndChangesNothing)
{
    writeBytes(Settings, "old settings");
    expectFailureLeftEverythingAsItWas([&] { copy(Preset, Settings); }, Operation::ReadSource, Preset,
                                       "old settings");
}

TEST_F(FileCopy, MissingSourceReportsFileNotFound)
{
    try {
        platform.copyFile(Preset, Settings);
        FAIL() << "the copy did not fail";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
        // The operands are both names in the order source, destination, although only the source
        // is at fault.
        EXPECT_EQ(error.operands(), (std::vector<std::wstring>{L"rain.weather", L"rna.ini"}));
    }
    // A missing source must be noticed before a destination is created, or an empty settings file
    // would stay behind.
    EXPECT_FALSE(fs::exists(Settings));
}

TEST_P(EitherCopy, ReadOnlySettingsAreReportedNotOverwritten)
{
    writeBytes(Settings, "kept by the user");
    writeBytes(Preset, "rain");
    ASSERT_TRUE(::SetFileAttributesW(std::wstring{Settings}.c_str(), FILE_ATTRIBUTE_READONLY));
    // Read-only settings are refused as WriteDestination; settings held open by someone else fail
    // later, as ReplaceDestination.
    expectFailureLeftEverythingAsItWas([&] { copy(Preset, Settings); }, Operation::WriteDestination, Settings,
                                       "kept by the user");
    EXPECT_TRUE(::GetFileAttributesW(std::wstring{Settings}.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_P(EitherCopy, SettingsHeldOpenWithoutSharingAreLeftIntact)
{
    writeBytes(Settings, "in use");
    writeBytes(Preset, "rain");
    // A share mode of 0 makes other attempts to open the file for reading, writing or deleting
    // fail until the handle is closed. That blocks this test's own reading as well, so the content
    // is compared only after CloseHandle.
    const HANDLE held = ::CreateFileW(std::wstring{Settings}.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    expectFailureLeftEverythingAsItWas([&] { copy(Preset, Settings); }, Operation::ReplaceDestination, Settings,
                                       std::nullopt);
    ::CloseHandle(held);
    EXPECT_EQ(fileContent(Settings), "in use");
}

// The copy tries for about a second to replace settings held open; this test lets them go as soon
// as the copy waits. Held up past that second on a loaded machine, it has seen nothing wrong and
// tries again.
TEST_F(FileCopy, SettingsHeldOpenForAMomentAreStillReplaced)
{
    constexpr int Tries = 5;
    for (int attempt = 1; attempt <= Tries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        // Both files are written anew in each try, so one try does not depend on what the last one
        // left.
        writeBytes(Settings, "read by the game");
        writeBytes(Preset, "rain");
        UniqueFile held{::CreateFileW(std::wstring{Settings}.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        ASSERT_TRUE(held);
        // An exception may not leave the thread's function, so it is carried over here. The
        // copying thread writes it and this one reads it only after join(), so it needs no lock.
        std::exception_ptr failure;
        // Atomic because this thread polls it while the copy runs. The polling stops when the copy
        // has ended or the folder shows a third entry beside the preset and the settings.
        std::atomic<bool> ended = false;
        // Taken before the thread starts, and the end after the handle is closed, so the measured
        // time is never shorter than the time the copy met held settings.
        const auto started = std::chrono::steady_clock::now();
        std::thread copying([&] {
            try {
                platform.copyFile(Preset, Settings);
            } catch (...) {
                failure = std::current_exception();
            }
            ended = true;
        });
        // The new copy waits beside the settings while they are held; then they are let go.
        const bool waitingOrEnded =
            waitUntil([&] { return ended || entriesOf(folder()).size() > 2; }, std::chrono::seconds(5));
        held.reset();
        const auto heldFor = std::chrono::steady_clock::now() - started;
        copying.join();
        EXPECT_TRUE(waitingOrEnded) << "the copy neither waited beside the settings nor ended";
        // Giving up is excused only if the hold lasted at least the copy's promised wait. After a
        // shorter hold, a failure falls through to the checks below and fails the test.
        if (failure && heldFor >= CopyWaitsForHeldSettingsAtLeast) {
            EXPECT_EQ(fileContent(Settings), "read by the game") << "the copy gave up and left other settings";
            continue;
        }
        EXPECT_FALSE(failure) << "the copy gave up while the settings were held for a moment, or did not wait";
        EXPECT_EQ(fileContent(Settings), "rain");
        EXPECT_EQ(entriesOf(folder()), (std::set<std::wstring>{L"rain.weather", L"rna.ini"}));
        // The first try that isn't excused decides the test; the FAIL below is reached only when
        // all five were held too long.
        return;
    }
    FAIL() << "held up past the copy's wait in every try";
}

TEST_P(EitherCopy, SettingsThatAreAFolderAreLeftIntact)
{
    writeBytes(Preset, "rain");
    fs::create_directory(Settings);
    // A file inside shows whether the folder was emptied or replaced by another of the same name.
    writeBytes(fs::path(Settings) / L"inside.txt", "x");
    expectFailureLeftEverythingAsItWas([&] { copy(Preset, Settings); }, Operation::WriteDestination, Settings,
                                       std::nullopt);
    EXPECT_TRUE(fs::is_directory(Settings));
    EXPECT_EQ(fileContent(fs::path(Settings) / L"inside.txt"), "x");
}

TEST_P(EitherCopy, AReadOnlyPresetGivesWritableSettings)
{
    writeBytes(Preset, "snow");
    ASSERT_TRUE(::SetFileAttributesW(std::wstring{Preset}.c_str(), FILE_ATTRIBUTE_READONLY));
    copy(Preset, Settings);
    // If the attribute came along from the preset, the next copy would be refused like the
    // read-only settings above. A missing file fails here too, since GetFileAttributesW then
    // returns a value with every bit set.
    EXPECT_FALSE(::GetFileAttributesW(std::wstring{Settings}.c_str()) & FILE_ATTRIBUTE_READONLY);
    // and so the next switch works
    writeBytes(L"fine.weather", "fine");
    copy(L"fine.weather", Settings);
    EXPECT_EQ(fileContent(Settings), "fine");
}

// --- permissions --------------------------------------------------------------------------------------

TEST_P(EitherCopy, TheReplacedSettingsKeepTheirPermissions)
{
    writeBytes(Settings, "fine");
    writeBytes(Preset, "rain");
    // The macro ends the test if the helper fails fatally; otherwise the check below would blame
    // the copy for a grant that was never made.
    ASSERT_NO_FATAL_FAILURE(letEveryoneChange(Settings));
    copy(Preset, Settings);
    EXPECT_EQ(fileContent(Settings), "rain");
    // Putting a new file in the old one's place would normally bring the new file's permissions,
    // so the copy has to carry the old ones over.
    EXPECT_TRUE(everyonesAccessTo(Settings) & FILE_WRITE_DATA) << "the grant on the old settings was lost";
    EXPECT_EQ(entriesOf(folder()), (std::set<std::wstring>{L"rain.weather", L"rna.ini"}));
}

// Where there were no settings, the new file has what the folder gives a new file, as any other: a
// grant on the preset is not carried over.
TEST_P(EitherCopy, NewSettingsHaveThePermissionsOfANewFile)
{
    writeBytes(Preset, "rain");
    ASSERT_NO_FATAL_FAILURE(letEveryoneChange(Preset));
    // Made in the same folder as a yardstick for what a new file gets there.
    writeBytes(L"another.new", "x");
    copy(Preset, Settings);
    EXPECT_EQ(everyonesAccessTo(Settings), everyonesAccessTo(L"another.new"));
    // Equality alone would also hold if the folder itself let everyone write, and would then prove
    // nothing about the preset's grant.
    EXPECT_FALSE(everyonesAccessTo(Settings) & FILE_WRITE_DATA);
}

// --- a link, for the launcher with administrator rights ---------------------------------------------

// Whoever may change the game's folder could make it lead anywhere, into a folder only administrators
// may write. The copy inside a folder refuses a folder that is a link. (Wine shows a link only as a
// Unix symbolic link to a folder; Windows' junctions, and links to the preset, only Windows shows.)
TEST_F(FileCopy, InAFolderThatIsALinkIsRefusedAndChangesNothing)
{
    const TemporaryFolder onTheUnixSide{L"nimbora-link", L"Z:\\tmp"};
    const fs::path elsewhere = onTheUnixSide / L"elsewhere";
    fs::create_directory(elsewhere);
    writeBytes(elsewhere / Preset, "rain");
    writeBytes(elsewhere / Settings, "someone else's settings");
    const fs::path link = onTheUnixSide / L"game";
    const xdisplay::SymbolicLink linked{elsewhere, link};
    // Reaching the preset through the link shows that the link works, so the refusal below can't
    // come from a missing folder.
    ASSERT_TRUE(fs::exists(link / Preset)) << "no link was made";
    try {
        platform.copyFileInFolder(link.wstring(), Preset, Settings);
        ADD_FAILURE() << "the copy went through the link";
    } catch (const PlatformError& error) {
        // The refusal comes on entering the folder, before the source or the destination is
        // touched.
        EXPECT_EQ(error.operation(), Operation::EnterFolder);
        EXPECT_EQ(error.code(), errors::LinkRefused);
    }
    EXPECT_EQ(fileContent(elsewhere / Settings), "someone else's settings");
    EXPECT_EQ(entriesOf(elsewhere), (std::set<std::wstring>{L"rain.weather", L"rna.ini"}));
}

TEST(FileCopyNames, WorksInAFolderWithSpacesAndNonAsciiLetters)
{
    const TemporaryFolder parent;
    // Accented Latin, Cyrillic and Greek letters together fit in no single-byte Windows code page,
    // so a detour through narrow strings would spoil the path.
    const fs::path game = parent / L"Jeux d'\u00e9t\u00e9 \u0416\u0449 \u03a9";
    fs::create_directory(game);
    const fs::path previous = fs::current_path();
    fs::current_path(game);
    writeBytes(Preset, "rain");
    writeBytes(Settings, "fine");
    Win32Platform platform{L"Nimbora 11 demo"};
    EXPECT_NO_THROW(platform.copyFile(Preset, Settings));
    EXPECT_EQ(fileContent(game / Settings), "rain");
    EXPECT_EQ(entriesOf(game), (std::set<std::wstring>{L"rain.weather", L"rna.ini"}));
    // Must run before `parent` is destroyed, as Windows won't remove a process's current
    // directory. The checks above are not fatal, so they don't skip it.
    fs::current_path(previous);
}

// Folders that cannot take the new copy beside "rna.ini": file systems that the build mounts where
// it is allowed to (tests/small-disk.sh), each with a game folder holding the old settings, names in
// an environment variable and marks with a file.
struct UnwritableFolder {
    const char* name;
    const wchar_t* variable;
    const wchar_t* marker;
    std::vector<DWORD> codes;
    const wchar_t* reason;  // as the report to the player gives it
};

class FileCopyIntoUnwritableFolder : public ::testing::TestWithParam<UnwritableFolder> {};

TEST_P(FileCopyIntoUnwritableFolder, ReportsTheSettingsKeepsThemAndLeavesNothing)
{
    const UnwritableFolder& folder = GetParam();
    std::wstring disk(MAX_PATH, L'\0');
    // The call returns the length without the terminator, 0 if the variable is unset, or the size
    // needed if the buffer is too small. A value of 260 characters gives 261, which the next check
    // turns away with the empty one. The marker then tells the mounted disk from an ordinary
    // folder.
    disk.resize(::GetEnvironmentVariableW(folder.variable, disk.data(), MAX_PATH));
    if (disk.empty() || disk.size() >= MAX_PATH || !fs::exists(fs::path(disk) / folder.marker))
        GTEST_SKIP() << "no such file system here (mounting one needs root): not tested";

    const TemporaryFolder source;
    const fs::path preset = source / Preset;
    writeBytes(preset, patternBytes(1024 * 1024, 11));  // larger than the whole small disk
    const fs::path game = fs::path(disk) / L"game";
    const auto entriesBefore = entriesOf(game);
    Win32Platform platform{L"Nimbora 11 demo"};
    try {
        // Full paths, because source and destination lie on different disks and the current
        // directory is neither.
        platform.copyFile(preset.wstring(), (game / Settings).wstring());
        ADD_FAILURE() << "the copy did not fail";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.operation(), Operation::WriteDestination);
        EXPECT_NE(std::ranges::find(folder.codes, error.code()), folder.codes.end()) << "error " << error.code();
        EXPECT_EQ(fs::path(error.fullPath()), game / Settings);
        const std::wstring report = errorReportText(error, switchingTo(WeatherPreset::Rain), englishTexts());
        // A write-protected disk has its own wording, whichever case is running. The read-only
        // case thus expects "the game folder is not writable." for ERROR_ACCESS_DENIED but the
        // disk's sentence for ERROR_WRITE_PROTECT.
        const std::wstring reason = error.code() == ERROR_WRITE_PROTECT ? L"the game's disk can't be written." : folder.reason;
        EXPECT_TRUE(report.starts_with(L"Can't switch to Rain because " + reason)) << narrow(report);
        EXPECT_NE(report.find((game / Settings).wstring()), std::wstring::npos) << narrow(report);
    }
    EXPECT_EQ(fileContent(game / Settings), "old settings");
    EXPECT_EQ(entriesOf(game), entriesBefore) << "a file was left behind or removed";
}

// Each case accepts two codes, as the same condition can be reported as either.
INSTANTIATE_TEST_SUITE_P(
    Folders, FileCopyIntoUnwritableFolder,
    ::testing::Values(UnwritableFolder{"OnAFullDisk", L"NIMBORA_SMALL_DISK", L"small-disk.marker",
                                       {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}, L"the disk is full."},
                      UnwritableFolder{"ReadOnly", L"NIMBORA_READ_ONLY_DISK", L"read-only.marker",
                                       {ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT}, L"the game folder is not writable."}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

} // namespace
} // namespace nimbora::test
