#include "window/Density.h"

namespace nimbora {
namespace {

// The per-monitor calls arrived with later versions of Windows than the program runs on, so each
// is looked up by name, with the older call that serves when it is missing.
template <typename Function>
Function user32Function(const char* name)
{
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(user32, name))) : nullptr;
}

int screenDpi()
{
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : DesignDpi;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : DesignDpi;
}

} // namespace

int systemDpi()
{
    static const auto getDpiForSystem = user32Function<UINT(WINAPI*)()>("GetDpiForSystem");
    return getDpiForSystem ? static_cast<int>(getDpiForSystem()) : screenDpi();
}

int windowDpi(HWND window)
{
    static const auto getDpiForWindow = user32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : systemDpi();
}

FrameScalingCalls systemFrameScalingCalls()
{
    return {user32Function<HANDLE(WINAPI*)()>("GetThreadDpiAwarenessContext"),
            user32Function<int(WINAPI*)(HANDLE)>("GetAwarenessFromDpiAwarenessContext"),
            user32Function<BOOL(WINAPI*)(HANDLE, HANDLE)>("AreDpiAwarenessContextsEqual"),
            user32Function<BOOL(WINAPI*)(HWND)>("EnableNonClientDpiScaling")};
}

void scaleFrameWithItsScreen(HWND window, const FrameScalingCalls& calls)
{
    // DPI_AWARENESS_PER_MONITOR_AWARE and DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, which the headers
    // leave out for the versions of Windows the program runs on.
    constexpr int PerMonitorAware = 2;
    const auto perMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    if (!calls.threadAwareness || !calls.awarenessOf || !calls.sameAwareness || !calls.scaleFrame) return;
    const HANDLE awareness = calls.threadAwareness();
    if (calls.awarenessOf(awareness) != PerMonitorAware || calls.sameAwareness(awareness, perMonitorAwareV2)) return;
    calls.scaleFrame(window);
}

RECT frameAround(SIZE client, DWORD style, DWORD extendedStyle, int dpi)
{
    static const auto adjustForDpi =
        user32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, client.cx, client.cy};
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, extendedStyle, static_cast<UINT>(dpi)))
        ::AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    return frame;
}

} // namespace nimbora
