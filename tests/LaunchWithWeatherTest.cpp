#include "launch/WeatherLaunch.h"

// The launch logic holds no system code: its header must not bring in the Windows headers.
#if defined(_WINDOWS_) || defined(_INC_WINDOWS)
#error "launch/ includes a Windows header"
#endif

#include "tests/support/RecordingPlatform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nimbora::test {
namespace {

struct PresetCase {
    WeatherPreset preset;
    const wchar_t* file;
};

class EachPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(EachPreset, CopiesItsOwnFileOverTheSettingsThenStartsTheGameMaximized)
{
    RecordingPlatform platform;
    LaunchWithWeather(platform, GetParam().preset);
    const std::vector<std::wstring> expected{
        L"copy " + std::wstring{GetParam().file} + L" -> rna.ini",
        L"start fifa.exe mode 3",
    };
    EXPECT_EQ(platform.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Weathers, EachPreset,
                         ::testing::Values(PresetCase{WeatherPreset::Fine, L"fine.weather"},
                                           PresetCase{WeatherPreset::Rain, L"rain.weather"},
                                           PresetCase{WeatherPreset::Snow, L"snow.weather"}));

// Where Windows has redirected an earlier write of the settings (a game under Program Files), a game
// that Windows redirects reads that copy: it gets the preset too, after the real settings, before
// the game starts. Where there is none, none is made.
TEST(LaunchWithWeather, TheSettingsRedirectedCopyGetsThePresetTooWhereThereIsOne)
{
    RecordingPlatform platform;
    platform.redirected = L"C:\\Users\\player\\AppData\\Local\\VirtualStore\\Program Files\\FIFA 11 Demo\\rna.ini";
    LaunchWithWeather(platform, WeatherPreset::Snow);
    const std::vector<std::wstring> expected{
        L"copy snow.weather -> rna.ini",
        L"copy snow.weather -> " + *platform.redirected,
        L"start fifa.exe mode 3",
    };
    EXPECT_EQ(platform.calls, expected);
}

TEST(LaunchWithWeather, AFailingCopyStartsNothing)
{
    RecordingPlatform platform;
    platform.failing = Operation::WriteDestination;
    EXPECT_THROW(LaunchWithWeather(platform, WeatherPreset::Rain), PlatformError);
    EXPECT_EQ(platform.calls, std::vector<std::wstring>{L"copy rain.weather -> rna.ini"});
}

TEST(LaunchWithWeather, AFailingStartLeavesTheCopyDoneAndRaises)
{
    RecordingPlatform platform;
    platform.failing = Operation::StartProgram;
    try {
        LaunchWithWeather(platform, WeatherPreset::Snow);
        FAIL() << "the failed start was not reported";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.operation(), Operation::StartProgram);
        EXPECT_EQ(error.file(), L"fifa.exe");
    }
    const std::vector<std::wstring> expected{L"copy snow.weather -> rna.ini", L"start fifa.exe mode 3"};
    EXPECT_EQ(platform.calls, expected);
}

} // namespace
} // namespace nimbora::test
