// The real launcher on screens too small for it at their density, and on a screen that changes
// size while it runs. small-screens.sh runs this program once per screen, each a private X display
// with a Wine session of its own at its density (a Wine session stays with the display it started
// on); the screen that changes size is a Wine desktop, whose size a program may change.

#include "tests/support/Design.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/StandInGame.h"
#include "tests/support/XDisplay.h"
#include "window/AboutMessage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbora::test {
namespace {

const std::string SnowPreset = "[Weather]\r\nType=Snow\r\n";

RECT workAreaOf(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

int screenDpi()
{
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

SIZE sizeOf(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// What the window's frame adds to its client area.
SIZE frameOf(HWND window)
{
    RECT frame, client;
    ::GetWindowRect(window, &frame);
    ::GetClientRect(window, &client);
    return {sizeOf(frame).cx - client.right, sizeOf(frame).cy - client.bottom};
}

// The largest density, from the screen's down to half the design's, at which the design scaled fits
// in the work area with the frame.
int largestFitting(int screen, SIZE frame, const RECT& work)
{
    int dpi = screen;
    while (dpi > 48 && (atDensity(DesignedClient, dpi).cx + frame.cx > sizeOf(work).cx ||
                        atDensity(DesignedClient, dpi).cy + frame.cy > sizeOf(work).cy))
        --dpi;
    return dpi;
}

// The screen that small-screens.sh made, as WIDTHxHEIGHT; nullopt when it made none.
std::optional<SIZE> givenScreen()
{
    wchar_t given[32] = {};
    SIZE screen{};
    if (!::GetEnvironmentVariableW(L"NIMBORA_SMALL_SCREEN", given, 32) ||
        std::swscanf(given, L"%ldx%ld", &screen.cx, &screen.cy) != 2)
        return std::nullopt;
    return screen;
}

RECT primaryMonitor()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcMonitor;
}

// A rectangle of that size centred in the area, rounded towards its top-left corner.
RECT centredIn(const RECT& area, SIZE size)
{
    const LONG left = area.left + (sizeOf(area).cx - size.cx) / 2, top = area.top + (sizeOf(area).cy - size.cy) / 2;
    return {left, top, left + size.cx, top + size.cy};
}

// What the tests say of a Wine session that shows another screen than the one it was given;
// small-screens.sh looks for it.
constexpr const char* WinesOwnScreen = "the Wine session shows a screen of its own making:";

// Whether the main screen this program sees has the size it was given.
bool seesScreen(SIZE screen)
{
    const SIZE seen = sizeOf(primaryMonitor());
    return seen.cx == screen.cx && seen.cy == screen.cy;
}

// --- the launcher as a player starts it ---------------------------------------------------------------

BOOL CALLBACK findLauncherWindow(HWND window, LPARAM result)
{
    if (!::IsWindowVisible(window) || !windowText(window).starts_with(L"Nimbora 11 demo by ")) return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

// A visible top-level window whose title begins with the launcher's, of any process.
HWND launcherWindowOfAnyProcess()
{
    HWND found = nullptr;
    ::EnumWindows(findLauncherWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The part of a picture at that rectangle of its own coordinates; nullopt where it runs outside.
std::optional<Picture> cutFrom(const Picture& whole, const RECT& part)
{
    if (part.left < 0 || part.top < 0 || part.right > whole.width || part.bottom > whole.height) return std::nullopt;
    Picture cut{part.right - part.left, part.bottom - part.top, {}};
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) cut.pixels.push_back(whole.at(x, y));
    return cut;
}

// small-screens.sh started the launcher from the shell before any other program of a new session,
// as a player does. What the X server shows of it is what the player sees, whatever Wine reports
// inside: the whole window on the screen, in its work area, laid out as large as fits there, and
// ABOUT and the version label on the screen as the window draws them.
TEST(PlayerStart, TheWholeWindowShowsOnTheXScreenWithAboutAndTheLabel)
{
    const auto screen = givenScreen();
    if (!screen || !::GetEnvironmentVariableW(L"NIMBORA_PLAYER_START", nullptr, 0))
        GTEST_SKIP() << "run by small-screens.sh, after it started the launcher as a player does";
    // A session whose desktop process never describes the X screen shows every program a screen of
    // Wine's own making, and no program can do better there; small-screens.sh starts a new session.
    // The launcher's window shows, so the desktop is made: the real screen is known within seconds
    // or never.
    ASSERT_TRUE(waitUntil([&] { return seesScreen(*screen); }, std::chrono::seconds(5)))
        << WinesOwnScreen << " " << primaryMonitor() << " and never the X screen";
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = launcherWindowOfAnyProcess()) != nullptr; }))
        << "the launcher that small-screens.sh started shows no window";

    const RECT xScreen = xdisplay::screen();
    ASSERT_EQ(sizeOf(xScreen).cx, screen->cx);
    ASSERT_EQ(sizeOf(xScreen).cy, screen->cy);
    const RECT xWork = xdisplay::workArea();
    // As large as fits and centred in the work area: where it opens on that screen, or where it has
    // moved by now if it opened before Wine knew the screen.
    const SIZE frame = frameOf(window);
    const SIZE client = atDensity(DesignedClient, largestFitting(screenDpi(), frame, xWork));
    const RECT opening = centredIn(xWork, {client.cx + frame.cx, client.cy + frame.cy});
    RECT outer;
    EXPECT_TRUE(waitUntil([&] { return ::GetWindowRect(window, &outer) && outer == opening; }))
        << "the window lies at " << outer << ", not at " << opening << ", as large as fits and centred in the work area";
    RECT drawn;
    ::GetClientRect(window, &drawn);
    settledCapture(window, drawn);
    const auto xWindow = xdisplay::windowTitled("^Nimbora 11 demo by ");
    ASSERT_TRUE(xWindow) << "the X server shows no window of the launcher";
    std::cout << "X screen " << xScreen << ", work area " << xWork << "; the launcher's X window " << *xWindow
              << ", as Wine reports it " << outer << "\n";
    EXPECT_EQ(*xWindow, outer) << "the X window is not where Wine says the window is";
    EXPECT_TRUE(inside(*xWindow, xWork)) << "the X window " << *xWindow << " runs out of the work area " << xWork;

    const Picture shown = xdisplay::screenshot();
    for (const wchar_t* name : {L"Command1", L"Label1"}) {
        SCOPED_TRACE(narrow(name));
        const HWND control = ::GetDlgItem(window, designedId(name));
        RECT onScreen;
        ::GetWindowRect(control, &onScreen);
        const auto onX = cutFrom(shown, onScreen);
        ASSERT_TRUE(onX) << "it lies at " << onScreen << ", not all of it on the X screen";
        EXPECT_TRUE(samePixels(*onX, capture(window, rectInParentClient(control))))
            << "the X screen does not show what the window draws there";
    }

    // The player closes it; the tests that follow start launchers of their own.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return !::IsWindow(window); })) << "the launcher did not close";
}

// The launcher in a game folder, on a screen that small-screens.sh made.
class OnThisScreen : public ::testing::Test {
protected:
    TemporaryFolder game{L"nimbora-screen"};
    std::unique_ptr<RunningLauncher> launcher;

