#pragma once

#include <windows.h>

#include <algorithm>

namespace nimbora {

// The layout and the pictures are made for screens of 96 dots per inch. At another density every
// rectangle is its 96-dpi rectangle scaled by D/96 and rounded outward, to the smallest whole
// pixels that cover it: what covers an area at 96 dpi then covers it at every density (a button
// its painted panel, with no sliver of the panel's edge beside it). This is the one place where
// lengths meet the density.
inline constexpr int DesignDpi = 96;
// On a screen too small for the design, the window is laid out smaller, but never below half its size.
inline constexpr int SmallestDpi = DesignDpi / 2;

constexpr int scaledDown(int length, int dpi) { return length * dpi / DesignDpi; }
constexpr int scaledUp(int length, int dpi) { return (length * dpi + DesignDpi - 1) / DesignDpi; }

// A rectangle of the layout at 96 dpi, at the given density.
constexpr RECT atDensity(const RECT& at96, int dpi)
{
    return {scaledDown(at96.left, dpi), scaledDown(at96.top, dpi), scaledUp(at96.right, dpi),
            scaledUp(at96.bottom, dpi)};
}

// A line one pixel wide at 96 dpi: round(D/96) pixels, never less than one.
constexpr int lineWidthAt(int dpi) { return std::max(1, (dpi + DesignDpi / 2) / DesignDpi); }

// A length at 96 dpi, rounded to the nearest whole pixel at the given density.
constexpr int roundedAt(int length, int dpi) { return (length * dpi + DesignDpi / 2) / DesignDpi; }

// The density the system gives new windows on its main screen.
int systemDpi();
// The density of the screen the window is on.
int windowDpi(HWND window);
// The calls of user32 that say how this thread follows the screen's density, and ask for a window's
// frame to be drawn at its screen's; each null where this Windows lacks it.
struct FrameScalingCalls {
    HANDLE(WINAPI* threadAwareness)();           // GetThreadDpiAwarenessContext
    int(WINAPI* awarenessOf)(HANDLE);             // GetAwarenessFromDpiAwarenessContext
    BOOL(WINAPI* sameAwareness)(HANDLE, HANDLE);  // AreDpiAwarenessContextsEqual
    BOOL(WINAPI* scaleFrame)(HWND);               // EnableNonClientDpiScaling
};
FrameScalingCalls systemFrameScalingCalls();

// For WM_NCCREATE. A window aware of each screen's density, but not in the second way (Windows 10
// 1607, or 1703 and later where the manifest's "PerMonitorV2" is not taken), has its frame drawn at
// the main screen's density unless it asks: on a screen of another density its caption and borders
// would not be the size the layout reckons with. The second way (1703 on) scales the frame by itself;
// Windows before 10 has nothing to ask.
void scaleFrameWithItsScreen(HWND window, const FrameScalingCalls& calls = systemFrameScalingCalls());

// The window's outer rectangle for a client area of that size, with the frame the system draws at
// that density.
RECT frameAround(SIZE client, DWORD style, DWORD extendedStyle, int dpi);

} // namespace nimbora
