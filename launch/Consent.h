#pragma once

#include "launch/WeatherLaunch.h"

#include <cstdint>

namespace nimbora {

// What came of a player's choice of weather.
struct LaunchOutcome {
    enum class Kind {
        Launched,      // the settings are in place and the game was started
        Declined,      // the player declined the administrator rights the settings needed: nothing was changed
        WriterFailed,  // the launcher started with those rights could not put the settings in place, and said why
                       // (one that ended without a word, crashed, is thrown, for this launcher's report)
    };
    Kind kind = Kind::Launched;
    std::uint32_t exitCode = 0;  // WriterFailed: how that launcher ended
};

// LaunchWithWeather; and where the game's folder cannot be written without administrator rights that
// Windows would give with the player's consent (a game under Program Files, for a player who is not
// running as administrator), the settings put in place by this launcher started again with those
// rights, which does nothing else (commandLineForWriter), and the rest of the launch here, with the
// player's own rights: the game runs as the player, as the file manager starts it, and the player's
// redirected copy of the settings is theirs. One choice, one consent. Where consent cannot help, the
// refusal is thrown with the reason, for the error report.
LaunchOutcome launchAskingForRights(PlatformServices& platform, WeatherPreset preset);

// The launcher started with administrator rights: puts the preset in place of the game's settings in
// the folder (the working folder where none is given) and nothing more. It starts no program, reads
// nothing of the user's profile and asks for nothing; a failure is thrown, for its own report.
void putSettingsInPlace(PlatformServices& platform, WeatherPreset preset, std::wstring_view folder);

// Tells the player, after a declined consent, that nothing was changed.
void showNothingChanged(PlatformServices& platform, WeatherPreset preset);

// An information icon and one OK button (MB_ICONINFORMATION | MB_OK).
inline constexpr unsigned NothingChangedStyle = 64;

} // namespace nimbora
