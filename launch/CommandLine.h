#pragma once

#include "launch/WeatherLaunch.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbora {

// The launcher started with a weather does what that weather's button does, without its window:
//     "Nimbora 11 demo.exe" rain
// The word is fine, rain or snow, in any case, after an optional "/" or "-". The folder the game is
// in may follow, as "/folder" and a full path; without it, the working folder is the game's. A player
// makes a shortcut per weather that way, or gives the word to a game front end. With "/settings-only"
// the launcher puts the weather's settings in place and does nothing more: so the launcher hands a
// weather and its folder to a launcher started with administrator rights (launch/HandOver.h).
struct CommandLineRequest {
    enum class Kind {
        OpenWindow,  // no arguments: the launcher as it always was
        Launch,      // a weather to launch with
        Refuse,      // arguments it does not understand: nothing is changed
    };
    Kind kind = Kind::OpenWindow;
    WeatherPreset weather = WeatherPreset::Fine;
    std::wstring folder;   // Launch: the game's folder, or empty for the working folder
    bool settingsOnly = false;  // Launch: only put the settings in place (putSettingsInPlace)
    std::wstring message;  // Refuse: what the player is told
};

// A refused command line's message is in the words of `texts`.
CommandLineRequest readCommandLine(std::wstring_view arguments, const Texts& texts);

// Message style of a refused command line: warning icon, one OK button (MB_ICONEXCLAMATION | MB_OK).
inline constexpr unsigned RefusedCommandLineStyle = 48;

// Carries out a request to launch (or shows why a command line was refused) and returns the process's
// exit code: 0 where the game was started (or, settings only, the settings are in place),
// errors::BadArguments for a refused command line, errors::Cancelled where the user declined the
// rights the launch needed, and a launcher with those rights's own code where it failed (it said
// why). A failure is thrown, for the error report; so is a launcher with rights that ended without
// saying why, whose code the report's exit code is.
std::uint32_t launchFromCommandLine(PlatformServices& platform, const CommandLineRequest& request);

} // namespace nimbora