    void SetUp() override
    {
        const auto screen = givenScreen();
        if (!screen) GTEST_SKIP() << "run by small-screens.sh, on a screen made for it";
        ASSERT_TRUE(waitUntil([&] { return seesScreen(*screen); }))
            << WinesOwnScreen << " " << primaryMonitor() << ", not the one it was given";
        writeBytes(game / L"fine.weather", "[Weather]\r\nType=Fine\r\n");
        writeBytes(game / L"rain.weather", "[Weather]\r\nType=Rain\r\n");
        writeBytes(game / L"snow.weather", SnowPreset);
        installStandInGame(game.path());
    }

    void start() { launcher = std::make_unique<RunningLauncher>(game.path()); }
    HWND window() const { return launcher->window(); }
    HWND control(std::wstring_view name) const { return launcher->control(designedId(name)); }
};

// --- a private X screen of its own -------------------------------------------------------------------

using SmallScreen = OnThisScreen;

TEST_F(SmallScreen, TheWholeWindowLiesInTheWorkAreaLaidOutAsLargeAsFitsAndWorks)
{
    start();
    const RECT work = workAreaOf(window());
    const int dpi = screenDpi();
    const SIZE frame = frameOf(window());
    std::cout << "screen at " << dpi << " dpi, work area " << work << "\n";
    ASSERT_GT(atDensity(DesignedClient, dpi).cy + frame.cy, sizeOf(work).cy)
        << "this screen is large enough for the window at its density: nothing to try here";
    const int fitting = largestFitting(dpi, frame, work);
    std::cout << "laid out as at " << fitting << " dpi\n";

    RECT outer;
    ::GetWindowRect(window(), &outer);
    EXPECT_TRUE(inside(outer, work)) << "the window " << outer << " runs out of the work area " << work;
    EXPECT_NEAR(outer.left + outer.right, work.left + work.right, 1) << "not centred in the work area";
    EXPECT_NEAR(outer.top + outer.bottom, work.top + work.bottom, 1) << "not centred in the work area";
    expectTheDesignScaled(window(), fitting);
    expectEachWeatherButtonInRegisterWithItsPanel(window(), fitting);
    expectTheWholeLabelLeftOfCommand1(window(), fitting);

    clickCentreOf(control(L"Command4"));
    ASSERT_EQ(waitForGameStarts(game.path(), 1).size(), 1u) << "a click on Snow launched nothing";
    EXPECT_EQ(fileContent(game / L"rna.ini"), SnowPreset);
    EXPECT_EQ(waitForGameStarts(game.path(), 1)[0].settings, asRecorded(SnowPreset));

    clickCentreOf(control(L"Command1"));
    const HWND box = launcher->waitForMessageBox();
    EXPECT_EQ(windowText(::GetDlgItem(box, 0xFFFF)), AboutText);
    pressKey(VK_ESCAPE);
    EXPECT_TRUE(waitUntil([&] { return !launcher->hasMessageBox(); })) << "the About box did not close";
}

// --- a Wine desktop, which a program may resize ------------------------------------------------------

// The size of the screen for a scope, as a program may set it (here, in a Wine desktop); back to
// what it was when the scope ends.
class ScreenSize {
public:
    ScreenSize(int width, int height)
    {
        previous_.dmSize = sizeof previous_;
        if (!::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &previous_))
            throw std::runtime_error("cannot read the screen's size");
        set(width, height);
    }
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
    ~ScreenSize()
    {
        try {
            set(static_cast<int>(previous_.dmPelsWidth), static_cast<int>(previous_.dmPelsHeight));
        } catch (const std::exception&) {
            // The session ends after this program; its desktop goes with it.
        }
    }

