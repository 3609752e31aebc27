#include "launch/CommandLine.h"
#include "window/Form1.h"
#include "window/LookedUpCalls.h"
#include "window/StartStamps.h"

#include <windows.h>

namespace {

// A DLL dropped into the game's folder must never be loaded in place of a system one. The call
// is looked up at run time because older Windows versions do not have it.
void restrictDllSearchToSystemFolder()
{
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = ::GetModuleHandleW(nimbora::RestrictDllSearch.library);
    const auto found = kernel ? ::GetProcAddress(kernel, nimbora::RestrictDllSearch.name) : nullptr;
    if (!found) return;
    const auto setDefaultDllDirectories =
        reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void (*)()>(found));
    setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The launcher takes no text, so it needs no input method (of Chinese, Japanese or Korean, say): left
// out for every thread of the process before any window is made, the first window does without the
// input method's own window and what that one starts, under Wine a third of the window's start-up.
// The system loads imm32 itself where input methods are on; where it has not, there is none to leave out.
void leaveOutTheInputMethod()
{
    using ImmDisableImeFunction = BOOL(WINAPI*)(DWORD);
    constexpr DWORD EveryThread = static_cast<DWORD>(-1);
    const HMODULE imm = ::GetModuleHandleW(nimbora::LeaveOutTheInputMethod.library);
    const auto found = imm ? ::GetProcAddress(imm, nimbora::LeaveOutTheInputMethod.name) : nullptr;
    if (!found) return;
    reinterpret_cast<ImmDisableImeFunction>(reinterpret_cast<void (*)()>(found))(EveryThread);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int showCommand)
{
    nimbora::stamps::note(nimbora::stamps::Entered);
    restrictDllSearchToSystemFolder();
    leaveOutTheInputMethod();
    nimbora::Win32Platform platform{std::wstring{nimbora::ApplicationTitle}};
    int exitCode = 0;
    // Started with a weather, it does what that weather's button does, without a window.
    const nimbora::CommandLineRequest request = nimbora::readCommandLine(arguments ? arguments : L"", platform.texts());
    if (request.kind != nimbora::CommandLineRequest::Kind::OpenWindow) {
        const nimbora::Intent intent = request.kind == nimbora::CommandLineRequest::Kind::Launch
                                           ? nimbora::switchingTo(request.weather)
                                           : nimbora::Intent{nimbora::TextId::CommandLineSystemError};
        nimbora::runCommand(platform, intent, [&] {
            exitCode = static_cast<int>(nimbora::launchFromCommandLine(platform, request));
        });
        return exitCode;
    }
    nimbora::runCommand(platform, {nimbora::TextId::StartLauncherSystemError}, [&] {
        nimbora::Form1 form{instance, platform};
        exitCode = form.run(showCommand);
    });
    return exitCode;
}
