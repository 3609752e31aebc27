#include "launch/Consent.h"

#include "launch/HandOver.h"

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

LaunchOutcome launchAskingForRights(PlatformServices& platform, WeatherPreset preset)
{
    try {
        LaunchWithWeather(platform, preset);
        return {LaunchOutcome::Kind::Launched, 0};
    } catch (const PlatformError& refused) {
        if (!administratorRightsMayOpen(refused)) throw;
        const RightsInFolder rights = platform.administratorRightsIn(platform.workingFolder());
        if (rights.rights != AdministratorRights::Askable) throw refused.withRights(rights.rights);
        std::optional<std::uint32_t> ended;
        // The folder goes on the command line: Windows need not start the new process in it.
        const std::wstring& folder = rights.folderForAdministrators;
        const std::wstring arguments = commandLineForWriter(preset, folder);
        try {
            ended = platform.runWithAdministratorRights(arguments, folder);
        } catch (const PlatformError& cannotAsk) {
            // Asked, but with no word of how it ended: not a question Windows could not ask.
            if (cannotAsk.operation() == Operation::WaitForLauncherWithRights) throw;
            throw cannotAsk.during(Operation::AskForRights);
        }
        if (!ended) return {LaunchOutcome::Kind::Declined, 0};
        // Every failure of its own it reports, and ends with a Win32 error code; one that ended with any
        // other code stopped before it could say why. Reported here, then, as no one else did; its code
        // stays the code this launcher ends with.
        if (*ended > errors::GreatestWin32Error)
            throw PlatformError{*ended, Operation::WaitForLauncherWithRights, L"", L"", {arguments}, L""};
        if (*ended != 0) return {LaunchOutcome::Kind::WriterFailed, *ended};
        // The folder as handed over is where the settings really are.
        finishLaunch(platform, preset, folder);
        return {LaunchOutcome::Kind::Launched, 0};
    }
}

void putSettingsInPlace(PlatformServices& platform, WeatherPreset preset, std::wstring_view folder)
{
    const std::wstring in = folder.empty() ? platform.workingFolder() : std::wstring{folder};
    try {
        platform.copyFileInFolder(in, presetEntry(preset).file, GameSettingsFile);
    } catch (const PlatformError& refused) {
        if (!administratorRightsMayOpen(refused)) throw;
        throw refused.withRights(platform.administratorRightsIn(in).rights);
    }
}

void showNothingChanged(PlatformServices& platform, WeatherPreset preset)
{
    const Texts& texts = platform.texts();
    const std::wstring weather = texts.text(presetEntry(preset).nameText);
    platform.showMessage(texts.text(TextId::NothingChanged, {weather}), NothingChangedStyle);
}

} // namespace nimbora