    static void set(int width, int height)
    {
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        if (::ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL)
            throw std::runtime_error("the screen cannot be made " + std::to_string(width) + "x" + std::to_string(height));
    }

private:
    DEVMODEW previous_{};
};

using ChangingScreen = OnThisScreen;

// The screen made 800x600 under the launcher, which hears of it as its next message: once it has
// answered one more, it has seen to it. Returns the work area then.
RECT shrinkTheScreenUnder(HWND window)
{
    ScreenSize::set(800, 600);
    RECT work{};
    if (!waitUntil([&] {
            work = workAreaOf(window);
            return sizeOf(work).cy == 600;
        }))
        throw std::runtime_error("the screen did not change");
    waitForAnAnswerFrom(window);
    return work;
}

// What Wine tells its programs of the main screen's work area, changed for a scope the way Wine's
// desktop process tells them of a screen it came to know only after they opened their windows: in
// the registry, where every program looks again once the registry says the screens changed, with no
// message to any window. Put back when the scope ends (a new session describes the screen anew in any
// case).
class LateWorkArea {
public:
    explicit LateWorkArea(const RECT& work) : key_(primaryMonitorKey() + L"\\" + std::wstring{WorkAreaProperty})
    {
        previous_ = read();
        write(work);
    }
    LateWorkArea(const LateWorkArea&) = delete;
    LateWorkArea& operator=(const LateWorkArea&) = delete;
    ~LateWorkArea()
    {
        try {
            write(previous_);
        } catch (const std::exception&) {
            // The session ends after this program; the next one describes its screen anew.
        }
    }

private:
    // Where Wine keeps each monitor, and the two properties it keeps of it: its rectangle and its
    // work area (DEVPROPKEY {233a9ef3-...}, 3 and 4).
    static constexpr const wchar_t* Monitors = L"System\\CurrentControlSet\\Enum\\DISPLAY";
    static constexpr const wchar_t* RectangleProperty = L"Properties\\{233a9ef3-afc4-4abd-b564-c32f21f1535b}\\0003";
    static constexpr const wchar_t* WorkAreaProperty = L"Properties\\{233a9ef3-afc4-4abd-b564-c32f21f1535b}\\0004";
    static constexpr DWORD RectangleType = 0xFFFF1003;  // a property of binary data, as Wine stores it

