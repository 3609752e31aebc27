// The launcher's window moved to a screen of another density. Under Wine every screen has the
// same density and nothing sends WM_DPICHANGED, so the window is made here, inside the test program,
// from the launcher's own code and resources, and the test sends the message as Windows would.

#include "tests/support/Design.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/StandInGame.h"
#include "window/Form1.h"
#include "window/Placement.h"
#include "window/ScreenQuestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <windows.h>

namespace nimbora::test {
namespace {

constexpr UINT MessageDpiChanged = 0x02E0;  // WM_DPICHANGED

// What the frame adds to the client area's width and height at a density, as the system draws it
// for the launcher's kind of window.
SIZE frameAt(int dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame{0, 0, 0, 0};
    if (!adjust || !adjust(&frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0, static_cast<UINT>(dpi)))
        throw std::runtime_error("the system cannot say how large a frame is at another density");
    return {frame.right - frame.left, frame.bottom - frame.top};
}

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

// The launcher started on a screen of that density, as its client area first shows: started once
// for each density, since starting it is what takes the time.
const Picture& launcherStartedAt(int dpi)
{
    static std::map<int, Picture> started;
    if (const auto found = started.find(dpi); found != started.end()) return found->second;
    const TemporaryFolder game{L"nimbora-density"};
    const ScreenDensity density{dpi};
    const RunningLauncher launcher{game.path()};
    RECT client;
    ::GetClientRect(launcher.window(), &client);
    return started[dpi] = settledCapture(launcher.window(), client);
}

// Moved to a screen of another density, the window looks, to the pixel, like the launcher started
// there: it shows that density's pictures, edges and text, not the first density's. After each
// move, the way back included.
TEST_F(WindowInThisProgram, MovedToADensityItLooksLikeTheLauncherStartedThere)
{
    if (!::GetEnvironmentVariableW(L"NIMBORA_DENSITY_PREFIX", nullptr, 0))
        GTEST_SKIP() << "the launcher is started at other densities only in the Wine prefix kept for it";
    ::ShowWindow(window(), SW_SHOWNOACTIVATE);
    RECT at96;
    ::GetWindowRect(window(), &at96);
    for (const int dpi : repetitions(std::vector<int>{120, 144, 96})) {
        SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
        // Captures show only what lies in front: this window steps aside meanwhile.
        ::ShowWindow(window(), SW_HIDE);
        const Picture started = launcherStartedAt(dpi);
        ::ShowWindow(window(), SW_SHOWNOACTIVATE);
        ::SetFocus(control(L"Command1"));  // as in the launcher once it runs
        const SIZE client = atDensity(DesignedClient, dpi);
        moveToDensity(dpi, {at96.left, at96.top, at96.left + client.cx + 16, at96.top + client.cy + 40});
        // The label draws its text over the artwork that the window keeps for it as it draws itself:
        // drawn first, before the window, it must find that artwork all the same.
        ::RedrawWindow(control(L"Label1"), nullptr, nullptr, RDW_UPDATENOW);
        // Wine draws this window's frame for the density the test program started at, so its client
        // area may be larger than the launcher's; the layout's part is compared.
        const Picture moved = crop(shownNow(), 0, 0, started.width, started.height);
        const bool same = samePixels(moved, started);
        if (!same) {
            saveAsBmp(moved, programFolder() / ("moved-to-" + std::to_string(dpi) + "-dpi.bmp"));
            saveAsBmp(started, programFolder() / ("started-at-" + std::to_string(dpi) + "-dpi.bmp"));
        }
        EXPECT_TRUE(same) << "moved, the window differs from the launcher started there in "
                          << boundsOfDifference(moved, started) << " (both saved beside the test program)";
    }
}

// The launcher's window running its own message loop on a thread of its own, as in the launcher:
// once it has been drawn and has nothing more to do, it keeps the picture of the button drawn last.
class WindowWithItsOwnLoop {
public:
    WindowWithItsOwnLoop()
        : thread_([this] {
              Win32Platform platform{L"Nimbora 11 demo"};
              Form1 form{::GetModuleHandleW(nullptr), platform};
              window_ = form.window();
              form.run(SW_SHOWNOACTIVATE);
              window_ = nullptr;
          })
    {
        if (!waitUntil([&] { return window_ != nullptr && isPainted(window_); })) throw std::runtime_error("the window never showed");
    }
    WindowWithItsOwnLoop(const WindowWithItsOwnLoop&) = delete;
    WindowWithItsOwnLoop& operator=(const WindowWithItsOwnLoop&) = delete;
    ~WindowWithItsOwnLoop()
    {
        ::PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }

