#include "window/Form1.h"
#include "window/StartStamps.h"

#include <windows.h>

namespace {

// A DLL dropped into the game's folder must never be loaded in place of a system one. The call
// is looked up at run time because older Windows versions do not have it.
void restrictDllSearchToSystemFolder()
{
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto found = kernel ? ::GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (!found) return;
    const auto setDefaultDllDirectories =
        reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void (*)()>(found));
    setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    nimbora::stamps::note(nimbora::stamps::Entered);
    restrictDllSearchToSystemFolder();
    nimbora::Win32Platform platform{std::wstring{nimbora::ApplicationTitle}};
    int exitCode = 0;
    nimbora::runCommand(platform, L"start the launcher", [&] {
        nimbora::Form1 form{instance, platform};
        exitCode = form.run(showCommand);
    });
    return exitCode;
}
