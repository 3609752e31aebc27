// A stand-in for the game. It appends one line to "game-starts.log" beside its own file, telling
// how it was started: its process id and that of the process that started it, when it began to
// run, its command line, the show mode it was given, its working directory and the settings it
// found in "rna.ini", on one line. Tests
// and the benchmark read that line. With the environment variable NIMBORA_DEMO_GAME set it then
// shows a window with those settings, as the game would show itself; otherwise it ends at once.

#include "platform/UniqueHandle.h"

#include <windows.h>

#include <winternl.h>

#include <string>

namespace {

std::string toUtf8(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                          nullptr);
    return result;
}

std::wstring currentDirectory()
{
    std::wstring directory(::GetCurrentDirectoryW(0, nullptr), L'\0');
    directory.resize(::GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
    return directory;
}

std::wstring ownFolder()
{
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The settings file as the game finds it at start (its first 4 KiB).
std::string readSettings()
{
    const nimbora::UniqueFile file{::CreateFileW(L"rna.ini", GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, 0, nullptr)};
    if (!file) return "(none)";
    char buffer[4096];
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return "(unreadable)";
    return {buffer, read};
}

std::string onOneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string showMode()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return "default";
    return std::to_string(startup.wShowWindow);
}

// The process that started this one, as Windows keeps it (NtQueryInformationProcess, the documented
// way to ask); 0 where it does not say.
unsigned long long parentProcessId()
{
    using Query = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION information{};
    if (!query || query(::GetCurrentProcess(), ProcessBasicInformation, &information, sizeof information, nullptr) < 0)
        return 0;
    return information.InheritedFromUniqueProcessId;
}

std::string startRecord(long long startedAt, const std::string& settings)
{
    return "pid=" + std::to_string(::GetCurrentProcessId()) + "\tparent=" + std::to_string(parentProcessId()) +
           "\tstartedAt=" + std::to_string(startedAt) +
           "\tcommandLine=" + toUtf8(::GetCommandLineW()) +
           "\tshow=" + showMode() + "\tdirectory=" + toUtf8(currentDirectory()) + "\tsettings=" + onOneLine(settings) +
           "\r\n";
}

void appendToLog(const std::string& line)
{
    const std::wstring path = ownFolder() + L"game-starts.log";
    // Appending with one write keeps lines whole when several copies start at once. A reader
    // may hold the file for a moment; the record must not be lost for that.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const nimbora::UniqueFile log{::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (log) {
            DWORD written = 0;
            ::WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            return;
        }
        ::Sleep(10);
    }
}

struct GameWindowText {
    std::wstring text;
};

LRESULT CALLBACK gameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(window, &paint);
        RECT client;
        ::GetClientRect(window, &client);
        ::FillRect(dc, &client, reinterpret_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::SetBkMode(dc, TRANSPARENT);
        const auto* shown = reinterpret_cast<const GameWindowText*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        ::InflateRect(&client, -40, -40);
        ::DrawTextW(dc, shown->text.c_str(), -1, &client, DT_LEFT | DT_TOP | DT_WORDBREAK);
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

int showGameWindow(HINSTANCE instance, int showCommand, const std::string& settings)
{
    std::wstring settingsText(settings.size(), L'\0');
    settingsText.resize(static_cast<std::size_t>(::MultiByteToWideChar(
        CP_UTF8, 0, settings.data(), static_cast<int>(settings.size()), settingsText.data(),
        static_cast<int>(settingsText.size()))));
    GameWindowText shown{L"Stand-in for the FIFA 11 demo\n\nStarted as: " + std::wstring{::GetCommandLineW()} +
                         L"\nFolder: " + currentDirectory() + L"\n\nSettings in rna.ini:\n" + settingsText};

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = gameWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"NimboraStandInGame";
    ::RegisterClassW(&windowClass);
    const HWND window = ::CreateWindowW(windowClass.lpszClassName, L"FIFA 11 demo (stand-in)", WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, &shown);
    ::ShowWindow(window, showCommand);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // When it began to run, on the performance counter that all processes share.
    LARGE_INTEGER startedAt;
    ::QueryPerformanceCounter(&startedAt);
    const std::string settings = readSettings();
    appendToLog(startRecord(startedAt.QuadPart, settings));
    if (::GetEnvironmentVariableW(L"NIMBORA_DEMO_GAME", nullptr, 0) == 0) return 0;
    return showGameWindow(instance, showCommand, settings);
}
