#pragma once

#include "launch/WeatherLaunch.h"

#include <cstdint>

namespace nimbora {

// What came of a player's choice of weather.
struct LaunchOutcome {
    enum class Kind {
        Launched,                  // the settings are in place and the game was started
        LeftToLauncherWithRights,  // a launcher started with administrator rights does it
        Declined,                  // the user declined those rights: nothing was changed
    };
    Kind kind = Kind::Launched;
    std::uint32_t exitCode = 0;  // LeftToLauncherWithRights, where it was waited for: how it ended
};

// LaunchWithWeather; and where the game's folder cannot be written without administrator rights that
// Windows would give with the user's consent (a game under Program Files, for a user who is not
// running as administrator), the same by this launcher started again with those rights, in this
// folder: one choice, one consent. Where consent cannot help, the failure is thrown as it came, for
// the error report. `waitForIt`: whether to wait for the launcher with rights to end.
LaunchOutcome launchAskingForRights(PlatformServices& platform, WeatherPreset preset, bool waitForIt);

// Tells the player, after a declined consent, that nothing was changed.
void showNothingChanged(PlatformServices& platform, WeatherPreset preset);

// An information icon and one OK button (MB_ICONINFORMATION | MB_OK).
inline constexpr unsigned NothingChangedStyle = 64;

} // namespace nimbora
