#pragma once

#include "platform/PlatformServices.h"
#include "platform/Shell.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbora {

// Administrator rights: whether this process has them, and asking Windows for them (the consent
// prompt, or the administrator's password for a user who is not one). Wine runs every program with
// them and never asks; docs/windows-and-wine.md says what only Windows shows.

// What administrator rights would bring this process for writing in the folder.
AdministratorRights administratorRightsIn(std::wstring_view folder);

// Starts the program with administrator rights, with the arguments, working in `folder`; Windows asks
// the user first. Nothing where the user declined; otherwise, where `waitForIt`, its exit code once it
// has ended, else 0 at once. Throws PlatformError where Windows could not even ask.
std::optional<std::uint32_t> runAsAdministrator(Shell& shell, const std::wstring& program, std::wstring_view arguments,
                                                std::wstring_view folder, HWND owner, bool waitForIt);

// Starts the program file as the file manager starts it, by its full path, working in `folder`: where
// it needs administrator rights, Windows asks the user for them. Returns its process id (0 where the
// shell does not say). Throws PlatformError, with errors::Cancelled where the user declined.
std::uint32_t startThroughShell(Shell& shell, std::wstring_view program, const std::wstring& path,
                                std::wstring_view folder, int windowMode, HWND owner);

// The full path of this program's own file.
std::wstring thisProgramPath();

} // namespace nimbora