    static std::vector<std::wstring> subkeysOf(const std::wstring& key)
    {
        std::vector<std::wstring> names;
        HKEY opened = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &opened) != ERROR_SUCCESS)
            return names;
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            if (::RegEnumKeyExW(opened, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, length);
        }
        ::RegCloseKey(opened);
        return names;
    }

    static std::optional<RECT> rectangleAt(const std::wstring& key)
    {
        HKEY opened = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::nullopt;
        RECT rect{};
        DWORD size = sizeof rect;
        const LONG read = ::RegQueryValueExW(opened, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&rect), &size);
        ::RegCloseKey(opened);
        if (read != ERROR_SUCCESS || size != sizeof rect) return std::nullopt;
        return rect;
    }

    // The monitor at the screen's top-left corner, the main one.
    static std::wstring primaryMonitorKey()
    {
        for (const std::wstring& model : subkeysOf(Monitors)) {
            for (const std::wstring& instance : subkeysOf(std::wstring{Monitors} + L"\\" + model)) {
                const std::wstring key = std::wstring{Monitors} + L"\\" + model + L"\\" + instance;
                const auto rect = rectangleAt(key + L"\\" + RectangleProperty);
                if (rect && rect->left == 0 && rect->top == 0) return key;
            }
        }
        throw std::runtime_error("Wine keeps no main monitor in the registry");
    }

    RECT read() const
    {
        const auto rect = rectangleAt(key_);
        if (!rect) throw std::runtime_error("cannot read the work area Wine keeps");
        return *rect;
    }

    void write(const RECT& work) const
    {
        if (::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key_.c_str(), nullptr, RectangleType, &work, sizeof work) != ERROR_SUCCESS)
            throw std::runtime_error("cannot change the work area Wine keeps");
        // Wine's programs look at their screens again when this key was written after they last did.
        const DWORD touched = 1;
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\VIDEO", L"NimboraScreenChanged", REG_DWORD, &touched,
                          sizeof touched);
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\VIDEO", L"NimboraScreenChanged");
    }

    std::wstring key_;
    RECT previous_{};
};

// The screen is described late (a slow session's desktop), and no message says so: the window that
// is still where it opened goes where it would have opened on the screen now known, centred in its
// work area and laid out as large as fits there.
TEST_F(ChangingScreen, AScreenDescribedLateMovesTheWindowThatIsStillWhereItOpened)
{
    const ScreenSize large{1024, 768};
    start();
    const int dpi = screenDpi();
    const SIZE frame = frameOf(window());
    const RECT known{0, 0, 1024, 560};
    const int fitting = largestFitting(dpi, frame, known);
    ASSERT_LT(fitting, dpi) << "the window fits the work area described late as it is: nothing to try here";

    const LateWorkArea late{known};
    // Laid out again once every control is in its new place: the window is made smaller first.
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::all_of(Design, [&](const DesignedControl& designedControl) {
                   return rectInParentClient(control(designedControl.name)) == atDensity(designedControl.area, fitting);
               }) && isPainted(window());
    })) << "the window did not go where it would have opened on the screen described late";
    RECT outer;
    ::GetWindowRect(window(), &outer);
    EXPECT_EQ(outer, centredIn(known, sizeOf(outer))) << "not centred in the work area described late";
    expectTheDesignScaled(window(), fitting);
}

