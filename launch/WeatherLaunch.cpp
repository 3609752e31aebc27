#include "launch/WeatherLaunch.h"

#include <algorithm>

namespace nimbora {

const WeatherPresetEntry& presetEntry(WeatherPreset preset)
{
    return *std::ranges::find(WeatherPresets, preset, &WeatherPresetEntry::preset);
}

void LaunchWithWeather(PlatformServices& platform, WeatherPreset preset)
{
    platform.copyFile(presetEntry(preset).file, GameSettingsFile);
    platform.startProgram(GameProgram, LaunchWindowMode);
}

} // namespace nimbora
