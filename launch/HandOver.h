#pragma once

#include "launch/WeatherLaunch.h"

#include <string>
#include <string_view>
#include <vector>

namespace nimbora {

// The words one launcher hands another on its command line, and that readCommandLine reads back:
// a weather and the game's folder,
//     rain /folder "C:\Program Files\FIFA 11 Demo"
// and, for the launcher started with administrator rights, that it is to put the settings in place
// and do nothing more ("/settings-only").
inline constexpr std::wstring_view FolderOption = L"folder";
inline constexpr std::wstring_view SettingsOnlyOption = L"settings-only";

// The weather as the command line names it: "rain".
std::wstring weatherWord(WeatherPreset preset);

// The arguments that make a launcher do `preset` in `folder`.
std::wstring commandLineFor(WeatherPreset preset, std::wstring_view folder);
// The arguments that make a launcher put the settings of `preset` in place in `folder`, and nothing more.
std::wstring commandLineForWriter(WeatherPreset preset, std::wstring_view folder);

// The arguments of a command line (after the program's name), split as Windows programs split them.
std::vector<std::wstring> splitArguments(std::wstring_view arguments);
// One argument, quoted where it must be so that splitArguments gives it back unchanged.
std::wstring quotedArgument(std::wstring_view argument);

} // namespace nimbora