// One the user has moved stays where the user put it.
TEST_F(ChangingScreen, AScreenDescribedLateLeavesTheWindowTheUserMoved)
{
    const ScreenSize large{1024, 768};
    start();
    RECT opened;
    ::GetWindowRect(window(), &opened);
    const POINT usersPlace{opened.left - 200, opened.top + 100};
    ::SetWindowPos(window(), nullptr, usersPlace.x, usersPlace.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(waitUntil([&] {
        RECT now;
        ::GetWindowRect(window(), &now);
        return now.left == usersPlace.x && now.top == usersPlace.y;
    })) << "the window could not be moved";

    const LateWorkArea late{RECT{0, 0, 1024, 560}};
    // The window looks at the screen at each tick of a timer of its own (WM_TIMER 1): one sent to it
    // here has it look now, and answer once it has.
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(window(), WM_TIMER, 1, 0, SMTO_NORMAL,
                                      static_cast<UINT>(scaled(std::chrono::seconds(20)).count()), &ignored));
    RECT now;
    ::GetWindowRect(window(), &now);
    EXPECT_EQ(now, (RECT{usersPlace.x, usersPlace.y, usersPlace.x + sizeOf(opened).cx, usersPlace.y + sizeOf(opened).cy}))
        << "the window left the place the user put it in";
}

