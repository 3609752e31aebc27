// The floors the launcher is measured against. Without arguments: an empty window of the
// launcher's client size at the screen's density, frame and place, and nothing else (the start-up
// and memory floor). It notes the same stages of its start-up as the launcher's timing build.
// With "lean": the same, leaving out the input method before any window is made, as a program that
// takes no text may (the launcher does). With "launch": the same window with one plain button where the Rain button is, which copies
// "rain.weather" over "rna.ini" and starts "fifa.exe" with the plainest calls (the click floor).

#include "platform/UniqueHandle.h"
#include "window/StartStamps.h"

#include <windows.h>

#include <string_view>

namespace {

// At 96 dpi; at another density scaled with it.
constexpr int ClientWidth = 507;
constexpr int ClientHeight = 578;
constexpr RECT RainButton{16, 264, 16 + 473, 264 + 129};

int screenDpi()
{
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

int scaled(int length, int dpi) { return (length * dpi + 95) / 96; }
constexpr int RainButtonId = 103;
constexpr DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// A colour no other window shows, so that the benchmark sees when this one is painted.
constexpr COLORREF Ground = RGB(0x12, 0x34, 0x56);

void launchRain()
{
    ::CopyFileW(L"rain.weather", L"rna.ini", FALSE);
    wchar_t path[MAX_PATH];
    ::GetFullPathNameW(L"fifa.exe", MAX_PATH, path, nullptr);
    wchar_t commandLine[] = L"fifa.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION started{};
    if (::CreateProcessW(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
    }
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == RainButtonId && HIWORD(wParam) == BN_CLICKED) {
        launchRain();
        return 0;
    }
    if (message == WM_PAINT) {
        const LRESULT painted = ::DefWindowProcW(window, message, wParam, lParam);
        nimbora::stamps::note(nimbora::stamps::Painted);
        return painted;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// As the launcher does it, for every thread of the process.
void leaveOutTheInputMethod()
{
    using ImmDisableImeFunction = BOOL(WINAPI*)(DWORD);
    const HMODULE imm = ::GetModuleHandleW(L"imm32.dll");
    const auto found = imm ? ::GetProcAddress(imm, "ImmDisableIME") : nullptr;
    if (found) reinterpret_cast<ImmDisableImeFunction>(reinterpret_cast<void (*)()>(found))(static_cast<DWORD>(-1));
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int showCommand)
{
    nimbora::stamps::note(nimbora::stamps::Entered);
    if (std::wstring_view{arguments} == L"lean") leaveOutTheInputMethod();
    const nimbora::UniqueHandle<nimbora::GdiObjectTraits<HBRUSH>> ground{::CreateSolidBrush(Ground)};
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ground.get();
    windowClass.lpszClassName = L"NimboraFloor";
    ::RegisterClassExW(&windowClass);

    const int dpi = screenDpi();
    RECT frame{0, 0, scaled(ClientWidth, dpi), scaled(ClientHeight, dpi)};
    ::AdjustWindowRectEx(&frame, Style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    nimbora::stamps::note(nimbora::stamps::ScreenRead);
    const HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Floor", Style,
                                          work.left + (work.right - work.left - width) / 2,
                                          work.top + (work.bottom - work.top - height) / 2, width, height, nullptr,
                                          nullptr, instance, nullptr);
    if (std::wstring_view{arguments} == L"launch")
        ::CreateWindowExW(0, L"Button", L"Rain", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                          RainButton.left * dpi / 96, RainButton.top * dpi / 96,
                          scaled(RainButton.right - RainButton.left, dpi), scaled(RainButton.bottom - RainButton.top, dpi),
                          window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(RainButtonId)), instance, nullptr);
    nimbora::stamps::note(nimbora::stamps::WindowCreated);
    ::ShowWindow(window, showCommand);
    nimbora::stamps::note(nimbora::stamps::Shown);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
