#include "launch/WeatherLaunch.h"

// The launch logic holds no system code: its header must not bring in the Windows headers.
#if defined(_WINDOWS_) || defined(_INC_WINDOWS)
#error "launch/ includes a Windows header"
#endif

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nimbora {
namespace {

// Records every call in order; can be told to fail one operation.
class RecordingPlatform : public PlatformServices {
public:
    std::vector<std::wstring> calls;
    std::optional<Operation> failing;

    void copyFile(std::wstring_view source, std::wstring_view destination) override
    {
        calls.push_back(L"copy " + std::wstring{source} + L" -> " + std::wstring{destination});
        if (failing == Operation::WriteDestination) throw errorFor(Operation::WriteDestination, destination);
    }
    std::uint32_t startProgram(std::wstring_view program, int windowMode) override
    {
        calls.push_back(L"start " + std::wstring{program} + L" mode " + std::to_wstring(windowMode));
        if (failing == Operation::StartProgram) throw errorFor(Operation::StartProgram, program);
        return 1234;
    }
    int showMessage(std::wstring_view, unsigned, std::optional<std::wstring_view>) override
    {
        calls.push_back(L"message");
        return 1;
    }
    Picture decodePicture(std::span<const std::uint8_t>) override { return {}; }
    [[noreturn]] void failWith(const PlatformError& error, std::wstring_view) override { throw error; }

private:
    static PlatformError errorFor(Operation operation, std::wstring_view file)
    {
        return PlatformError{5, operation, std::wstring{file}, L"C:\\game\\" + std::wstring{file}, {}, L"Access denied."};
    }
};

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
} // namespace nimbora