    HWND window() const { return window_; }

private:
    std::atomic<HWND> window_ = nullptr;
    std::thread thread_;
};

// ABOUT clicked, its box shown and closed, ABOUT pressed and let go again, then the window moved to
// a screen of another density: every button, ABOUT first, shows that density's picture, to the
// pixel as the launcher started there. ABOUT is the button drawn last before the move, whose
// picture the window keeps to draw it again: kept from the first density, it must not be drawn at
// the second.
TEST(WindowMovedAfterAClick, EveryButtonShowsTheNewDensitysPicture)
{
    if (!::GetEnvironmentVariableW(L"NIMBORA_DENSITY_PREFIX", nullptr, 0))
        GTEST_SKIP() << "the launcher is started at other densities only in the Wine prefix kept for it";
    const WindowWithItsOwnLoop form;
    const HWND window = form.window();
    const HWND about = ::GetDlgItem(window, designedId(L"Command1"));
    RECT at96;
    ::GetWindowRect(window, &at96);
    for (const int dpi : repetitions(std::vector<int>{120, 144})) {
        SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
        // Captures show only what lies in front: this window steps aside meanwhile.
        ::ShowWindow(window, SW_HIDE);
        const Picture started = launcherStartedAt(dpi);
        // In front again, as the launcher is when the player clicks it.
        ::ShowWindow(window, SW_SHOWNOACTIVATE);
        bringToFront(window);
        RECT client;
        ::GetClientRect(window, &client);
        settledCapture(window, client);

        ::PostMessageW(about, BM_CLICK, 0, 0);
        HWND box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = visibleWindowOf(::GetCurrentProcessId(), L"#32770")) != nullptr; }))
            << "ABOUT showed no box";
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(waitUntil([&] { return visibleWindowOf(::GetCurrentProcessId(), L"#32770") == nullptr; }))
            << "the box stayed";
        settledCapture(window, client);
        ::SendMessageW(about, BM_SETSTATE, TRUE, 0);
        settledCapture(window, client);
        ::SendMessageW(about, BM_SETSTATE, FALSE, 0);
        settledCapture(window, client);

        const SIZE size = atDensity(DesignedClient, dpi);
        const RECT suggested{at96.left, at96.top, at96.left + size.cx + 16, at96.top + size.cy + 40};
        ::SendMessageW(window, MessageDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        ::GetClientRect(window, &client);
        const Picture moved = crop(settledCapture(window, client), 0, 0, started.width, started.height);
        EXPECT_TRUE(samePixels(moved, started))
            << "moved, the window differs from the launcher started there in " << boundsOfDifference(moved, started);
    }
}

