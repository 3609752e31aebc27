// Keeps a Wine session's desktop while tests run. Wine ends a desktop a moment after the last
// program that used it, and the next program to need one starts it anew as a child of its own,
// which holds that program's output open for as long as the desktop lasts: a test runner that
// waits for a test's output to end waits for the desktop, while other tests keep it in use.
//
// Run once before the tests, this program starts a copy of itself that has the desktop made and
// holds it until the session ends (wineserver -k), its output going nowhere; it returns 0 once the
// desktop is held, 1 if it could not be. With --ready FILE it also writes "held" (or "not held") to
// the file then: started by the session's desktop process itself (explorer.exe /desktop KEEPER), as
// tools/wine-session.sh does, its end is not seen otherwise.
//
// Run again with --screen WIDTHxHEIGHT, it says whether the session shows its programs a screen of
// that size: 0 if it does, 2 if not. A session whose desktop came too late (as happens now and then
// in the emulated machine) shows a screen of Wine's own making, for as long as it lasts.

#include "platform/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using nimbora::FileHandleTraits;
using nimbora::KernelHandleTraits;
using nimbora::UniqueHandle;

// An emulated machine may take minutes over a desktop.
constexpr DWORD HeldTimeLimitMs = 5 * 60 * 1000;
constexpr std::wstring_view HoldOption = L"--hold";
constexpr std::wstring_view ReadyOption = L"--ready";
constexpr std::wstring_view ScreenOption = L"--screen";

[[noreturn]] void holdDesktop(HANDLE held)
{
    // Asking for the desktop's window waits until the desktop is there.
    if (!::GetDesktopWindow() || !::SetEvent(held)) ::ExitProcess(1);
    for (;;) ::Sleep(INFINITE);
}

int fail(const char* what)
{
    std::fprintf(stderr, "desktop-keeper: %s (error %lu)\n", what, ::GetLastError());
    return 1;
}

int startHolder()
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const UniqueHandle<KernelHandleTraits> held{::CreateEventW(&inheritable, TRUE, FALSE, nullptr)};
    // Not the caller's output: the holder, and the desktop it starts, would keep that open.
    const UniqueHandle<FileHandleTraits> nowhere{::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                                               OPEN_EXISTING, 0, nullptr)};
    if (!held || !nowhere) return fail("cannot make the holder's event or output");

    std::wstring self(MAX_PATH, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    std::wstring commandLine = L"\"" + self + L"\" " + std::wstring{HoldOption} + L" " +
                               std::to_wstring(reinterpret_cast<std::uintptr_t>(held.get()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere.get();
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                          nullptr, &startup, &started))
        return fail("cannot start the holder");
    const UniqueHandle<KernelHandleTraits> holder{started.hProcess};
    const UniqueHandle<KernelHandleTraits> holderThread{started.hThread};

    const HANDLE awaited[] = {held.get(), holder.get()};
    if (::WaitForMultipleObjects(2, awaited, FALSE, HeldTimeLimitMs) == WAIT_OBJECT_0) return 0;
    ::TerminateProcess(holder.get(), 1);
    return fail("the desktop was not made");
}

// Says how the holding went, in a file made whole in one step.
int sayHowItWent(int outcome, const wchar_t* file)
{
    const std::wstring partial = std::wstring{file} + L".partial";
    const char* said = outcome == 0 ? "held" : "not held";
    UniqueHandle<FileHandleTraits> written{::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                         FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD bytes = 0;
    if (!written || !::WriteFile(written.get(), said, static_cast<DWORD>(std::strlen(said)), &bytes, nullptr)) return 1;
    written.reset();
    return ::MoveFileExW(partial.c_str(), file, MOVEFILE_REPLACE_EXISTING) ? outcome : 1;
}

int checkScreen(const wchar_t* expected)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    if (std::to_wstring(width) + L"x" + std::to_wstring(height) == expected) return 0;
    std::fprintf(stderr, "desktop-keeper: the session shows a screen of %dx%d, not %ls\n", width, height, expected);
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && argv[1] == HoldOption)
        holdDesktop(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(argv[2]))));
    if (argc == 3 && argv[1] == ScreenOption) return checkScreen(argv[2]);
    if (argc == 3 && argv[1] == ReadyOption) return sayHowItWent(startHolder(), argv[2]);
    return startHolder();
}
