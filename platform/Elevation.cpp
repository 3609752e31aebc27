#include "platform/Elevation.h"

#include "platform/SystemError.h"

namespace nimbora {
namespace {

// Windows' settings of User Account Control, where every view of the registry finds them (a 32-bit
// program's view of HKLM\SOFTWARE is redirected elsewhere, but for a few keys).
std::optional<DWORD> consentPolicy(const wchar_t* name)
{
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0,
                        KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    const UniqueRegistryKey key{opened};
    DWORD value = 0;
    DWORD type = 0;
    DWORD bytes = sizeof value;
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

std::wstring finalPathReachedBy(std::wstring_view path)
{
    const std::wstring name{path};
    // No access to its content: only where it is. A folder opens only with backup semantics.
    const UniqueFile opened{::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!opened) return {};
    return finalPathOf(opened.get()).value_or(std::wstring{});
}

bool isKey(const MSG& message) { return message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST; }

void dropKeysStillQueued()
{
    MSG typed;
    while (::PeekMessageW(&typed, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) continue;
}

// The launcher's window takes no input from just before Windows is asked until the launcher with
// rights has ended, however the question ends (declined, failed, answered): as under a message box,
// no second click can start a second prompt, even while the first is up. A disabled window still
// leaves its keys to the control that has the focus, which Space or Enter would click: what was typed
// meanwhile and is still queued goes unanswered, and the focus stays where it was.
class InputHeldOff {
public:
    explicit InputHeldOff(HWND window) : window_(window && !::EnableWindow(window, FALSE) ? window : nullptr) {}
    InputHeldOff(const InputHeldOff&) = delete;
    InputHeldOff& operator=(const InputHeldOff&) = delete;
    ~InputHeldOff()
    {
        if (!window_) return;
        dropKeysStillQueued();
        ::EnableWindow(window_, TRUE);
    }

private:
    HWND window_;  // null where there is none, or it was disabled already: then it stays so
};

// Waits for the process to end while the thread's windows go on drawing themselves, and gives how it
// ended. Where the wait fails, the process may still run (its exit code would read STILL_ACTIVE); that
// is thrown, never taken for an end.
std::uint32_t exitCodeOnceEnded(HANDLE process, const std::wstring& program)
{
    std::optional<int> quit;
    DWORD woke = WAIT_FAILED;
    // Messages in the queue that were already looked at (the shell's call may have), not only new
    // ones, end a wait: they would otherwise wait as long as the launcher with rights.
    while ((woke = ::MsgWaitForMultipleObjectsEx(1, &process, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE)) ==
           WAIT_OBJECT_0 + 1) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = static_cast<int>(message.wParam);
                continue;
            }
            // Keys start nothing meanwhile: the launcher's window is held off, and a window made for
            // the prompt takes none.
            if (isKey(message)) continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    const DWORD waitError = woke == WAIT_OBJECT_0 ? ERROR_SUCCESS : ::GetLastError();
    // Left for the message loop that was asked to end.
    if (quit) ::PostQuitMessage(*quit);
    if (woke != WAIT_OBJECT_0) throw makePlatformError(waitError, Operation::WaitForLauncherWithRights, program, L"", {program});
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code)) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::WaitForLauncherWithRights, program, L"", {program});
    }
    return code;
}

} // namespace

DriveKind driveKindOf(std::wstring_view folder, const std::function<UINT(const wchar_t* root)>& driveTypeOf)
{
    if (folder.size() < 3 || folder[1] != L':') return DriveKind::Network;  // a share, \\server\share
    const std::wstring root = std::wstring{folder.substr(0, 2)} + L"\\";
    switch (driveTypeOf(root.c_str())) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_RAMDISK: return DriveKind::Local;
    case DRIVE_CDROM: return DriveKind::ReadOnlyDisc;
    default: return DriveKind::Network;
    }
}