// The screen shrinks under the running launcher, then grows back: it fits again each time, with the
// focus and a pressed button as they were, and back on the large screen it looks as it did.
TEST_F(ChangingScreen, TheWindowFitsAgainWhenTheScreenChangesKeepingFocusAndPress)
{
    const ScreenSize large{1024, 768};
    start();
    const int dpi = screenDpi();
    const SIZE frame = frameOf(window());
    ASSERT_EQ(largestFitting(dpi, frame, workAreaOf(window())), dpi) << "the window does not fit the large screen";
    RECT client;
    ::GetClientRect(window(), &client);
    const Picture before = settledCapture(window(), client);
    const HWND rain = control(L"Command3");
    ::SendMessageW(rain, BM_SETSTATE, TRUE, 0);
    const HWND focus = launcher->focus();
    ASSERT_EQ(focus, control(L"Command1"));

    const RECT work = shrinkTheScreenUnder(window());
    const int fitting = largestFitting(dpi, frame, work);
    ASSERT_LT(fitting, dpi) << "the window fits the small screen as it is: nothing to try here";
    ASSERT_TRUE(waitUntil([&] {
        RECT now;
        ::GetClientRect(window(), &now);
        return now.bottom == atDensity(DesignedClient, fitting).cy;
    })) << "the window was not laid out again for the small screen";
    RECT outer;
    ::GetWindowRect(window(), &outer);
    EXPECT_TRUE(inside(outer, work)) << "the window " << outer << " runs out of the work area " << work;
    expectTheDesignScaled(window(), fitting);
    EXPECT_TRUE(::SendMessageW(rain, BM_GETSTATE, 0, 0) & BST_PUSHED) << "Rain is no longer pressed";
    EXPECT_EQ(launcher->focus(), focus) << "the focus moved";

    ScreenSize::set(1024, 768);
    ASSERT_TRUE(waitUntil([&] {
        RECT now;
        ::GetClientRect(window(), &now);
        return now.bottom == atDensity(DesignedClient, dpi).cy;
    })) << "the window was not laid out again for the large screen";
    ::SendMessageW(rain, BM_SETSTATE, FALSE, 0);
    EXPECT_TRUE(samePixels(settledCapture(window(), client), before)) << "back on the large screen it looks different";

    // A work area that changes (a taskbar moved) is fitted the same way: here the window is moved
    // half off the screen, and is back inside once told that the work area changed.
    DWORD_PTR ignored = 0;
    ::SetWindowPos(window(), nullptr, 700, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageTimeoutW(window(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0, SMTO_NORMAL,
                          static_cast<UINT>(scaled(std::chrono::seconds(20)).count()), &ignored);
    ::GetWindowRect(window(), &outer);
    EXPECT_TRUE(inside(outer, workAreaOf(window()))) << "the window " << outer << " was left out of the work area";
    // Other settings move nothing.
    ::SetWindowPos(window(), nullptr, 700, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageTimeoutW(window(), WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0, SMTO_NORMAL,
                          static_cast<UINT>(scaled(std::chrono::seconds(20)).count()), &ignored);
    ::GetWindowRect(window(), &outer);
    EXPECT_EQ(outer.left, 700);
    EXPECT_EQ(outer.top, 400);
}

// The screen shrinks while the launcher is minimized: restored, it lies in the work area, laid out
// as large as fits there, as it would had it been showing.
TEST_F(ChangingScreen, MinimizedWhileTheScreenShrinksItIsRestoredWhereItFits)
{
    const ScreenSize large{1024, 768};
    start();
    const int dpi = screenDpi();
    const SIZE frame = frameOf(window());
    ::ShowWindowAsync(window(), SW_MINIMIZE);
    ASSERT_TRUE(waitUntil([&] { return ::IsIconic(window()) != FALSE; })) << "the window was not minimized";

    const RECT work = shrinkTheScreenUnder(window());
    const int fitting = largestFitting(dpi, frame, work);
    ASSERT_LT(fitting, dpi) << "the window fits the small screen as it is: nothing to try here";
    EXPECT_TRUE(::IsIconic(window())) << "the screen's change restored the window";

    // No longer minimized is not yet back in place: the restored window is laid out for the small screen.
    ::ShowWindowAsync(window(), SW_RESTORE);
    ASSERT_TRUE(waitUntil([&] {
        RECT now;
        ::GetClientRect(window(), &now);
        return !::IsIconic(window()) && now.bottom == atDensity(DesignedClient, fitting).cy && isPainted(window());
    })) << "restored, the window was not laid out for the small screen";
    RECT outer;
    ::GetWindowRect(window(), &outer);
    EXPECT_TRUE(inside(outer, work)) << "restored, the window " << outer << " runs out of the work area " << work;
    expectTheDesignScaled(window(), fitting);
}

// A screen smaller than the window at half its size: the window at half size at the work area's
// top-left corner, every control inside it, and the launcher still answers.
TEST_F(ChangingScreen, OnAScreenSmallerThanHalfTheWindowItIsHalfSizeAtTheTopLeft)
{
    const ScreenSize tiny{320, 240};
    start();
    const RECT work = workAreaOf(window());
    ASSERT_EQ(sizeOf(work).cy, 240) << "the screen is not the tiny one";
    RECT outer;
    ::GetWindowRect(window(), &outer);
    EXPECT_EQ(outer.left, work.left);
    EXPECT_EQ(outer.top, work.top);
    // Most of it lies below the screen's edge, where it cannot be seen: its place is checked, not its pixels.
    RECT client;
    ::GetClientRect(window(), &client);
    EXPECT_EQ(client, (RECT{0, 0, atDensity(DesignedClient, 48).cx, atDensity(DesignedClient, 48).cy}));
    for (const DesignedControl& expected : Design) {
        SCOPED_TRACE(narrow(expected.name));
        const RECT area = rectInParentClient(control(expected.name));
        EXPECT_EQ(area, atDensity(expected.area, 48));
        EXPECT_TRUE(inside(area, client)) << "outside the window";
    }
    // Space clicks Command1, which has the focus: the About message.
    bringToFront(window());
    pressKey(VK_SPACE);
    const HWND box = launcher->waitForMessageBox();
    EXPECT_EQ(windowText(::GetDlgItem(box, 0xFFFF)), AboutText);
    pressKey(VK_ESCAPE);
    EXPECT_TRUE(waitUntil([&] { return !launcher->hasMessageBox(); })) << "the About box did not close";
    EXPECT_FALSE(launcher->waitForExit(std::chrono::milliseconds(0))) << "the launcher ended";
}

} // namespace
} // namespace nimbora::test
