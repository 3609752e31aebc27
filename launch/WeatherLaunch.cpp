#include "launch/WeatherLaunch.h"

#include <algorithm>

namespace nimbora {

const WeatherPresetEntry& presetEntry(WeatherPreset preset)
{
    return *std::ranges::find(WeatherPresets, preset, &WeatherPresetEntry::preset);
}

namespace {

void startGame(PlatformServices& platform)
{
    try {
        platform.startProgram(GameProgram, LaunchWindowMode);
    } catch (const PlatformError& error) {
        // A program start does not ask the user for rights; the shell's does.
        if (error.code() != errors::ElevationRequired) throw;
        platform.startProgramThroughShell(GameProgram, LaunchWindowMode);
    }
}

} // namespace

void LaunchWithWeather(PlatformServices& platform, WeatherPreset preset)
{
    const std::wstring_view presetFile = presetEntry(preset).file;
    platform.copyFile(presetFile, GameSettingsFile);
    if (const auto redirected = platform.redirectedCopyOf(GameSettingsFile)) platform.copyFile(presetFile, *redirected);
    startGame(platform);
}

} // namespace nimbora
