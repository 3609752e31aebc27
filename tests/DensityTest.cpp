// The real launcher on screens of 96, 120, 144 and 192 dots per inch. This test program runs in a
// Wine prefix of its own, where it sets the density before it starts the launcher, so that nothing
// of it can reach the other tests.

#include "platform/UniqueHandle.h"
#include "tests/support/Design.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/StandInGame.h"
#include "window/Layout.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace nimbora::test {
namespace {

const std::array<std::pair<const wchar_t*, std::string>, 3> Weathers{{
    {L"Command2", "[Weather]\r\nType=Fine\r\n"},
    {L"Command3", "[Weather]\r\nType=Rain\r\n"},
    {L"Command4", "[Weather]\r\nType=Snow\r\n"},
}};

class AtDensity : public ::testing::TestWithParam<int> {
protected:
    int dpi() const { return GetParam(); }

    TemporaryFolder game{L"nimbora-density"};
    ScreenDensity density{GetParam()};
    std::unique_ptr<RunningLauncher> launcher;

    void SetUp() override
    {
        for (std::size_t index = 0; index < Weathers.size(); ++index)
            writeBytes(game / std::array{L"fine.weather", L"rain.weather", L"snow.weather"}[index], Weathers[index].second);
        installStandInGame(game.path());
        launcher = std::make_unique<RunningLauncher>(game.path());
    }

    HWND window() const { return launcher->window(); }
    HWND control(std::wstring_view name) const { return launcher->control(designedId(name)); }

    void expectAClickOnEachWeatherToLaunchIt() const;
};

// One launcher for all that is checked at a density: starting one is what costs the time.
TEST_P(AtDensity, LaidOutAsDesignedScaledItShowsItsPanelsAndLaunchesEachWeather)
{
    expectTheDesignScaled(window(), dpi());
    expectEachWeatherButtonInRegisterWithItsPanel(window(), dpi());
    expectTheWholeLabelLeftOfCommand1(window(), dpi());
    expectAClickOnEachWeatherToLaunchIt();
}

void AtDensity::expectAClickOnEachWeatherToLaunchIt() const
{
    // Each button's place is whole numbers at every density, in both builds: where each behaviour is
    // tried once, one of them launches.
    std::size_t launched = 0;
    for (const auto& [name, preset] : repetitions(std::vector(Weathers.begin(), Weathers.end()))) {
        SCOPED_TRACE(narrow(name));
        clickCentreOf(control(name));
        ASSERT_EQ(waitForGameStarts(game.path(), ++launched).size(), launched) << "the click launched nothing";
        EXPECT_EQ(fileContent(game / L"rna.ini"), preset);
    }
}

// The design's density, a quarter, a half and twice more. Where each behaviour is tried once, 144 dpi:
// there the pictures are derived from those drawn at twice the size, by the averaging in floating
// point that the 32-bit build computes otherwise than the 64-bit one (on the x87 unit, not SSE2),
// and the layout is rounded as at every density. At 96 dpi the design is drawn as it is (the window
// tests draw it), and at 192 the larger pictures are shown one to one.
std::vector<int> densitiesToTry()
{
    if (eachBehaviourOnce()) return {144};
    return {96, 120, 144, 192};
}

INSTANTIATE_TEST_SUITE_P(Screens, AtDensity, ::testing::ValuesIn(densitiesToTry()),
                         [](const auto& testCase) { return std::to_string(testCase.param) + "Dpi"; });

// At 144 dpi the buttons show pictures derived from the ones drawn at twice the size, which must be
// sharper than what a window drawn for 96 dpi and stretched by 1.5 (as Windows shows a program that is
// unaware of the density) would show. Sharpness: the mean difference between neighbouring pixels.
TEST(At144Dpi, TheWeatherPicturesAreSharperThanThe96DpiOnesStretched)
{
    const TemporaryFolder game{L"nimbora-density"};
    const ScreenDensity density{144};
    const RunningLauncher launcher{game.path()};
    for (const auto& [name, picture] : {std::pair{L"Command2", NIMBORA_PICTURE_FINE}, std::pair{L"Command3", NIMBORA_PICTURE_RAIN},
                                        std::pair{L"Command4", NIMBORA_PICTURE_SNOW}}) {
        SCOPED_TRACE(narrow(name));
        RECT face = atDensity(designed(name), 144);
        ::InflateRect(&face, -edgeWidthAt(144), -edgeWidthAt(144));
        const Picture shown = settledCapture(launcher.window(), face);
        const Picture stretchedFrom96 = stretched(launcherPicture(picture), shown.width, shown.height);
        const double sharp = meanGradient(shown);
        const double soft = meanGradient(stretchedFrom96);
        std::cout << narrow(name) << " at 144 dpi: " << sharp << ", the 96-dpi picture stretched: " << soft << "\n";
        EXPECT_GT(sharp, 1.1 * soft);
    }
}

} // namespace
} // namespace nimbora::test
