#include "launch/Consent.h"

#include "launch/CommandLine.h"

namespace nimbora {
namespace {

// Only a settings file that could not even be made beside the old one: the folder refuses this
// user's writes, as Program Files does. A refused replace is a file in use, which rights do not cure.
bool administratorRightsMayOpen(const PlatformError& error)
{
    return error.operation() == Operation::WriteDestination && error.code() == errors::AccessDenied &&
           error.file() == GameSettingsFile;
}

} // namespace

LaunchOutcome launchAskingForRights(PlatformServices& platform, WeatherPreset preset, bool waitForIt)
{
    try {
        LaunchWithWeather(platform, preset);
        return {LaunchOutcome::Kind::Launched, 0};
    } catch (const PlatformError& refused) {
        if (!administratorRightsMayOpen(refused)) throw;
        const std::wstring folder = platform.workingFolder();
        if (platform.administratorRightsIn(folder) != AdministratorRights::Askable) throw;
        std::optional<std::uint32_t> exitCode;
        try {
            // The folder goes on the command line: Windows need not start the new process in it.
            exitCode = platform.runWithAdministratorRights(commandLineFor(preset, folder), folder, waitForIt);
        } catch (const PlatformError&) {
            // Windows could not even ask: what the player needs to know is why the weather was not set.
            throw refused;
        }
        if (!exitCode) return {LaunchOutcome::Kind::Declined, 0};
        return {LaunchOutcome::Kind::LeftToLauncherWithRights, *exitCode};
    }
}

void showNothingChanged(PlatformServices& platform, WeatherPreset preset)
{
    const std::wstring_view name = presetEntry(preset).name;
    platform.showMessage(L"Nothing was changed: the weather stays as it was, and the game was not started.\n\n"
                         L"The launcher needs administrator rights to write the game's settings in its folder. "
                         L"Choose " + std::wstring{name} + L" again and allow it, or move the game to a folder "
                         L"of your own, such as one in Documents.",
                         NothingChangedStyle);
}

} // namespace nimbora
