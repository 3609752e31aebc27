#pragma once

#include <windows.h>

namespace nimbora::test {

// Checks of the real launcher's window at the density its layout is drawn at, which is the screen's,
// or less where the screen is too small for it. Each reports through GoogleTest's assertions.

// The client area and every control where the design puts them, scaled; Command1 above the label.
void expectTheDesignScaled(HWND window, int layoutDpi);
// Each weather button lies over its painted panel: with the button hidden the window shows nearly
// the same, and the two agree best where they are, not a pixel to any side.
void expectEachWeatherButtonInRegisterWithItsPanel(HWND window, int layoutDpi);
// The label's whole text shows, left of Command1.
void expectTheWholeLabelLeftOfCommand1(HWND window, int layoutDpi);

} // namespace nimbora::test
