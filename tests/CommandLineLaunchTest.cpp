// The real launcher started with a weather on its command line, as from a shortcut or a game front
// end: what it does to the game's folder, how it starts the game, what it tells the player and how
// it ends.

#include "launch/CommandLine.h"
#include "launch/HandOver.h"
#include "platform/PlatformError.h"
#include "platform/UniqueHandle.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/Leftovers.h"
#include "tests/support/StandInGame.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XDisplay.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <set>
#include <string>

namespace nimbora::test {
namespace {

using namespace std::chrono_literals;

const std::string FinePreset = "[Weather]\r\nType=Fine\r\n";
const std::string RainPreset = "[Weather]\r\nType=Rain\r\nIntensity=3\r\n";
const std::string SnowPreset = "[Weather]\r\nType=Snow\r\nCover=2\r\n";
const std::string OldSettings = "[Weather]\r\nType=Old\r\n";

constexpr DWORD BadArguments = 160;  // ERROR_BAD_ARGUMENTS

// A game folder with the three presets, settings of its own and the stand-in game.
class GameFolder : public ::testing::Test {
protected:
    TemporaryFolder game{L"nimbora-game"};

    GameFolder()
    {
        writeBytes(game / L"fine.weather", FinePreset);
        writeBytes(game / L"rain.weather", RainPreset);
        writeBytes(game / L"snow.weather", SnowPreset);
        writeBytes(game / L"rna.ini", OldSettings);
        installStandInGame(game.path());
    }

