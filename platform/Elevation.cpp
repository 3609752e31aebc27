#include "platform/Elevation.h"

#include "platform/SystemError.h"

namespace nimbora {
namespace {

// Whether Windows asks anyone for rights: an administrator's limited token comes with consent
// prompts; a user who is no administrator is asked for an administrator's password where they are on
// (EnableLUA), and where they are off, no one is asked and "Run as administrator" changes nothing.
bool consentPromptsOn(HANDLE token)
{
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    if (::GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size) && type == TokenElevationTypeLimited)
        return true;
    DWORD enabled = 0;
    DWORD bytes = sizeof enabled;
    return ::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                          L"EnableLUA", RRF_RT_REG_DWORD, nullptr, &enabled, &bytes) == ERROR_SUCCESS &&
           enabled != 0;
}

// An administrator has no more rights than anyone else on a network share (and, from a consent
// prompt, not even the user's mapped drives) or on a read-only disc.
bool administratorRightsReach(std::wstring_view folder)
{
    if (folder.size() < 3 || folder[1] != L':') return false;  // a share, \\server\share
    const std::wstring root = std::wstring{folder.substr(0, 2)} + L"\\";
    switch (::GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_RAMDISK: return true;
    default: return false;
    }
}

std::uint32_t exitCodeOnceEnded(HANDLE process)
{
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code)) code = 1;
    return code;
}

} // namespace

AdministratorRights administratorRightsIn(std::wstring_view folder)
{
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return AdministratorRights::NotAskable;
    const UniqueKernelHandle token{opened};
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // Before Vista there is no such thing as a consent.
    if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
        return AdministratorRights::NotAskable;
    if (elevation.TokenIsElevated) return AdministratorRights::Held;
    if (!consentPromptsOn(token.get()) || !administratorRightsReach(folder)) return AdministratorRights::NotAskable;
    return AdministratorRights::Askable;
}

std::optional<std::uint32_t> runAsAdministrator(Shell& shell, const std::wstring& program, std::wstring_view arguments,
                                                std::wstring_view folder, HWND owner, bool waitForIt)
{
    const std::wstring parameters{arguments};
    const std::wstring directory{folder};
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // The process's handle, to wait on; the call done before it returns; its errors told by us, not by the shell.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.hwnd = owner;  // the prompt belongs to the window that asked
    request.lpVerb = L"runas";
    request.lpFile = program.c_str();
    request.lpParameters = parameters.c_str();
    request.lpDirectory = directory.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (!shell.execute(request)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_CANCELLED) return std::nullopt;
        throw makePlatformError(error, Operation::StartProgram, program, program, {program, parameters});
    }
    const UniqueKernelHandle process{request.hProcess};
    if (!waitForIt || !process) return 0;
    return exitCodeOnceEnded(process.get());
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
