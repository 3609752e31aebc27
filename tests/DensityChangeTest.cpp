// The launcher's window moved to a screen of another density. Under Wine every screen has the
// same density and nothing sends WM_DPICHANGED, so the window is made here, inside the test program,
// from the launcher's own code and resources, and the test sends the message as Windows would.

#include "tests/support/Design.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/PictureCompare.h"
#include "window/Form1.h"

#include <gtest/gtest.h>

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

    // Windows suggests where the window goes on the new screen.
    const RECT suggested{before.left + 40, before.top + 30, before.left + 40 + 800, before.top + 30 + 920};
    moveToDensity(144, suggested);
    RECT after;
    ::GetWindowRect(window(), &after);
    EXPECT_EQ(after, suggested) << "the window is not where Windows suggested";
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
    // Snow, which has not the focus: hidden, it would give the focus away.
    const HWND snow = control(L"Command4");
    const RECT snowButton = atDensity(designed(L"Command4"), 144);
    const RECT inside{snowButton.left + 4, snowButton.top + 4, snowButton.right - 4, snowButton.bottom - 4};
    const Picture withButton = crop(shownNow(), inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top);
    ::ShowWindow(snow, SW_HIDE);
    const Picture panel = crop(shownNow(), inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top);
    ::ShowWindow(snow, SW_SHOWNA);
    const auto difference = compare(withButton, panel);
    EXPECT_LT(difference.worstMean(), 6.0) << "the Snow button does not show its panel at 144 dpi: " << difference;

    // Back where it came from, pressed again, it looks exactly as it did.
    ::SendMessageW(rain, BM_SETSTATE, TRUE, 0);
    moveToDensity(96, before);
    EXPECT_TRUE(samePixels(shownNow(), at96)) << "back at 96 dpi the window looks different";
    EXPECT_EQ(::GetFocus(), rain);
}

} // namespace
} // namespace nimbora::test