// Moved to a density at which the window would not fit in the screen's work area, it is laid out at
// the largest density at which it fits there, frame included, and lies inside the work area.
TEST_F(WindowInThisProgram, MovedToADensityTooLargeForTheScreenItIsLaidOutAsLargeAsFits)
{
    constexpr int Dpi = 288;
    ::ShowWindow(window(), SW_SHOWNOACTIVATE);
    RECT before;
    ::GetWindowRect(window(), &before);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const SIZE wanted = atDensity(DesignedClient, Dpi);
    ASSERT_GT(wanted.cy, work.bottom - work.top) << "the screen is large enough for the window at " << Dpi << " dpi";

    moveToDensity(Dpi, {before.left, before.top, before.left + wanted.cx, before.top + wanted.cy});
    // The frame Windows draws at that density, and the largest layout that fits with it.
    const SIZE frame = frameAt(Dpi);
    int fitting = Dpi;
    while (atDensity(DesignedClient, fitting).cx + frame.cx > work.right - work.left ||
           atDensity(DesignedClient, fitting).cy + frame.cy > work.bottom - work.top)
        --fitting;
    RECT after;
    ::GetWindowRect(window(), &after);
    EXPECT_TRUE(after.left >= work.left && after.top >= work.top && after.right <= work.right && after.bottom <= work.bottom)
        << "the window " << after << " is not inside the work area " << work;
    EXPECT_EQ(after.right - after.left, atDensity(DesignedClient, fitting).cx + frame.cx);
    EXPECT_EQ(after.bottom - after.top, atDensity(DesignedClient, fitting).cy + frame.cy);
    for (const DesignedControl& expected : Design) {
        SCOPED_TRACE(narrow(expected.name));
        EXPECT_EQ(rectInParentClient(control(expected.name)), atDensity(expected.area, fitting));
    }
    const auto difference = snowButtonAgainstItsPanel(fitting);
    EXPECT_LT(difference.worstMean(), 6.0) << "the Snow button does not show its panel: " << difference;
}

// --- on a monitor whose density is not the system's, with the system's answers faked -------------------

// Under Wine every monitor has the system's density and its work area changes only with a message: here
// the window is told that it lies on a monitor of 120 dpi, where the system's is 96, and, when the test
// says so, that the work area is another.
class FakedScreens : public ScreenQuestions {
public:
    static constexpr int MonitorDpi = 120;
    RECT work{0, 0, 1600, 1200};

    int systemDpi() const override { return DesignDpi; }
    int windowDpi(HWND) const override { return MonitorDpi; }
    RECT workAreaOf(HMONITOR) const override { return work; }
    POINT workspaceOriginOf(HMONITOR) const override { return {0, 0}; }
};

class WindowOnAMonitorOfItsOwnDensity : public ::testing::Test {
protected:
    FakedScreens screens;
    Win32Platform platform{L"Nimbora 11 demo"};
    // Made at the system's density, on the main screen, then moved and laid out as it learns its own.
    Form1 form{::GetModuleHandleW(nullptr), platform, screens};

    HWND window() const { return form.window(); }
    RECT outer() const
    {
        RECT now;
        ::GetWindowRect(window(), &now);
        return now;
    }
    // Where the window opens in that work area at the monitor's density.
    RECT openingPlace() const { return placementOnOpening(screens.screenOf(nullptr, FakedScreens::MonitorDpi)).frame; }
};

TEST_F(WindowOnAMonitorOfItsOwnDensity, IsLaidOutAtTheMonitorsDensityNotTheSystems)
{
    for (const DesignedControl& expected : Design) {
        SCOPED_TRACE(narrow(expected.name));
        EXPECT_EQ(rectInParentClient(::GetDlgItem(window(), designedId(expected.name))),
                  atDensity(expected.area, FakedScreens::MonitorDpi));
    }
    EXPECT_EQ(outer(), openingPlace()) << "not where it opens at the monitor's density";
}

// Moved as it was made, it lies where it opened only once it has been moved: a screen described late
// moves it as one still where it opened, not as one the player moved.
TEST_F(WindowOnAMonitorOfItsOwnDensity, MovedAsItWasMadeItStillFollowsAScreenDescribedLate)
{
    ASSERT_EQ(outer(), openingPlace());
    screens.work = RECT{0, 0, 1280, 900};
    // The window looks at the screen at each tick of a timer of its own: sent here, it looks now.
    ::SendMessageW(window(), WM_TIMER, LateScreenWatch::Timer, 0);
    EXPECT_EQ(outer(), openingPlace()) << "the window stayed where it was, taken for one the player moved";
}

} // namespace
} // namespace nimbora::test
