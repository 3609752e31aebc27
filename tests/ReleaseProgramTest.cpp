// The program as it is shipped (the release build, not the tests' own build of the same sources),
// put in a game folder beside the presets and the game, started there and clicked as a player would.

#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/StandInGame.h"
#include "window/Layout.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace nimbora::test {
namespace {

const std::string RainPreset = "[Weather]\r\nType=Rain\r\nIntensity=3\r\n";

fs::path releaseProgram()
{
    const wchar_t* path = _wgetenv(L"NIMBORA_RELEASE_PROGRAM");
    return path ? fs::path(path) : fs::path();
}

TEST(ReleaseProgram, StartedInTheGameFolderItSwitchesToRainAndStartsTheGameMaximized)
{
    ASSERT_TRUE(fs::exists(releaseProgram())) << "no release program at " << narrow(releaseProgram().wstring());
    TemporaryFolder game{L"nimbora-release"};
    fs::copy_file(releaseProgram(), game / L"Nimbora 11 demo.exe");
    writeBytes(game / L"fine.weather", "[Weather]\r\nType=Fine\r\n");
    writeBytes(game / L"rain.weather", RainPreset);
    writeBytes(game / L"snow.weather", "[Weather]\r\nType=Snow\r\n");
    writeBytes(game / L"rna.ini", "[Weather]\r\nType=Old\r\n");
    installStandInGame(game.path());

    const RunningLauncher launcher{game.path(), game / L"Nimbora 11 demo.exe"};
    // For a person to look at: the window as the player first sees it.
    saveAsBmp(captureWithFrame(launcher.window()), programFolder().parent_path() / L"release-program.bmp");

    const int rain = std::ranges::find(Form1Controls, L"Command3", &ControlLayout::name)->id;
    clickCentreOf(launcher.control(rain));
    const auto starts = waitForGameStarts(game.path(), 1);
    ASSERT_EQ(starts.size(), 1u) << "the game did not start; rna.ini holds " << fileContent(game / L"rna.ini");
    EXPECT_EQ(fileContent(game / L"rna.ini"), RainPreset);
    EXPECT_EQ(starts[0].commandLine, "fifa.exe");
    EXPECT_EQ(starts[0].showMode, "3");
    EXPECT_EQ(starts[0].settings, asRecorded(RainPreset));
    EXPECT_FALSE(launcher.waitForExit(std::chrono::milliseconds(0))) << "the launcher must stay open";
}

} // namespace
} // namespace nimbora::test
