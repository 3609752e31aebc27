/*
 * Compares the window of a running launcher with the design scaled to a given density, partly by
 * control rectangles and partly by pixels captured from the screen. Expected positions come from
 * the design table through atDensity, and actual ones from the live window. The pixel checks hide
 * controls for a moment, so the window must be visible and uncovered while they run.
 */
#include "tests/support/LayoutChecks.h"

#include "tests/support/Design.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/PictureCompare.h"
#include "window/Layout.h"

#include <gtest/gtest.h>

#include <iostream>
#include <utility>

namespace nimbora::test {
namespace {

HWND control(HWND window, std::wstring_view name) { return ::GetDlgItem(window, designedId(name)); }

} // namespace

void expectTheDesignScaled(HWND window, int layoutDpi)
{
    RECT client;
    ::GetClientRect(window, &client);
    const SIZE expectedClient = atDensity(DesignedClient, layoutDpi);
    EXPECT_EQ(client.right, expectedClient.cx);
    EXPECT_EQ(client.bottom, expectedClient.cy);
    for (const DesignedControl& expected : Design) {
        SCOPED_TRACE(narrow(expected.name));
        EXPECT_EQ(rectInParentClient(control(window, expected.name)), atDensity(expected.area, layoutDpi));
    }

    // Command1 lies above the label where they overlap: its edge, not the label, shows there.
    const int edge = edgeWidthAt(layoutDpi);
    const RECT about = atDensity(designed(L"Command1"), layoutDpi);
    // The picture starts at the button's own corner, so x from 0 to edge - 1 is its left edge.
    const Picture shown = settledCapture(window, about);
    const std::uint32_t light = asPixel(ButtonEdgeLight);
    for (int y = edge; y < shown.height - edge; ++y)
        for (int x = 0; x < edge; ++x) EXPECT_EQ(shown.at(x, y), light) << "ABOUT's edge at " << x << "," << y;
}

void expectEachWeatherButtonInRegisterWithItsPanel(HWND window, int layoutDpi)
{
    const int edge = edgeWidthAt(layoutDpi);
    for (const wchar_t* name : {L"Command2", L"Command3", L"Command4"}) {
        SCOPED_TRACE(narrow(name));
        const HWND button = control(window, name);
        // The face inside the edge, with a pixel more to spare: where the button shows its picture.
        RECT face = atDensity(designed(name), layoutDpi);
        ::InflateRect(&face, -(edge + 1), -(edge + 1));
        // One pixel wider than the face on each side, which leaves room to shift the comparison,
        // yet still inside the button's edge: with an edge of 2, the face is inset by 3 and this
        // by 2.
        const RECT around{face.left - 1, face.top - 1, face.right + 1, face.bottom + 1};
        const Picture withButton = settledCapture(window, around);
        ::ShowWindow(button, SW_HIDE);
        const Picture panel = captureWhen(window, around, [&](const Picture& shown) { return !samePixels(shown, withButton); });
        ::ShowWindow(button, SW_SHOWNA);
        // The button must be back on the screen before the next capture.
        captureWhen(window, around, [&](const Picture& shown) { return samePixels(shown, withButton); });

        const int width = face.right - face.left;
        const int height = face.bottom - face.top;
        // Offset 1,1 in the panel is the face's own place; the shifts below use offsets 0 to 2.
        const Picture buttonFace = crop(withButton, 1, 1, width, height);
        const double inPlace = compare(buttonFace, panel, 1, 1).worstMean();
        std::cout << narrow(name) << " at " << layoutDpi << " dpi against its panel: " << compare(buttonFace, panel, 1, 1)
                  << "\n";
        EXPECT_LT(inPlace, 6.0);
        // Strictly less, so a tie with a neighbouring position fails too.
        for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
            EXPECT_LT(inPlace, compare(buttonFace, panel, 1 + dx, 1 + dy).worstMean())
                << "a pixel off fits better: " << dx << "," << dy;
    }
}

void expectTheWholeLabelLeftOfCommand1(HWND window, int layoutDpi)
{
    // The text is measured with Command1 hidden, so a covered end still counts. The right side is
    // exclusive, so text may end directly against the button.
    const RECT text = labelTextOf(window, control(window, L"Label1"), control(window, L"Command1"));
    EXPECT_FALSE(::IsRectEmpty(&text)) << "no text";
    EXPECT_LE(text.right, atDensity(designed(L"Command1"), layoutDpi).left) << "Command1 covers the end of the text " << text;
}

} // namespace nimbora::test