RightsAnswers rightsAnswersFor(std::wstring_view folder, const std::function<UINT(const wchar_t* root)>& driveTypeOf)
{
    RightsAnswers answers;
    answers.finalPath = finalPathReachedBy(folder);
    // The drive the folder really lies on: a link or a junction on a fixed disk may lead to a share or
    // a disc, where rights cannot help.
    const std::wstring reached = withoutFinalPathPrefix(answers.finalPath);
    answers.drive = driveKindOf(reached.empty() ? folder : std::wstring_view{reached}, driveTypeOf);
    answers.consentPromptsOn = consentPolicy(L"EnableLUA").value_or(0) != 0;
    answers.standardUserPrompt = consentPolicy(L"ConsentPromptBehaviorUser");
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        answers.elevationKnown = false;
        return answers;
    }
    const UniqueKernelHandle token{opened};
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // Before Vista there is no such thing as a consent.
    if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) {
        answers.elevationKnown = false;
        return answers;
    }
    answers.elevated = elevation.TokenIsElevated != 0;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    answers.limitedToken = ::GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &size) &&
                           type == TokenElevationTypeLimited;
    return answers;
}

std::wstring pathForAdministrators(std::wstring_view path)
{
    const std::wstring reached = withoutFinalPathPrefix(finalPathReachedBy(path));
    return reached.empty() ? std::wstring{path} : reached;
}

PromptOwner::PromptOwner()
    : window_(::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"Static", L"", WS_POPUP,
                                ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1, 1, nullptr,
                                nullptr, nullptr, nullptr))
{
    if (!window_) return;
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
}

PromptOwner::~PromptOwner()
{
    if (window_) ::DestroyWindow(window_);
}

std::optional<std::uint32_t> runAsAdministrator(Shell& shell, const std::wstring& program, std::wstring_view arguments,
                                                std::wstring_view folder, HWND owner, PromptOver over)
{
    const std::wstring parameters{arguments};
    const std::wstring directory{folder};
    const bool launchersWindow = over == PromptOver::TheLaunchersWindow;
    if (owner && launchersWindow && ::GetForegroundWindow() != owner) ::SetForegroundWindow(owner);
    // Only the launcher's window, brought to the front first: a disabled window cannot be activated.
    const InputHeldOff heldOff{launchersWindow ? owner : nullptr};
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // The process's handle, to wait on; the call done before it returns; its errors told by us, not by the shell.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.hwnd = owner;
    request.lpVerb = L"runas";
    request.lpFile = program.c_str();
    request.lpParameters = parameters.c_str();
    request.lpDirectory = directory.c_str();
    request.nShow = SW_SHOWNORMAL;
    const bool started = shell.execute(request);
    const DWORD error = started ? ERROR_SUCCESS : ::GetLastError();
    if (!started) {
        if (error == ERROR_CANCELLED) return std::nullopt;
        throw makePlatformError(error, Operation::AskForRights, program, directory, {program, parameters});
    }
    const UniqueKernelHandle process{request.hProcess};
    // Without it, nothing says whether the settings were put in place: the game must not be started
    // as though they were.
    if (!process)
        throw makePlatformError(ERROR_INVALID_HANDLE, Operation::WaitForLauncherWithRights, program, L"",
                                {program, parameters});
    // Windows, not this process, started it: its error report would come up behind this process's
    // window, disabled meanwhile, unless this process, in front (over the launcher's window or the one
    // made for the prompt, still there), lets it come up in front.
    shell.allowForeground(::GetProcessId(process.get()));
    return exitCodeOnceEnded(process.get(), program);
}

std::uint32_t startThroughShell(Shell& shell, std::wstring_view program, const std::wstring& path,
                                std::wstring_view folder, int windowMode, HWND owner)
{
    const std::wstring directory{folder};
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.hwnd = owner;
    request.lpFile = path.c_str();  // by its full path: the shell searches no other folder
    request.lpDirectory = directory.c_str();
    request.nShow = windowMode;
    if (!shell.execute(request)) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::StartProgram, program, path, {std::wstring{program}});
    }
    const UniqueKernelHandle process{request.hProcess};
    return process ? ::GetProcessId(process.get()) : 0;
}

std::wstring thisProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            const DWORD error = ::GetLastError();
            throw makePlatformError(error, Operation::RunCommand, L"", L"");
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace nimbora
