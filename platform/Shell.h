#pragma once

#include "platform/UniqueHandle.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace nimbora {

// The few calls of the Windows shell the launcher makes, and the one that goes with a start through
// it. Its library is loaded the first time one is made, and kept: most runs of the launcher never
// need it, and loading it takes time.
class Shell {
public:
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    virtual ~Shell() = default;

    // ShellExecuteExW: false where it failed, with the reason in GetLastError. (Virtual, so that a test
    // may see what Windows would be asked, and answer as Wine never does.)
    virtual bool execute(SHELLEXECUTEINFOW& request);
    // AllowSetForegroundWindow: lets the process bring a window of its own to the front, as Windows
    // lets the foreground process and those it starts. (Virtual, so that a test may see it asked:
    // Wine's call does nothing.)
    virtual void allowForeground(DWORD processId);
    // The path of a known folder of the user's, or empty where it has none.
    std::wstring knownFolder(const GUID& folder);

private:
    bool load();

    UniqueModule shell32_;
    UniqueModule ole32_;
    decltype(&::ShellExecuteExW) shellExecuteEx_ = nullptr;
    HRESULT(WINAPI* getKnownFolderPath_)(const GUID&, DWORD, HANDLE, PWSTR*) = nullptr;
    decltype(&::CoTaskMemFree) coTaskMemFree_ = nullptr;
    decltype(&::CoInitializeEx) coInitializeEx_ = nullptr;
    decltype(&::CoUninitialize) coUninitialize_ = nullptr;
};

} // namespace nimbora
