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
// The window's outer rectangle for a client area of that size, with the frame the system draws at
// that density.
RECT frameAround(SIZE client, DWORD style, DWORD extendedStyle, int dpi);

} // namespace nimbora
