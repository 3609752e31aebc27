#pragma once

#include "platform/AdministratorRights.h"
#include "platform/Shell.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nimbora {

// Administrator rights: whether this process has them, and asking Windows for them (the consent
// prompt, or the administrator's password for a user who is not one). Wine runs every program with
// them and never asks; docs/windows-and-wine.md says what only Windows shows.

// The kind of drive the folder lies on, from what `driveTypeOf` (GetDriveTypeW) answers for its root.
DriveKind driveKindOf(std::wstring_view folder, const std::function<UINT(const wchar_t* root)>& driveTypeOf);

// What Windows answers about this process's rights and the folder it would write in; the kind of its
// drive that of where it really lies (its final path), as `driveTypeOf` tells it.
RightsAnswers rightsAnswersFor(std::wstring_view folder,
                               const std::function<UINT(const wchar_t* root)>& driveTypeOf = ::GetDriveTypeW);

// A folder or file as a process of another logon session reaches it (its final path), or the path
// as it is where Windows gives none.
std::wstring pathForAdministrators(std::wstring_view path);

// A window of the process's own, for a prompt to come up in front of where the launcher has none (it
// was started from a command line): Windows shows a consent prompt whose owner is not the foreground
// window only as a flashing taskbar button. By SetForegroundWindow's documented rule, a process
// started by the foreground process (the file manager, the command prompt the player typed in) may
// set the foreground window; the launcher, just started so, does, and the prompt comes up over it. A
// dot in the middle of the screen, kept until the game has been started: while it is in front, this
// process may let the launcher with rights bring its report to the front, and the game come up in
// front, as a process with no window in front may not.
class PromptOwner {
public:
    PromptOwner();
    PromptOwner(const PromptOwner&) = delete;
    PromptOwner& operator=(const PromptOwner&) = delete;
    ~PromptOwner();

    HWND window() const { return window_; }

private:
    HWND window_;
};

// What the prompt comes up over.
enum class PromptOver {
    TheLaunchersWindow,  // brought to the front, and taking no input until the launcher with rights has ended
    AWindowMadeForIt,    // a PromptOwner, in front already, which takes no input in any case
};

// Starts the program with administrator rights, with the arguments, working in `folder`; Windows asks
// the user first. The prompt comes up in front over `owner` (none: as a flashing taskbar button). Then
// waits for the program to end. From just before Windows is asked until then, the launcher's window is
// disabled but still drawn, and enabled again however the question ends; no key typed meanwhile
// starts anything. Nothing where the user declined; otherwise its exit code. Throws PlatformError
// (AskForRights) where Windows could not even ask, and (WaitForLauncherWithRights) where how it ended
// is unknown: Windows handed back no process, or the wait for it failed.
std::optional<std::uint32_t> runAsAdministrator(Shell& shell, const std::wstring& program, std::wstring_view arguments,
                                                std::wstring_view folder, HWND owner,
                                                PromptOver over = PromptOver::TheLaunchersWindow);

// Starts the program file as the file manager starts it, by its full path, working in `folder`: where
// it needs administrator rights, Windows asks the user for them. Returns its process id (0 where the
// shell does not say). Throws PlatformError, with errors::Cancelled where the user declined.
std::uint32_t startThroughShell(Shell& shell, std::wstring_view program, const std::wstring& path,
                                std::wstring_view folder, int windowMode, HWND owner);

// The full path of this program's own file.
std::wstring thisProgramPath();

} // namespace nimbora
