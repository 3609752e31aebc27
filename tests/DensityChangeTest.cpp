// The launcher's window moved to a screen of another density. Under Wine every screen has the
// same density and nothing sends WM_DPICHANGED, so the window is made here, inside the test program,
// from the launcher's own code and resources, and the test sends the message as Windows would.

#include "tests/support/Design.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/PictureCompare.h"
#include "window/Form1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include <windows.h>

namespace nimbora::test {
namespace {

constexpr UINT MessageDpiChanged = 0x02E0;  // WM_DPICHANGED

class WindowInThisProgram : public ::testing::Test {
protected:
    Win32Platform platform{L"Nimbora 11 demo"};
    Form1 form{::GetModuleHandleW(nullptr), platform};

    HWND window() const { return form.window(); }
    HWND control(std::wstring_view name) const { return ::GetDlgItem(window(), designedId(name)); }

    // Draws what is due now, as the message loop would, and captures the client area.
    Picture shownNow() const
    {
        ::RedrawWindow(window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT client;
        ::GetClientRect(window(), &client);
        return capture(window(), client);
    }

    void moveToDensity(int dpi, const RECT& suggested) const
    {
        ::SendMessageW(window(), MessageDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }

    // A part of the client area as shown with a control, then with the control hidden for the moment.
    std::pair<Picture, Picture> shownWithAndWithout(HWND child, const RECT& part) const
    {
        const auto shownThere = [&] {
            return crop(shownNow(), part.left, part.top, part.right - part.left, part.bottom - part.top);
        };
        Picture with = shownThere();
        ::ShowWindow(child, SW_HIDE);
        Picture without = shownThere();
        ::ShowWindow(child, SW_SHOWNA);
        return {std::move(with), std::move(without)};
    }

    // How far the Snow button's face, which has not the focus, differs from the panel painted beneath
    // it: hidden for the moment, it would give the focus away.
    PixelDifference snowButtonAgainstItsPanel(int dpi) const
    {
        const RECT button = atDensity(designed(L"Command4"), dpi);
        const RECT inside{button.left + 4, button.top + 4, button.right - 4, button.bottom - 4};
        const auto [withButton, panel] = shownWithAndWithout(control(L"Command4"), inside);
        return compare(withButton, panel);
    }
};

TEST_F(WindowInThisProgram, OnADenserScreenItIsLaidOutThereWithFocusAndPressAsTheyWere)
{
    ::ShowWindow(window(), SW_SHOWNOACTIVATE);
    RECT client;
    ::GetClientRect(window(), &client);
    ASSERT_EQ(client.right, DesignedClient.cx) << "this test starts on a screen of 96 dpi";
    const HWND rain = control(L"Command3");
    ::SetFocus(rain);
    ::SendMessageW(rain, BM_SETSTATE, TRUE, 0);
    RECT before;
    ::GetWindowRect(window(), &before);
    const Picture at96 = shownNow();

    // Windows suggests where the window goes on the new screen, and about how large it is there.
    const RECT suggested{before.left + 40, before.top + 30, before.left + 40 + 800, before.top + 30 + 920};
    moveToDensity(144, suggested);
    RECT after;
    ::GetWindowRect(window(), &after);
    EXPECT_NEAR(after.left + after.right, suggested.left + suggested.right, 1) << "not where Windows suggested";
    EXPECT_NEAR(after.top + after.bottom, suggested.top + suggested.bottom, 1) << "not where Windows suggested";
    for (const DesignedControl& expected : Design) {
        SCOPED_TRACE(narrow(expected.name));
        EXPECT_EQ(rectInParentClient(control(expected.name)), atDensity(expected.area, 144));
    }
    EXPECT_EQ(::GetFocus(), rain) << "the focus moved";
    EXPECT_TRUE(::SendMessageW(rain, BM_GETSTATE, 0, 0) & BST_PUSHED) << "the button is no longer pressed";

    // Drawn for the new density: the pressed edge is two pixels wide; let go, the face shows the
    // panel painted beneath it, which it could not if either picture were still the 96-dpi one.
    const Picture pressed = shownNow();
    const RECT button = atDensity(designed(L"Command3"), 144);
    const std::uint32_t dark = asPixel(ButtonEdgeDark);
    EXPECT_EQ(pressed.at(button.left, button.top + 60), dark);
    EXPECT_EQ(pressed.at(button.left + 1, button.top + 60), dark) << "the edge is not two pixels wide";
    ::SendMessageW(rain, BM_SETSTATE, FALSE, 0);
    const auto difference = snowButtonAgainstItsPanel(144);
    EXPECT_LT(difference.worstMean(), 6.0) << "the Snow button does not show its panel at 144 dpi: " << difference;

    // Back where it came from, pressed again, it looks exactly as it did.
    ::SendMessageW(rain, BM_SETSTATE, TRUE, 0);
    moveToDensity(96, before);
    EXPECT_TRUE(samePixels(shownNow(), at96)) << "back at 96 dpi the window looks different";
    EXPECT_EQ(::GetFocus(), rain);
}

// The label's text is drawn in the dialog font at the window's density: moved to a screen of 144
// dpi from one of 96, its letters grow by about half (by a quarter at least, whatever the font's
// own rounding).
TEST_F(WindowInThisProgram, TheVersionLabelIsWrittenLargerOnADenserScreen)
{
    ::ShowWindow(window(), SW_SHOWNOACTIVATE);
    RECT at96;
    ::GetWindowRect(window(), &at96);
    // Where the label's text is: the part of the label that differs from what lies beneath it.
    const auto textExtent = [&] {
        const HWND label = control(L"Label1");
        const auto [withText, beneath] = shownWithAndWithout(label, rectInParentClient(label));
        return boundsOfDifference(withText, beneath);
    };
    const RECT text96 = textExtent();
    ASSERT_FALSE(::IsRectEmpty(&text96)) << "no text was drawn at 96 dpi";

    const SIZE client = atDensity(DesignedClient, 144);
    moveToDensity(144, {at96.left, at96.top, at96.left + client.cx + 40, at96.top + client.cy + 60});
    const RECT text144 = textExtent();
    const auto height = [](const RECT& r) { return r.bottom - r.top; };
    const auto width = [](const RECT& r) { return r.right - r.left; };
    EXPECT_GE(height(text144) * 4, height(text96) * 5) << "the text is not taller at 144 dpi";
    EXPECT_GE(width(text144) * 4, width(text96) * 5) << "the text is not wider at 144 dpi";
}

// Custom scaling gives densities between the usual steps of 24 dpi, where the scaled edges fall
// between pixels: one rule rounds them all, and the buttons still cover their panels.
TEST_F(WindowInThisProgram, AtACustomScaleTheEdgesBetweenPixelsAreRoundedByOneRule)
{
    ::ShowWindow(window(), SW_SHOWNOACTIVATE);
    RECT at96;
    ::GetWindowRect(window(), &at96);
    for (const int dpi : {105, 130, 173}) {
        SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
        const SIZE client = atDensity(DesignedClient, dpi);
        const RECT suggested{at96.left, at96.top, at96.left + client.cx + 40, at96.top + client.cy + 60};
        moveToDensity(dpi, suggested);
        for (const DesignedControl& expected : Design) {
            SCOPED_TRACE(narrow(expected.name));
            EXPECT_EQ(rectInParentClient(control(expected.name)), atDensity(expected.area, dpi));
        }
        const auto difference = snowButtonAgainstItsPanel(dpi);
        EXPECT_LT(difference.worstMean(), 6.0) << "the Snow button does not show its panel: " << difference;
    }
}

} // namespace
} // namespace nimbora::test
