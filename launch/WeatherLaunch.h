#pragma once

#include "platform/PlatformServices.h"

#include <array>
#include <string_view>

namespace nimbora {

enum class WeatherPreset { Fine, Rain, Snow };

// The game reads its settings from this file in its folder.
inline constexpr std::wstring_view GameSettingsFile = L"rna.ini";
inline constexpr std::wstring_view GameProgram = L"fifa.exe";
// The system's number for "show maximized and give it the focus" (SW_SHOWMAXIMIZED).
inline constexpr int LaunchWindowMode = 3;

struct WeatherPresetEntry {
    WeatherPreset preset;
    std::wstring_view name;  // as the pictures show it, and the command line takes it in any case
    std::wstring_view file;  // the prepared copy of the game's settings for this weather
    TextId nameText;         // as the player's language names it
};

inline constexpr std::array<WeatherPresetEntry, 3> WeatherPresets{{
    {WeatherPreset::Fine, L"Fine", L"fine.weather", TextId::WeatherFine},
    {WeatherPreset::Rain, L"Rain", L"rain.weather", TextId::WeatherRain},
    {WeatherPreset::Snow, L"Snow", L"snow.weather", TextId::WeatherSnow},
}};

const WeatherPresetEntry& presetEntry(WeatherPreset preset);

// Choosing the weather, as an error report names it.
inline Intent switchingTo(WeatherPreset preset) { return switchingTo(presetEntry(preset).nameText); }

// Puts the weather's preset in place of the game's settings, then starts the game. The game is
// never started when the settings could not be put in place.
//
// Where Windows keeps a redirected copy of the settings (a game under Program Files that Windows
// lets "write" there reads that copy instead), the preset goes in its place too, after the real one:
// every view of the settings holds the chosen weather, and a failure on the way leaves the game's
// own view as it was. Where the game needs administrator rights, it is started as the file manager
// starts it, so that Windows asks the user for them.
void LaunchWithWeather(PlatformServices& platform, WeatherPreset preset);

// The rest of LaunchWithWeather once the game's own settings hold the weather: the redirected copy,
// then the game, with this process's rights. `gameFolder` is the game's folder as the file system
// reaches it (its final path), where Windows looks for the redirected copy.
void finishLaunch(PlatformServices& platform, WeatherPreset preset, std::wstring_view gameFolder);

} // namespace nimbora