    std::set<std::wstring> entries() const { return entriesOf(game.path()); }
};

struct WordCase {
    const char* name;
    const wchar_t* arguments;
    const std::string* preset;
};

class WeatherWord : public GameFolder, public ::testing::WithParamInterface<WordCase> {};

TEST_P(WeatherWord, DoesWhatItsButtonDoesWithoutTheWindowAndEndsWithZero)
{
    const auto before = entries();
    const LauncherCommand launcher{game.path(), GetParam().arguments};
    EXPECT_EQ(launcher.waitForExit(), 0u);
    EXPECT_FALSE(launcher.showedItsWindow());
    EXPECT_EQ(fileContent(game / L"rna.ini"), *GetParam().preset);
    const auto starts = waitForGameStarts(game.path(), 1);
    ASSERT_EQ(starts.size(), 1u) << "the game was not started";
    EXPECT_EQ(starts[0].commandLine, "fifa.exe");
    EXPECT_EQ(starts[0].showMode, "3");
    EXPECT_EQ(fs::path(starts[0].directory), game.path());
    EXPECT_EQ(starts[0].settings, asRecorded(*GetParam().preset));
    auto after = entries();
    after.erase(L"game-starts.log");
    EXPECT_EQ(after, before) << "a file was left in the game's folder";
}

// How a word is read is the unit tests' (launch_tests): end to end, one word shows it all where each
// behaviour is tried once.
INSTANTIATE_TEST_SUITE_P(Words, WeatherWord,
                         ::testing::ValuesIn(repetitions(std::vector<WordCase>{
                             {"DashRainMixedCase", L"-rAIN", &RainPreset},
                             {"SnowInCapitals", L"SNOW", &SnowPreset},
                             {"SlashFine", L"/Fine", &FinePreset},
                             {"Rain", L"rain", &RainPreset}})),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

struct BadCase {
    const char* name;
    std::wstring arguments;
};

class BadCommandLine : public GameFolder, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadCommandLine, ChangesNothingSaysWhichWordsItTakesAndEndsWithAnError)
{
    const auto before = entries();
    const LauncherCommand launcher{game.path(), GetParam().arguments};
    const HWND box = launcher.waitForMessageBox();
    EXPECT_EQ(windowText(box), L"Nimbora 11 demo");
    const std::wstring text = windowText(::GetDlgItem(box, 0xFFFF));
    EXPECT_NE(text.find(L"one weather, fine, rain or snow"), std::wstring::npos) << narrow(text);
    EXPECT_NE(text.find(L"Nothing was changed."), std::wstring::npos) << narrow(text);
    EXPECT_TRUE(isCommonControls6Button(::GetDlgItem(box, IDOK))) << "the box is not in the system's current look";
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(launcher.waitForExit(), BadArguments);
    EXPECT_FALSE(launcher.showedItsWindow());
    EXPECT_EQ(launcher.programsStarted(), 0u);
    EXPECT_EQ(fileContent(game / L"rna.ini"), OldSettings);
    EXPECT_EQ(entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadCommandLine,
                         ::testing::ValuesIn(repetitions(std::vector<BadCase>{
                             {"TenThousandCharacters", std::wstring(10000, L'r')}, {"UnknownWord", L"hail"},
                             {"TwoWeathers", L"rain snow"}, {"EmptyWord", L"\"\""}, {"Path", L"C:\\Games\\rain.weather"}})),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

using CommandLineLaunch = GameFolder;

// The same report as a click gives, naming the preset's full path and so the folder it looked in.
TEST_F(CommandLineLaunch, AMissingPresetIsReportedNamingTheFolderAndChangesNothing)
{
    fs::remove(game / L"snow.weather");
    const LauncherCommand launcher{game.path(), L"snow"};
    const HWND box = launcher.waitForMessageBox();
    const std::wstring text = windowText(::GetDlgItem(box, 0xFFFF));
    EXPECT_TRUE(text.starts_with(L"Can't switch to Snow because \"snow.weather\" was not found.\n\n" +
                                 (game / L"snow.weather").wstring() + L"\n\n"))
        << narrow(text);
    EXPECT_TRUE(isCommonControls6Button(::GetDlgItem(box, IDOK))) << "the report is not in the system's current look";
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(launcher.waitForExit(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(launcher.programsStarted(), 0u);
    EXPECT_EQ(fileContent(game / L"rna.ini"), OldSettings);
}

TEST_F(CommandLineLaunch, AMissingGameIsReportedWithTheWeatherSwitched)
{
    fs::remove(game / L"fifa.exe");
    const LauncherCommand launcher{game.path(), L"rain"};
    const HWND box = launcher.waitForMessageBox();
    const std::wstring text = windowText(::GetDlgItem(box, 0xFFFF));
    EXPECT_TRUE(text.starts_with(L"Can't start \"fifa.exe\" because it was not found.")) << narrow(text);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(launcher.waitForExit(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(fileContent(game / L"rna.ini"), RainPreset);
}

// As a launcher started with administrator rights is told where to work, whatever folder Windows
// starts it in.
TEST_F(CommandLineLaunch, AFolderGivenIsWhereItWorksWhereverItWasStarted)
{
    const TemporaryFolder elsewhere;
    const LauncherCommand launcher{elsewhere.path(), L"snow /folder \"" + game.path().wstring() + L"\""};
    EXPECT_EQ(launcher.waitForExit(), 0u);
    EXPECT_EQ(fileContent(game / L"rna.ini"), SnowPreset);
    const auto starts = waitForGameStarts(game.path(), 1);
    ASSERT_EQ(starts.size(), 1u) << "the game was not started";
    EXPECT_EQ(fs::path(starts[0].directory), game.path());
    EXPECT_TRUE(entriesOf(elsewhere.path()).empty()) << "it wrote in the folder it was started in";
}

TEST_F(CommandLineLaunch, AFolderGivenThatIsNotThereIsReported)
{
    const fs::path gone = game / L"gone";
    const LauncherCommand launcher{game.path(), L"rain /folder \"" + gone.wstring() + L"\""};
    const HWND box = launcher.waitForMessageBox();
    const std::wstring text = windowText(::GetDlgItem(box, 0xFFFF));
    EXPECT_TRUE(text.starts_with(L"Can't switch to Rain because the game's folder was not found.\n\n" + gone.wstring()))
        << narrow(text);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_NE(launcher.waitForExit(), 0u);
    EXPECT_EQ(fileContent(game / L"rna.ini"), OldSettings);
}

// --- settings only, as the launcher started with administrator rights works ----------------------------

// The folder as the launcher that asked hands it over (its final path), wherever it lies and whatever
// its name: found as the folder it names, not taken for a link.
struct HandedFolder {
    const char* name;
    const wchar_t* parent;  // where the game's folder lies: empty for the system's temporary folder
    std::wstring folderName;
    bool inCapitals = false;         // as the file system compares names: without regard to case
    bool trailingSeparator = false;  // "C:\Games\Demo\"
};

class SettingsOnly : public ::testing::TestWithParam<HandedFolder> {};

TEST_P(SettingsOnly, PutsThemInPlaceInTheFolderGivenStartsNothingAndEndsWithZero)
{
    const HandedFolder& given = GetParam();
    const TemporaryFolder parent{L"nimbora-handed", given.parent};
    const fs::path game = parent / given.folderName;
    fs::create_directory(game);
    writeBytes(game / L"rain.weather", RainPreset);
    writeBytes(game / L"rna.ini", OldSettings);
    std::wstring handed = game.wstring();
    if (given.inCapitals) ::CharUpperBuffW(handed.data(), static_cast<DWORD>(handed.size()));
    if (given.trailingSeparator) handed += L'\\';
    ASSERT_TRUE(fs::exists(fs::path(handed) / L"rna.ini")) << "the folder is not reached by " << narrow(handed);
    const TemporaryFolder elsewhere;
    const LauncherCommand launcher{elsewhere.path(), L"rain /folder " + quotedArgument(handed) + L" /settings-only"};
    EXPECT_EQ(launcher.waitForExit(), 0u);
    EXPECT_FALSE(launcher.showedItsWindow());
    EXPECT_EQ(fileContent(game / L"rna.ini"), RainPreset);
    EXPECT_EQ(launcher.programsStarted(), 0u) << "it started a program";
    EXPECT_EQ(entriesOf(game), (std::set<std::wstring>{L"rain.weather", L"rna.ini"}));
    EXPECT_TRUE(entriesOf(elsewhere.path()).empty()) << "it wrote in the folder it was started in";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SettingsOnly,
    ::testing::Values(HandedFolder{"AsHandedOver", L"", L"FIFA 11 Demo"},
                      HandedFolder{"SpacesCommasAndLettersBeyondAscii", L"", L"Jeux, d'\u00e9t\u00e9 \u0416\u0449 \u03a9"},
                      HandedFolder{"OnTheUnixSide", L"Z:\\tmp", L"FIFA 11 Demo"},
                      HandedFolder{"InCapitals", L"", L"Demo d'\u00e9t\u00e9", true},
                      HandedFolder{"WithATrailingSeparator", L"", L"FIFA 11 Demo", false, true}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

TEST_F(CommandLineLaunch, SettingsOnlyAFailureIsReportedAndEndsWithItsCode)
{
    fs::remove(game / L"snow.weather");
    const LauncherCommand launcher{game.path(), L"snow /settings-only"};
    const HWND box = launcher.waitForMessageBox();
    EXPECT_TRUE(windowText(::GetDlgItem(box, 0xFFFF)).starts_with(L"Can't switch to Snow because \"snow.weather\" was not found."));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(launcher.waitForExit(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(fileContent(game / L"rna.ini"), OldSettings);
}

// Handed a folder that has become a link since the player chose the weather, or one reached through
// a link (a folder above it swapped for one), the launcher with rights writes nowhere: the link could
// lead anywhere its maker likes. (Wine shows a link only as a Unix symbolic link to a folder.)
struct LinkedFolder {
    const char* name;
    bool aboveIt;  // the link is a folder above the game's, not the game's folder itself
};

class SettingsOnlyThroughALink : public GameFolder, public ::testing::WithParamInterface<LinkedFolder> {};

TEST_P(SettingsOnlyThroughALink, IsRefusedAndWritesNothing)
{
    const TemporaryFolder onTheUnixSide{L"nimbora-link", L"Z:\\tmp"};
    const fs::path real = GetParam().aboveIt ? onTheUnixSide / L"elsewhere" / L"game" : onTheUnixSide / L"game";
    fs::create_directories(real);
    for (const auto& name : {L"rain.weather", L"rna.ini"}) copyReplacing(game / name, real / name);
    const fs::path link = onTheUnixSide / L"link";
    const xdisplay::SymbolicLink linked{GetParam().aboveIt ? real.parent_path() : real, link};
    const fs::path handed = GetParam().aboveIt ? link / L"game" : link;
    ASSERT_TRUE(fs::exists(handed / L"rna.ini")) << "no link was made";
    const LauncherCommand launcher{onTheUnixSide.path(), L"rain /folder \"" + handed.wstring() + L"\" /settings-only"};
    const HWND box = launcher.waitForMessageBox();
    EXPECT_TRUE(windowText(::GetDlgItem(box, 0xFFFF)).starts_with(L"Can't switch to Rain because the game's folder is a link"))
        << narrow(windowText(::GetDlgItem(box, 0xFFFF)));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(launcher.waitForExit(), static_cast<DWORD>(errors::LinkRefused));
    EXPECT_EQ(fileContent(real / L"rna.ini"), OldSettings);
    EXPECT_EQ(entriesOf(real), (std::set<std::wstring>{L"rain.weather", L"rna.ini"})) << "a file was written";
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsOnlyThroughALink,
                         ::testing::Values(LinkedFolder{"TheFolderIsALink", false}, LinkedFolder{"AFolderAboveItIsALink", true}),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

// --- the settings' redirected copy -------------------------------------------------------------------

fs::path localAppData()
{
    PWSTR path = nullptr;
    if (FAILED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) throw std::runtime_error("no AppData");
    const fs::path folder{path};
    ::CoTaskMemFree(path);
    return folder;
}

// Where Windows would keep its redirected copy of a file: under the user's VirtualStore, at the
// file's path without its drive.
fs::path virtualStoreCopyOf(const fs::path& file)
{
    return localAppData() / L"VirtualStore" / file.relative_path();
}

// The folders a test made for a redirected copy, removed with it when the scope ends.
class MadeFolders {
public:
    explicit MadeFolders(const fs::path& folder)
    {
        fs::path reached = folder;
        while (!fs::exists(reached)) {
            top_ = reached;
            reached = reached.parent_path();
        }
        if (!top_.empty()) leftovers::addPath(top_);
        fs::create_directories(folder);
    }
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders()
    {
        if (top_.empty()) return;
        std::error_code ignored;
        fs::remove_all(top_, ignored);
        leftovers::removePath(top_);
    }

private:
    fs::path top_;
};

fs::path programFiles()
{
    PWSTR path = nullptr;
    if (FAILED(::SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path))) throw std::runtime_error("no Program Files");
    const fs::path folder{path};
    ::CoTaskMemFree(path);
    return folder;
}

// A game folder where Windows redirects the writes of old programs: under Program Files.
class GameUnderProgramFiles : public ::testing::Test {
protected:
    TemporaryFolder game{L"nimbora-game", programFiles()};

    GameUnderProgramFiles()
    {
        writeBytes(game / L"fine.weather", FinePreset);
        writeBytes(game / L"rain.weather", RainPreset);
        writeBytes(game / L"rna.ini", OldSettings);
        installStandInGame(game.path());
    }
};

TEST_F(GameUnderProgramFiles, TheSettingsRedirectedCopyGetsTheWeatherTooAndNoFileIsLeftBeside)
{
    const fs::path copy = virtualStoreCopyOf(game / L"rna.ini");
    const MadeFolders made{copy.parent_path()};
    writeBytes(copy, OldSettings);
    const LauncherCommand launcher{game.path(), L"rain"};
    EXPECT_EQ(launcher.waitForExit(), 0u);
    EXPECT_EQ(fileContent(game / L"rna.ini"), RainPreset);
    EXPECT_EQ(fileContent(copy), RainPreset) << "the redirected copy still holds the old weather";
    EXPECT_EQ(entriesOf(copy.parent_path()), std::set<std::wstring>{L"rna.ini"});
    EXPECT_EQ(waitForGameStarts(game.path(), 1).size(), 1u);
}

// Windows redirects by where a file really is, not by the name it is reached by: a junction (here a
// Unix link, which Wine follows as Windows follows a junction) on another drive that leads into
// Program Files is a game whose copy Windows reads; a link in Program Files that leads elsewhere is
// not, whatever lies at the path its copy would have.
struct ReachedThroughALink {
    const char* name;
    bool intoProgramFiles;  // the game lies under Program Files, the link elsewhere; or the other way round
    bool namedByFolder;     // the link given with /folder, the launcher started elsewhere; or started in it
};

class GameReachedThroughALink : public GameFolder, public ::testing::WithParamInterface<ReachedThroughALink> {};

TEST_P(GameReachedThroughALink, HasTheRedirectedCopyOfWhereItReallyIs)
{
    const TemporaryFolder underProgramFiles{L"nimbora-game", programFiles()};
    const TemporaryFolder elsewhere{L"nimbora-game", L"Z:\\tmp"};
    const bool into = GetParam().intoProgramFiles;
    const fs::path real = into ? underProgramFiles.path() : elsewhere.path();
    for (const auto& name : {L"rain.weather", L"rna.ini", L"fifa.exe"}) copyReplacing(game / name, real / name);
    // The link takes the place of the other temporary folder.
    const fs::path link = into ? elsewhere.path() : underProgramFiles.path();
    fs::remove(link);
    const xdisplay::SymbolicLink linked{into ? onTheUnixSide(real) : real, into ? link : onTheUnixSide(link)};
    ASSERT_TRUE(fs::exists(link / L"rna.ini")) << "no link was made";
    const fs::path copy = virtualStoreCopyOf((into ? real : link) / L"rna.ini");
    const MadeFolders made{copy.parent_path()};
    writeBytes(copy, OldSettings);
    const TemporaryFolder elsewhereStill;
    const LauncherCommand launcher = GetParam().namedByFolder
                                         ? LauncherCommand{elsewhereStill.path(), L"rain /folder " + quotedArgument(link.wstring())}
                                         : LauncherCommand{link, L"rain"};
    EXPECT_EQ(launcher.waitForExit(), 0u);
    EXPECT_EQ(fileContent(real / L"rna.ini"), RainPreset);
    if (into)
        EXPECT_EQ(fileContent(copy), RainPreset) << "the copy the game reads still holds the old weather";
    else
        EXPECT_EQ(fileContent(copy), OldSettings) << "a file Windows never reads for the game was changed";
    EXPECT_EQ(entriesOf(copy.parent_path()), std::set<std::wstring>{L"rna.ini"});
    EXPECT_EQ(waitForGameStarts(real, 1).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Links, GameReachedThroughALink,
                         ::testing::Values(ReachedThroughALink{"StartedInALinkOnZIntoProgramFiles", true, false},
                                           ReachedThroughALink{"NamedAsALinkOnZIntoProgramFiles", true, true},
                                           ReachedThroughALink{"StartedInALinkInProgramFilesToElsewhere", false, false},
                                           ReachedThroughALink{"NamedAsALinkInProgramFilesToElsewhere", false, true}),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

TEST_F(GameUnderProgramFiles, NoRedirectedCopyIsMadeWhereThereIsNone)
{
    const fs::path copy = virtualStoreCopyOf(game / L"rna.ini");
    const LauncherCommand launcher{game.path(), L"fine"};
    EXPECT_EQ(launcher.waitForExit(), 0u);
    EXPECT_EQ(fileContent(game / L"rna.ini"), FinePreset);
    EXPECT_FALSE(fs::exists(copy.parent_path())) << "a redirected copy was made";
}

// The launcher started with rights leaves the player's copy to the launcher that asked: its own user
// profile may be another's.
TEST_F(GameUnderProgramFiles, SettingsOnlyLeavesTheRedirectedCopyAlone)
{
    const fs::path copy = virtualStoreCopyOf(game / L"rna.ini");
    const MadeFolders made{copy.parent_path()};
    writeBytes(copy, OldSettings);
    const LauncherCommand launcher{game.path(), L"rain /settings-only"};
    EXPECT_EQ(launcher.waitForExit(), 0u);
    EXPECT_EQ(fileContent(game / L"rna.ini"), RainPreset);
    EXPECT_EQ(fileContent(copy), OldSettings);
}

// Windows redirects only its protected folders on its own drive: a game on another drive (mapped in
// the prefix, as a second disk), even in a folder named as one of them, has no redirected copy,
// whatever lies at the path one would have.
TEST_F(CommandLineLaunch, OnAnotherDriveACopyAtTheRedirectedPathIsLeftAlone)
{
    const TemporaryFolder disk{L"nimbora-disk", L"Z:\\tmp"};
    const xdisplay::DriveLetter drive{L'N', disk.path()};
    const fs::path other = drive.root() / L"Program Files" / L"FIFA 11 Demo";
    fs::create_directories(other);
    for (const auto& name : {L"rain.weather", L"fifa.exe"}) copyReplacing(game / name, other / name);
    const fs::path copy = virtualStoreCopyOf(other / L"rna.ini");
    const MadeFolders made{copy.parent_path()};
    writeBytes(copy, OldSettings);
    const LauncherCommand launcher{other, L"rain"};
    EXPECT_EQ(launcher.waitForExit(), 0u);
    EXPECT_EQ(fileContent(other / L"rna.ini"), RainPreset);
    EXPECT_EQ(fileContent(copy), OldSettings) << "a file Windows never reads for the game was changed";
}

} // namespace
} // namespace nimbora::test
