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
    // Where the settings really are, not the name the folder was reached by (a drive letter of
    // subst, a short name, a link): Windows redirects by that.
    const std::wstring reached = platform.copyFile(presetEntry(preset).file, GameSettingsFile);
    finishLaunch(platform, preset, reached);
}

void finishLaunch(PlatformServices& platform, WeatherPreset preset, std::wstring_view gameFolder)
{
    if (const auto redirected = platform.redirectedCopyOf(gameFolder, GameSettingsFile)) {
        try {
            platform.copyFile(presetEntry(preset).file, *redirected);
        } catch (const PlatformError& error) {
            // A copy of the player's own: rights never open it, and the report names it.
            throw error.during(Operation::UpdateRedirectedCopy);
        }
    }
    startGame(platform);
}

} // namespace nimbora
