#include "platform/Shell.h"

#include "platform/SystemLibrary.h"

namespace nimbora {

bool Shell::load()
{
    // This pointer doubles as the mark of a finished load: while it is null, each call tries
    // again.
    if (shellExecuteEx_) return true;
    shell32_ = systemLibrary(L"shell32.dll");
    ole32_ = systemLibrary(L"ole32.dll");
    lookUp(shell32_, "ShellExecuteExW", shellExecuteEx_);
    lookUp(shell32_, "SHGetKnownFolderPath", getKnownFolderPath_);
    lookUp(ole32_, "CoTaskMemFree", coTaskMemFree_);
    lookUp(ole32_, "CoInitializeEx", coInitializeEx_);
    lookUp(ole32_, "CoUninitialize", coUninitialize_);
    if (!shellExecuteEx_) ::SetLastError(ERROR_PROC_NOT_FOUND);
    return shellExecuteEx_ != nullptr;
}

bool Shell::execute(SHELLEXECUTEINFOW& request)
{
    if (!load()) return false;
    // The shell may hand the request to extensions of its own, which need this thread in COM.
    const HRESULT entered = coInitializeEx_ ? coInitializeEx_(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)
                                            : E_NOTIMPL;
    const BOOL executed = shellExecuteEx_(&request);
    // Read at once, since leaving COM may overwrite the reason the caller looks for.
    const DWORD error = ::GetLastError();
    // S_FALSE, COM already entered on this thread, counts as success and needs its matching exit
    // too.
    if (SUCCEEDED(entered)) coUninitialize_();
    ::SetLastError(error);
    return executed != FALSE;
}

// Where it fails (this process was not in front either), the window it would bring up comes up
// behind, or as a flashing taskbar button: nothing to report.
void Shell::allowForeground(DWORD processId) { ::AllowSetForegroundWindow(processId); }

std::wstring Shell::knownFolder(const GUID& folder)
{
    // The result is ignored because it tells only of ShellExecuteExW.
    load();
    if (!getKnownFolderPath_ || !coTaskMemFree_) return {};
    PWSTR path = nullptr;
    const HRESULT found = getKnownFolderPath_(folder, 0, nullptr, &path);
    std::wstring result = SUCCEEDED(found) && path ? std::wstring{path} : std::wstring{};
    // Freed after failure too; null is accepted.
    coTaskMemFree_(path);
    return result;
}

} // namespace nimbora
