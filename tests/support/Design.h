#pragma once

#include "platform/Picture.h"

#include <windows.h>

#include <array>
#include <iosfwd>
#include <string_view>

namespace nimbora::test {

// The window as it was designed, in pixels of the client area at 96 dpi: written down here once,
// not read from the program's own layout table, so that a wrong table cannot pass.
struct DesignedControl {
    std::wstring_view name;
    RECT area;
    std::wstring_view text;
};

inline constexpr SIZE DesignedClient{507, 578};
inline const std::array<DesignedControl, 5> Design{{
    // The buttons' texts are never drawn: they name the buttons for whatever reads them.
    {L"Command1", {408, 552, 408 + 73, 552 + 17}, L"About: what this launcher does and who made it"},
    {L"Command2", {16, 128, 16 + 473, 128 + 129}, L"Fine: start the demo in fine weather"},
    {L"Command3", {16, 264, 16 + 473, 264 + 129}, L"Rain: start the demo in the rain"},
    {L"Command4", {16, 400, 16 + 473, 400 + 129}, L"Snow: start the demo in the snow"},
    {L"Label1", {328, 552, 328 + 89, 552 + 17}, L"Version 1.0.9.26"},
}};

RECT designed(std::wstring_view name);
// The control's id, by which the test finds it in the window.
int designedId(std::wstring_view name);

// A 96-dpi rectangle on a screen of the given density: scaled by dpi/96 and widened to the whole
// pixels that cover it.
RECT atDensity(const RECT& at96, int dpi);
SIZE atDensity(SIZE at96, int dpi);
// An edge one pixel wide at 96 dpi: round(dpi / 96) pixels, at least one.
int edgeWidthAt(int dpi);

// How sharp a picture is: the mean difference between neighbouring pixels, across and down, over
// the three colours.
double meanGradient(const Picture& picture);

// A picture enlarged or shrunk by interpolating between its pixels (bilinear), as a window
// stretched as a bitmap looks.
Picture stretched(const Picture& picture, int width, int height);

} // namespace nimbora::test

// Compared and printed as a whole, in the tests' assertions.
bool operator==(const RECT& one, const RECT& other);
std::ostream& operator<<(std::ostream& out, const RECT& rect);
