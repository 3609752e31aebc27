// Drives the real launcher: its own process, its real window, real mouse and keyboard input, the
// real message boxes, and the files and processes that result.

#include "platform/ComPtr.h"
#include "platform/UniqueHandle.h"
#include "tests/support/Design.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/LauncherTexts.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/StandInGame.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XDisplay.h"
#include "window/AboutMessage.h"
#include "window/Layout.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace nimbora::test {
namespace {

using namespace std::chrono_literals;

const std::string FinePreset = "[Weather]\r\nType=Fine\r\nClouds=0\r\n";
const std::string RainPreset = "[Weather]\r\nType=Rain\r\nIntensity=3\r\n";
const std::string SnowPreset = "[Weather]\r\nType=Snow\r\nCover=2\r\n";
const std::string OldSettings = "[Weather]\r\nType=Old\r\n";

const ControlLayout& layoutOf(std::wstring_view name)
{
    return *std::ranges::find(Form1Controls, name, &ControlLayout::name);
}


const int Command1 = layoutOf(L"Command1").id;
const int Command2 = layoutOf(L"Command2").id;
const int Command3 = layoutOf(L"Command3").id;
const int Command4 = layoutOf(L"Command4").id;
const int Label1 = layoutOf(L"Label1").id;

// The X window that shows a window of Wine's, 0 where there is none.
std::uintptr_t xWindowOf(HWND window)
{
    return reinterpret_cast<std::uintptr_t>(::GetPropW(window, L"__wine_x11_whole_window"));
}

// Whether the X server's keyboard focus is on the X window that shows a window of Wine's. Asked of the
// X server itself (-f): xdotool otherwise walks up from that window to one a window manager marked,
// and with none here, a window closed under that walk had it loop for ever.
bool xFocusIsOn(HWND window)
{
    const std::uintptr_t shownBy = xWindowOf(window);
    return shownBy != 0 && std::strtoull(xdisplay::run("xdotool getwindowfocus -f").c_str(), nullptr, 10) == shownBy;
}

// Whether the X window that shows `upper` lies above the one that shows `lower` on the X screen.
bool xStackedAbove(HWND upper, HWND lower)
{
    const auto listed = [](std::uintptr_t window) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%llx ", static_cast<unsigned long long>(window));
        return std::string{id};
    };
    if (!xWindowOf(upper) || !xWindowOf(lower)) return false;
    // xwininfo lists the screen's windows from the top of the stack down.
    const std::string stack = xdisplay::run("xwininfo -root -children");
    const std::size_t at = stack.find(listed(xWindowOf(upper)));
    const std::size_t below = stack.find(listed(xWindowOf(lower)));
    return at != std::string::npos && below != std::string::npos && at < below;
}

// Has the window's thread wait for its messages twice: Wine's thread reads what the X server told it
// as it waits.
void lookAtMessagesTwice(HWND window)
{
    for (int round = 0; round < 2; ++round) waitForAnAnswerFrom(window);
}

BOOL CALLBACK countWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// A game folder with the three presets and the stand-in game, and the launcher started in it.
class Launcher : public ::testing::Test {
protected:
    TemporaryFolder game{L"nimbora-game"};
    std::unique_ptr<RunningLauncher> launcher;

    Launcher()
    {
        writeBytes(game / L"fine.weather", FinePreset);
        writeBytes(game / L"rain.weather", RainPreset);
        writeBytes(game / L"snow.weather", SnowPreset);
        installStandInGame(game.path());
    }

    void start() { launcher = std::make_unique<RunningLauncher>(game.path()); }
    HWND window() const { return launcher->window(); }
    HWND control(int id) const { return launcher->control(id); }

    bool waitForFocus(int id) const
    {
        return waitUntil([&] { return launcher->focus() == control(id); }, 10s);
    }

    // Once the About box is open, every input given before it has been handled.
    void waitUntilEarlierInputIsHandled()
    {
        clickCentreOf(control(Command1));
        const HWND box = launcher->waitForMessageBox();
        EXPECT_EQ(windowText(::GetDlgItem(box, 0xFFFF)), AboutText);
        pressKey(VK_ESCAPE);
        ASSERT_TRUE(waitUntil([&] { return !launcher->hasMessageBox(); }));
    }

    // The game was started `expected` times and no more, once the launcher has handled the input
    // that could start it: every start it made is counted as it was made, not when the game runs.
    void expectNoFurtherStart(std::size_t expected) const
    {
        EXPECT_EQ(launcher->programsStarted(), expected) << "the game was started more often than clicked, or less";
        EXPECT_EQ(waitForGameStarts(game.path(), expected).size(), expected);
    }

    std::set<std::wstring> entries() const { return entriesOf(game.path()); }

    // The game's window, once it has the activation and the X server's focus and both the game's and
    // the launcher's threads have heard of it. Wine hands the activation over through the X server
    // too: the game's window takes the X server's focus once the game's thread has seen it mapped,
    // and the launcher gives up the activation when its thread hears that it lost the X server's
    // focus. On a slow machine either may come after the launcher was brought back, and take the
    // activation from it again; from here on, the launcher may be brought back.
    HWND gameWindowWithTheKeyboard(DWORD gameProcessId) const
    {
        HWND gameWindow = nullptr;
        if (!waitUntil([&] {
                gameWindow = visibleWindowOf(gameProcessId, L"NimboraStandInGame");
                return gameWindow && ::GetForegroundWindow() == gameWindow;
            }))
            return nullptr;
        if (!waitUntil([&] { return xFocusIsOn(gameWindow); })) return nullptr;
        for (const HWND looking : {gameWindow, window()}) lookAtMessagesTwice(looking);
        return gameWindow;
    }

    // The launcher brought back in front of the game, ready for keys as a player's launcher is. Taking
    // the activation, its thread raises its X window, and a pointer left over the launcher (by the
    // click that started the game, say) then enters it. Wine then takes the state of Alt, Ctrl and Shift
    // from the X server, which holds none of the keys a test presses, and lets go of them: read
    // between Alt's press and F4's, that makes Alt+F4 a plain F4. So the keys wait until the X server
    // shows the launcher above the game and the launcher's thread has read what the server said.
    // Returns the focus the launcher settled on, or nothing where it never came above the game.
    HWND launcherBackInFrontOf(HWND gameWindow) const
    {
        bringToFront(window());
        const HWND focus = launcher->settledFocusAfterActivation();
        if (!waitUntil([&] { return xStackedAbove(window(), gameWindow); })) return nullptr;
        lookAtMessagesTwice(window());
        return focus;
    }

    // Brings the window to the front and moves the focus from Command1 to Rain with the keyboard.
    void tabToRain() const
    {
        bringToFront(window());
        pressKey(VK_TAB);
        pressKey(VK_TAB);
        ASSERT_TRUE(waitForFocus(Command3));
    }
};

// --- the window --------------------------------------------------------------------------------

TEST_F(Launcher, ShowsItsWindowCentredWithTheCaptionSizeFrameAndIcon)
{
    start();
    EXPECT_EQ(windowText(window()), L"Nimbora 11 demo by Tavi Morrow  | nimbora11.example");

    RECT client;
    ::GetClientRect(window(), &client);
    EXPECT_EQ(client.right, 507);
    EXPECT_EQ(client.bottom, 578);

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT frame;
    ::GetWindowRect(window(), &frame);
    EXPECT_NEAR(frame.left + frame.right, monitor.rcWork.left + monitor.rcWork.right, 1);
    EXPECT_NEAR(frame.top + frame.bottom, monitor.rcWork.top + monitor.rcWork.bottom, 1);

    const LONG_PTR style = ::GetWindowLongPtrW(window(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the frame must not be resizable";
    // The caption shows the program's small icon, once the frame is drawn: Wine draws it apart from
    // the client area, whose painting the launcher's start waits for. (With the small icon in the
    // window's class and the large one set on the window, Wine's caption showed the large one scaled.)
    const int captionHeight = clientRectOnScreen(window()).top - frame.top;
    const IconImage icon = launcherIcon(::GetSystemMetrics(SM_CXSMICON));
    EXPECT_TRUE(waitUntil([&] { return showsIcon(captureWithFrame(window()), icon, {0, 0, 48, captionHeight}); }))
        << "the caption does not show the program's icon";
}

BOOL CALLBACK collectWindow(HWND window, LPARAM windows)
{
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

// The launcher takes no text: no input method's window is made for its thread (a third of the
// window's start-up under Wine), and its keys still work (the keyboard's tests below).
TEST_F(Launcher, MakesNoInputMethodWindowForTheTextItNeverTakes)
{
    start();
    std::vector<HWND> windows;
    ::EnumThreadWindows(::GetWindowThreadProcessId(window(), nullptr), collectWindow, reinterpret_cast<LPARAM>(&windows));
    ASSERT_FALSE(windows.empty()) << "the launcher's thread has no windows";
    for (const HWND each : windows) EXPECT_NE(className(each), L"IME") << "an input method's window: " << narrow(windowText(each));
}

TEST_F(Launcher, PlacesEveryControlAsLaidOutWithTheFocusOnCommand1)
{
    start();
    int children = 0;
    ::EnumChildWindows(window(), countWindow, reinterpret_cast<LPARAM>(&children));
    EXPECT_EQ(children, 5);

    for (const DesignedControl& expected : Design) {
        SCOPED_TRACE(narrow(expected.name));
        const HWND child = control(layoutOf(expected.name).id);
        ASSERT_NE(child, nullptr);
        const RECT actual = rectInParentClient(child);
        EXPECT_EQ(actual.left, expected.area.left);
        EXPECT_EQ(actual.top, expected.area.top);
        EXPECT_EQ(actual.right, expected.area.right);
        EXPECT_EQ(actual.bottom, expected.area.bottom);
        EXPECT_EQ(windowText(child), expected.text);
    }
    EXPECT_EQ(launcher->focus(), control(Command1));
}

TEST_F(Launcher, TabAndShiftTabCycleThroughTheButtonsOnly)
{
    start();
    bringToFront(window());
    for (const int next : {Command2, Command3, Command4, Command1}) {
        pressKey(VK_TAB);
        EXPECT_TRUE(waitForFocus(next)) << "Tab did not move to control " << next;
    }
    for (const int previous : {Command4, Command3, Command2, Command1}) {
        pressKey(VK_TAB, VK_SHIFT);
        EXPECT_TRUE(waitForFocus(previous)) << "Shift+Tab did not move to control " << previous;
    }
}

// --- launching ---------------------------------------------------------------------------------

struct WeatherButton {
    const char* name;
    const wchar_t* control;
    const std::string* preset;
};

class WeatherClick : public Launcher, public ::testing::WithParamInterface<WeatherButton> {};

TEST_P(WeatherClick, PutsItsPresetInPlaceThenStartsTheGameMaximized)
{
    writeBytes(game / L"rna.ini", OldSettings);
    start();
    clickCentreOf(control(layoutOf(GetParam().control).id));

    const auto starts = waitForGameStarts(game.path(), 1);
    ASSERT_EQ(starts.size(), 1u) << "the game did not start";
    EXPECT_EQ(fileContent(game / L"rna.ini"), *GetParam().preset);
    EXPECT_EQ(starts[0].commandLine, "fifa.exe");
    EXPECT_EQ(starts[0].showMode, "3");
    EXPECT_EQ(fs::path(starts[0].directory), game.path());
    EXPECT_EQ(starts[0].settings, asRecorded(*GetParam().preset)) << "the game did not find the chosen settings";
    EXPECT_FALSE(launcher->waitForExit(0ms)) << "the launcher must stay open";
}

INSTANTIATE_TEST_SUITE_P(Weathers, WeatherClick,
                         ::testing::ValuesIn(repetitions(std::vector<WeatherButton>{
                             {"Fine", L"Command2", &FinePreset},
                             {"Rain", L"Command3", &RainPreset},
                             {"Snow", L"Command4", &SnowPreset}})),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

TEST_F(Launcher, SpaceAndEnterClickTheFocusedButtonOncePerPress)
{
    start();
    ASSERT_NO_FATAL_FAILURE(tabToRain());
    pressKey(VK_SPACE);
    ASSERT_EQ(waitForGameStarts(game.path(), 1).size(), 1u) << "Space did not click";
    EXPECT_EQ(fileContent(game / L"rna.ini"), RainPreset);

    pressKey(VK_TAB);
    ASSERT_TRUE(waitForFocus(Command4));
    pressKey(VK_RETURN);
    ASSERT_EQ(waitForGameStarts(game.path(), 2).size(), 2u) << "Enter did not click";
    EXPECT_EQ(fileContent(game / L"rna.ini"), SnowPreset);

    waitUntilEarlierInputIsHandled();
    expectNoFurtherStart(2);
}

TEST_F(Launcher, AQuickSecondClickOnAWeatherIsASecondLaunch)
{
    start();
    RECT snow;
    ::GetWindowRect(control(Command4), &snow);
    // As with the system's push buttons, a double click is two clicks.
    doubleClickAt({(snow.left + snow.right) / 2, (snow.top + snow.bottom) / 2});
    ASSERT_EQ(waitForGameStarts(game.path(), 2).size(), 2u) << "the second click of a double click was lost";
    EXPECT_EQ(fileContent(game / L"rna.ini"), SnowPreset);
    waitUntilEarlierInputIsHandled();
    expectNoFurtherStart(2);
}

TEST_F(Launcher, BackFromTheGameTheFocusIsWhereItWasAndSpaceClicksIt)
{
    {
        // The stand-in then shows its maximized window, which takes the activation as the game's does.
        const ScopedEnvironmentVariable gameShowsItsWindow{L"NIMBORA_DEMO_GAME", L"1"};
        start();
    }
    ASSERT_NO_FATAL_FAILURE(tabToRain());
    pressKey(VK_SPACE);
    const auto first = waitForGameStarts(game.path(), 1);
    ASSERT_EQ(first.size(), 1u) << "Space did not start the game";
    const HWND gameWindow = gameWindowWithTheKeyboard(first[0].processId);
    ASSERT_TRUE(gameWindow) << "the game's window did not take the keyboard";

    // The player comes back to the launcher: Rain still has the focus, and Space clicks it.
    EXPECT_EQ(launcherBackInFrontOf(gameWindow), control(Command3)) << "the focus did not come back to Rain";
    pressKey(VK_SPACE);
    ASSERT_EQ(waitForGameStarts(game.path(), 2).size(), 2u) << "Space did nothing back in the launcher";
    EXPECT_EQ(fileContent(game / L"rna.ini"), RainPreset);
}

// The settings are in place before the game starts. To see it, the test holds the settings file
// open for a moment while the launcher tries to put the new one in place (the launcher waits for
// a file held for a moment): no game may be started while it is held, and the game started after
// finds the new settings. The launcher tries for about a second and then reports the file in use;
// a test held up past that on a loaded machine has seen nothing wrong, and tries again.
TEST_F(Launcher, TheGameStartsOnlyOnceItsSettingsAreInPlace)
{
    constexpr int Tries = 5;
    // How long the file stays held once the launcher waits for it: long enough for a game started
    // too early to be seen, well within the launcher's patience.
    constexpr auto HeldFor = 250ms;
    for (int attempt = 1; attempt <= Tries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        launcher.reset();
        writeBytes(game / L"rna.ini", OldSettings);
        start();
        UniqueFile held{::CreateFileW((game / L"rna.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr)};
        ASSERT_TRUE(held);
        const auto clicked = std::chrono::steady_clock::now();
        clickCentreOf(control(Command3));
        // The new copy lies beside the settings while the launcher waits to put it in place.
        ASSERT_TRUE(waitUntil([&] {
            return launcher->hasMessageBox() ||
                   std::ranges::any_of(entries(), [](const std::wstring& name) { return name.ends_with(L".tmp"); });
        })) << "the launcher never tried to put its copy in place";
        if (!launcher->hasMessageBox()) std::this_thread::sleep_for(HeldFor);
        const std::size_t startedWhileHeld = launcher->programsStarted();
        held.reset();
        const auto heldSinceTheClick =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
        EXPECT_EQ(startedWhileHeld, 0u) << "the game was started before its settings were in place";

        ASSERT_TRUE(waitUntil([&] { return launcher->programsStarted() > 0 || launcher->hasMessageBox(); }))
            << "the launcher neither started the game nor reported an error";
        if (launcher->hasMessageBox()) {
            ASSERT_GE(heldSinceTheClick, CopyWaitsForHeldSettingsAtLeast)
                << "the launcher gave up while the settings were held for a moment: "
                << narrow(windowText(::GetDlgItem(launcher->waitForMessageBox(), 0xFFFF)));
            EXPECT_EQ(fileContent(game / L"rna.ini"), OldSettings) << "the launcher gave up and left other settings";
            EXPECT_EQ(launcher->programsStarted(), 0u) << "the launcher gave up and started the game all the same";
            continue;  // held up here longer than the launcher waits
        }
        const auto starts = waitForGameStarts(game.path(), 1);
        ASSERT_EQ(starts.size(), 1u) << "the game did not run";
        EXPECT_EQ(starts[0].settings, asRecorded(RainPreset)) << "the game started before its settings were in place";
        return;
    }
    FAIL() << "held up past the launcher's wait in every try";
}

// Ended from outside while it copies (the task manager, a crash), the launcher leaves the old
// settings or the new ones, and no file of its own: the new copy goes with its process. The preset
// is large, so that the copy takes a while, and the launcher is ended once its new file has its
// first bytes, and so is marked for deletion (tests/CopyEndedFromOutsideTest.cpp ends copies at
// exact points of them). It is ended only while most of the copy is still to come: near its end, a
// test held up on a loaded machine could end it in the one instant that no order of calls closes,
// between lifting the mark and the rename (platform/AtomicFileCopy.cpp), which would leave the whole
// copy. This is a race against the copy, whose pace is the machine's: where the test sees it too
// late, the launch is let finish, and the launcher is started again with a preset twice as large.
TEST_F(Launcher, EndedWhileItCopiesLeavesOnlyTheGameFiles)
{
    constexpr int Tries = 8;
    constexpr std::size_t LargestPreset = 192 * 1024 * 1024;
    std::size_t presetSize = 24 * 1024 * 1024;
    const std::set<std::wstring> gameFiles{L"fine.weather", L"rain.weather", L"snow.weather", L"fifa.exe", L"rna.ini"};
    // Once the game has run its first line (seconds after its start on a slow machine), the launch is
    // over: the folder holds the game's files and the game's record.
    const auto expectOnlyTheGameFilesAfterTheLaunch = [&](const char* whatHappened) {
        EXPECT_EQ(waitForGameStarts(game.path(), 1).size(), 1u) << whatHappened << ", and the game never ran";
        auto withTheRecord = gameFiles;
        withTheRecord.insert(L"game-starts.log");
        EXPECT_EQ(entries(), withTheRecord) << whatHappened;
    };
    for (int attempt = 1; attempt <= Tries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt) + ", a preset of " + std::to_string(presetSize) + " bytes");
        launcher.reset();  // and the games it started
        std::error_code ignored;
        fs::remove(game / L"game-starts.log", ignored);
        const std::string largeRain = RainPreset + patternBytes(presetSize, 9);
        writeBytes(game / L"rain.weather", largeRain);
        writeBytes(game / L"rna.ini", OldSettings);
        start();
        clickCentreOf(control(Command3));
        std::optional<std::uintmax_t> written;
        ASSERT_TRUE(waitUntil([&] {
            written = newSettingsCopySize(game.path());
            return (written && *written > 0) || launcher->programsStarted() > 0;
        }, 20s, 1ms)) << "the click did not start a copy";

        if (!written || *written > largeRain.size() / 2) {
            // Too late: the launch is let finish, copy and all.
            expectOnlyTheGameFilesAfterTheLaunch("the launch was let finish");
            presetSize = std::min(2 * presetSize, LargestPreset);
            continue;
        }
        SCOPED_TRACE("ended with " + std::to_string(*written) + " bytes copied");
        ASSERT_TRUE(launcher->end()) << "the launcher did not end";
        const std::string settings = fileContent(game / L"rna.ini");
        EXPECT_TRUE(settings == OldSettings || settings == largeRain)
            << "rna.ini is neither the old file nor the new one: " << settings.size() << " bytes";
        if (launcher->programsStarted() > 0) {
            // Held up on a loaded machine, the test saw the copy under way but ended the launcher
            // only after its launch.
            expectOnlyTheGameFilesAfterTheLaunch("the launcher was ended after its launch");
            continue;
        }
        EXPECT_EQ(entries(), gameFiles);
        return;
    }
    ADD_FAILURE() << "in " << Tries << " tries the copy was over before the launcher was ended: this tested nothing";
}

TEST_F(Launcher, RapidClicksLeaveOneWholePresetAndNoHandleOpen)
{
    // A hundred, so that a launch that leaves one handle open in every thirty shows: some 20 s on an
    // ordinary machine, minutes on a slow one, where each click is progress of its own. Where each
    // behaviour is tried once, one click on each weather, one right after the other: the handles
    // each launch leaves are those of the same calls in both builds, counted by the other.
    const std::size_t clicks = eachBehaviourOnce() ? 3 : 100;
    const std::size_t warmUp = 5;
    const bool countsHandles = clicks > warmUp;
    start();
    const std::array<std::pair<int, const std::string*>, 3> weathers{
        {{Command2, &FinePreset}, {Command3, &RainPreset}, {Command4, &SnowPreset}}};
    const std::set<std::wstring> allowed{L"fine.weather", L"rain.weather", L"snow.weather",
                                         L"rna.ini",      L"fifa.exe",     L"game-starts.log"};
    DWORD handlesAfterWarmUp = 0;
    for (std::size_t click = 0; click < clicks; ++click) {
        const auto& [id, preset] = weathers[click % weathers.size()];
        // The first launches load what the process then keeps; from there on, nothing may pile up.
        if (click == warmUp) handlesAfterWarmUp = launcher->handleCount();
        clickCentreOf(control(id));
        ASSERT_EQ(waitForGameStarts(game.path(), click + 1).size(), click + 1)
            << "no game start recorded for click " << click << "; the settings are "
            << (fileContent(game / L"rna.ini") == *preset ? "switched" : "not switched")
            << (launcher->hasMessageBox() ? "; the launcher reports: " +
                                                narrow(windowText(::GetDlgItem(launcher->waitForMessageBox(), 0xFFFF)))
                                          : std::string{});
        ASSERT_EQ(fileContent(game / L"rna.ini"), *preset) << "after click " << click;
        for (const auto& name : entries()) ASSERT_TRUE(allowed.contains(name)) << "left behind: " << narrow(name);
    }
    for (const GameStart& start : readGameStarts(game.path())) {
        EXPECT_TRUE(start.settings == asRecorded(FinePreset) || start.settings == asRecorded(RainPreset) ||
                    start.settings == asRecorded(SnowPreset))
            << "a game saw partial settings: " << start.settings;
    }
    EXPECT_FALSE(launcher->hasMessageBox());
    EXPECT_FALSE(launcher->waitForExit(0ms));
    if (!countsHandles) return;
    std::cout << "the launcher's handles: " << handlesAfterWarmUp << " after " << warmUp << " launches, "
              << launcher->handleCount() << " after " << clicks << "\n";
    EXPECT_LE(launcher->handleCount(), handlesAfterWarmUp + 3) << "each launch leaves handles open";
}

// --- screen readers ------------------------------------------------------------------------------

// This thread in COM for a test's scope, as a screen reader's is.
struct ComApartment {
    ComApartment() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { ::CoUninitialize(); }
};

const VARIANT Self = [] {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}();

// A control as a screen reader sees it from its own process, through the accessibility interface.
ComPtr<IAccessible> accessibleObjectOf(HWND control)
{
    ComPtr<IAccessible> object;
    ::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), object.putVoid());
    return object;
}

std::wstring taken(BSTR text)
{
    std::wstring value = text ? std::wstring{text, ::SysStringLen(text)} : std::wstring{};
    ::SysFreeString(text);
    return value;
}

std::wstring nameOf(IAccessible& object)
{
    BSTR name = nullptr;
    object.get_accName(Self, &name);
    return taken(name);
}

std::wstring defaultActionOf(IAccessible& object)
{
    BSTR action = nullptr;
    object.get_accDefaultAction(Self, &action);
    return taken(action);
}

LONG roleOf(IAccessible& object)
{
    VARIANT role{};
    return SUCCEEDED(object.get_accRole(Self, &role)) && role.vt == VT_I4 ? role.lVal : -1;
}

template <typename Interface>
ComPtr<Interface> queried(IUnknown& object)
{
    ComPtr<Interface> asked;
    object.QueryInterface(__uuidof(Interface), asked.putVoid());
    return asked;
}

// Screen readers (Narrator, NVDA, and UI Automation's bridge to them) find the buttons by name, as
// push buttons whose default action clicks them; whatever reads the buttons' window texts finds the
// same names there, though the pictures show them.
TEST_F(Launcher, ScreenReadersNameEachButtonAndPressItThroughItsDefaultAction)
{
    start();
    const ComApartment com;
    for (const auto& [id, word] : {std::pair{Command1, L"About"}, std::pair{Command2, L"Fine"},
                                   std::pair{Command3, L"Rain"}, std::pair{Command4, L"Snow"}}) {
        SCOPED_TRACE(narrow(word));
        const auto button = accessibleObjectOf(control(id));
        ASSERT_TRUE(button) << "no accessible object";
        const std::wstring name = nameOf(*button.get());
        EXPECT_TRUE(name == word || name.starts_with(std::wstring{word} + L":")) << "named " << narrow(name);
        EXPECT_EQ(windowText(control(id)), name);
        EXPECT_EQ(roleOf(*button.get()), ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_FALSE(defaultActionOf(*button.get()).empty()) << "no default action";
    }
    const auto label = accessibleObjectOf(control(Label1));
    ASSERT_TRUE(label);
    EXPECT_EQ(nameOf(*label.get()), L"Version 1.0.9.26");

    // Every other object of a button, such as the window around it, is left to the system's handling.
    DWORD_PTR answer = 1;
    ::SendMessageTimeoutW(control(Command3), WM_GETOBJECT, 0, static_cast<LPARAM>(static_cast<DWORD>(OBJID_WINDOW)),
                          SMTO_NORMAL, static_cast<UINT>(scaled(20s).count()), &answer);
    EXPECT_EQ(answer, 0u) << "a button answered for its window object itself";

    // The default action clicks: Rain launches the game in the rain.
    writeBytes(game / L"rna.ini", OldSettings);
    const auto rain = accessibleObjectOf(control(Command3));
    ASSERT_TRUE(rain);
    EXPECT_EQ(rain->accDoDefaultAction(Self), S_OK);
    const auto starts = waitForGameStarts(game.path(), 1);
    ASSERT_EQ(starts.size(), 1u) << "the default action started nothing";
    EXPECT_EQ(fileContent(game / L"rna.ini"), RainPreset);
    EXPECT_EQ(starts[0].showMode, "3");

    // Another program has the keyboard, as a screen reader may: the launcher is not the active
    // window, and its buttons still press.
    {
        const WindowInFront another;
        ASSERT_TRUE(waitUntil([&] { return launcher->activeWindow() != window(); })) << "the launcher stayed active";
        const auto fine = accessibleObjectOf(control(Command2));
        ASSERT_TRUE(fine);
        EXPECT_EQ(fine->accDoDefaultAction(Self), S_OK);
        ASSERT_EQ(waitForGameStarts(game.path(), 2).size(), 2u) << "pressed while not active, it started nothing";
        EXPECT_EQ(fileContent(game / L"rna.ini"), FinePreset);
    }

    // While the About message is open, no more than a click of the mouse.
    clickCentreOf(control(Command1));
    launcher->waitForMessageBox();
    const auto snow = accessibleObjectOf(control(Command4));
    ASSERT_TRUE(snow);
    EXPECT_NE(snow->accDoDefaultAction(Self), S_OK);
    pressKey(VK_ESCAPE);
    ASSERT_TRUE(waitUntil([&] { return !launcher->hasMessageBox(); }));
    expectNoFurtherStart(2);
    EXPECT_EQ(fileContent(game / L"rna.ini"), FinePreset);
}

// A reader may ask a button's object for any interface and back again (COM's rules of identity): it
// is always the same object, the button's, never the system's object behind it, which knows no name.
TEST_F(Launcher, AButtonsAccessibleObjectIsTheSameObjectThroughEachOfItsInterfaces)
{
    start();
    const ComApartment com;
    const auto rain = accessibleObjectOf(control(Command3));
    ASSERT_TRUE(rain);
    const auto identity = queried<IUnknown>(*rain.get());
    ASSERT_TRUE(identity);

    // The window it stands for, as the system's objects tell theirs.
    const auto asWindow = queried<IOleWindow>(*rain.get());
    ASSERT_TRUE(asWindow) << "it does not say which window it stands for";
    HWND told = nullptr;
    EXPECT_EQ(asWindow->GetWindow(&told), S_OK);
    EXPECT_EQ(told, control(Command3));
    HWND found = nullptr;
    EXPECT_EQ(::WindowFromAccessibleObject(rain.get(), &found), S_OK);
    EXPECT_EQ(found, control(Command3));

    // And back: the same object, with the button's own answers.
    const auto back = queried<IAccessible>(*asWindow.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(queried<IUnknown>(*back.get()).get(), identity.get()) << "another object answered";
    EXPECT_EQ(roleOf(*back.get()), ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(nameOf(*back.get()), nameOf(*rain.get()));

    // What it does not offer, it does not hand on: the system's object offers a list of its children.
    EXPECT_FALSE(queried<IEnumVARIANT>(*rain.get())) << "an interface of another object";
}

// --- the About message ---------------------------------------------------------------------------

TEST_F(Launcher, AboutShowsItsTextUnderTheApplicationTitleAndBlocksTheWindow)
{
    start();
    const auto before = entries();
    clickCentreOf(control(Command1));
    const HWND box = launcher->waitForMessageBox();

    EXPECT_EQ(windowText(box), L"Nimbora 11 demo");
    EXPECT_EQ(windowText(::GetDlgItem(box, 0xFFFF)), AboutText);
    EXPECT_EQ(AboutText.size(), 287u);
    EXPECT_EQ(AboutText.find(L'\n'), std::wstring_view::npos);
    EXPECT_TRUE(AboutText.ends_with(L"Created by Tavi Morrow for nimbora11.example."));
    EXPECT_EQ(::GetWindow(box, GW_OWNER), window());
    ASSERT_NE(::GetDlgItem(box, IDOK), nullptr);
    const HWND cancel = ::GetDlgItem(box, IDCANCEL);
    EXPECT_TRUE(!cancel || !::IsWindowVisible(cancel)) << "the box must have only an OK button";
    // In the system's current look, while the window's own buttons stay the classic ones it paints itself.
    EXPECT_TRUE(isCommonControls6Button(::GetDlgItem(box, IDOK))) << "the box is not in the system's current look";
    EXPECT_FALSE(isCommonControls6Button(control(Command3)));

    // While it is open, the launcher takes no click.
    EXPECT_FALSE(::IsWindowEnabled(window()));
    clickCentreOf(control(Command3));
    pressKey(VK_ESCAPE);
    ASSERT_TRUE(waitUntil([&] { return !launcher->hasMessageBox(); }));
    EXPECT_TRUE(waitUntil([&] { return ::IsWindowEnabled(window()) != FALSE; }));
    EXPECT_EQ(entries(), before) << "the About message wrote or started something";
    EXPECT_FALSE(launcher->waitForExit(0ms));
}

struct AboutWay {
    const char* name;
    WORD openKey;   // 0: a mouse click on Command1
    WORD closeKey;  // 0: a mouse click on OK
};

class AboutOpenAndClose : public Launcher, public ::testing::WithParamInterface<AboutWay> {};

TEST_P(AboutOpenAndClose, ClosesAndLeavesEverythingAsItWas)
{
    start();
    const auto before = entries();
    bringToFront(window());
    if (GetParam().openKey) pressKey(GetParam().openKey);  // the focus starts on Command1
    else clickCentreOf(control(Command1));
    const HWND box = launcher->waitForMessageBox();
    EXPECT_EQ(windowText(::GetDlgItem(box, 0xFFFF)), AboutText);

    if (GetParam().closeKey) pressKey(GetParam().closeKey);
    else clickCentreOf(::GetDlgItem(box, IDOK));
    EXPECT_TRUE(waitUntil([&] { return !launcher->hasMessageBox(); })) << "the box did not close";
    EXPECT_TRUE(waitUntil([&] { return ::IsWindowEnabled(window()) != FALSE; }));
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(launcher->waitForExit(0ms));
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutOpenAndClose,
                         ::testing::ValuesIn(repetitions(std::vector<AboutWay>{
                             {"ClickThenOkButton", 0, 0}, {"SpaceThenEnter", VK_SPACE, VK_RETURN},
                             {"EnterThenEscape", VK_RETURN, VK_ESCAPE}})),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

// --- failures ----------------------------------------------------------------------------------

TEST_F(Launcher, AMissingPresetIsReportedAndEndsTheLauncherWithTheSettingsUntouched)
{
    fs::remove(game / L"rain.weather");
    writeBytes(game / L"rna.ini", OldSettings);
    start();
    const auto before = entries();
    clickCentreOf(control(Command3));

    const HWND box = launcher->waitForMessageBox();
    const std::wstring report = windowText(::GetDlgItem(box, 0xFFFF));
    EXPECT_EQ(windowText(box), L"Nimbora 11 demo");
    EXPECT_TRUE(report.starts_with(L"Can't switch to Rain because \"rain.weather\" was not found.")) << narrow(report);
    EXPECT_NE(report.find((game / L"rain.weather").wstring()), std::wstring::npos) << "no full path";
    EXPECT_TRUE(report.ends_with(L"\n\nPlace the launcher in the game's folder, beside fine.weather, rain.weather and "
                                 L"snow.weather, and start it there."))
        << fs::path(report);

    pressKey(VK_RETURN);
    const auto exitCode = launcher->waitForExit();
    ASSERT_TRUE(exitCode) << "the launcher did not end after the report";
    EXPECT_NE(*exitCode, 0u);
    EXPECT_EQ(fileContent(game / L"rna.ini"), OldSettings);
    EXPECT_EQ(entries(), before) << "a file was left behind";
    EXPECT_TRUE(readGameStarts(game.path()).empty()) << "the game was started without its settings";
}

// The player's language, as Wine gives it: a process's display language is that of its Unix locale,
// LC_ALL before LANG, and the launcher started from here inherits this program's (a Windows program's
// own environment, changed, does not reach it: measured). So ctest runs these once per locale, with
// LC_ALL set (tests/CMakeLists.txt), in the main Wine prefix; no Unix locale need be installed.
struct LanguageCase {
    const wchar_t* locale;
    LanguageId table;  // the table the launcher must speak from
};

// Germany's own table; French for Canada and Portuguese for each country by Windows' fallbacks; English
// for a language the launcher has no table of, though others come before it.
constexpr std::array<LanguageCase, 5> LanguageCases{{
    {L"de_DE.UTF-8", 0x0407},
    {L"fr_CA.UTF-8", 0x040C},
    {L"pt_BR.UTF-8", 0x0416},
    {L"pt_PT.UTF-8", 0x0816},
    {L"ja_JP.UTF-8", EnglishTable},
}};

std::optional<LanguageCase> languageOfThisRun()
{
    wchar_t locale[64] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LC_ALL", locale, 64);
    if (length == 0 || length >= 64) return std::nullopt;
    const auto found = std::ranges::find_if(
        LanguageCases, [&](const LanguageCase& tried) { return std::wstring_view{tried.locale} == locale; });
    return found == LanguageCases.end() ? std::nullopt : std::optional<LanguageCase>{*found};
}

// A player whose Windows speaks another language reads the report in it, and a screen reader reads
// the buttons in it; the words that are fixed (the caption, the version, the About message) stay.
TEST_F(Launcher, InThePlayersLanguageReportsAMissingPresetAndNamesTheButtons)
{
    const auto language = languageOfThisRun();
    if (!language) GTEST_SKIP() << "run with LC_ALL set to the locale of a language case, as ctest does";
    const Texts& texts = textsIn(language->table);
    const std::wstring opening =
        texts.text(TextId::SwitchPresetNotFound, {texts.text(TextId::WeatherRain), L"rain.weather"});
    if (language->table != EnglishTable) {
        ASSERT_NE(opening, englishTexts().text(TextId::SwitchPresetNotFound, {L"Rain", L"rain.weather"}))
            << "the test program has no table of that language";
    }
    fs::remove(game / L"rain.weather");
    writeBytes(game / L"rna.ini", OldSettings);
    start();
    EXPECT_EQ(windowText(window()), Form1Layout.caption);
    {
        const ComApartment com;
        const auto rain = accessibleObjectOf(control(Command3));
        ASSERT_TRUE(rain) << "no accessible object";
        EXPECT_EQ(nameOf(*rain.get()), texts.text(TextId::NameRain));
        EXPECT_EQ(defaultActionOf(*rain.get()), texts.text(TextId::ActionPress));
        const auto label = accessibleObjectOf(control(Label1));
        ASSERT_TRUE(label);
        EXPECT_EQ(nameOf(*label.get()), L"Version 1.0.9.26");
    }
    EXPECT_EQ(windowText(control(Command1)), texts.text(TextId::NameAbout));
    waitUntilEarlierInputIsHandled();  // the About message, word for word

    clickCentreOf(control(Command3));
    const HWND box = launcher->waitForMessageBox();
    EXPECT_EQ(windowText(box), L"Nimbora 11 demo");
    const std::wstring report = windowText(::GetDlgItem(box, 0xFFFF));
    EXPECT_TRUE(report.starts_with(opening + L"\n\n")) << narrow(report);
    EXPECT_NE(report.find((game / L"rain.weather").wstring()), std::wstring::npos) << "no full path";
    EXPECT_TRUE(report.ends_with(L"\n\n" + texts.text(TextId::AdvicePlaceBesidePresets))) << narrow(report);
    pressKey(VK_RETURN);
    ASSERT_TRUE(launcher->waitForExit()) << "the launcher did not end after the report";
    EXPECT_EQ(fileContent(game / L"rna.ini"), OldSettings);
}

TEST_F(Launcher, AMissingGameIsReportedAfterTheSettingsWereSwitched)
{
    fs::remove(game / L"fifa.exe");
    writeBytes(game / L"rna.ini", OldSettings);
    start();
    clickCentreOf(control(Command2));

    const HWND box = launcher->waitForMessageBox();
    const std::wstring report = windowText(::GetDlgItem(box, 0xFFFF));
    EXPECT_TRUE(report.starts_with(L"Can't start \"fifa.exe\" because it was not found.")) << narrow(report);
    EXPECT_NE(report.find((game / L"fifa.exe").wstring()), std::wstring::npos) << "no full path";
    EXPECT_EQ(fileContent(game / L"rna.ini"), FinePreset);

    clickCentreOf(::GetDlgItem(box, IDOK));
    const auto exitCode = launcher->waitForExit();
    ASSERT_TRUE(exitCode) << "the launcher did not end after the report";
    EXPECT_NE(*exitCode, 0u);
}

TEST_F(Launcher, ClicksOnTheLabelOrTheBackgroundDoNothing)
{
    start();
    const auto before = entries();
    const RECT client = clientRectOnScreen(window());
    const RECT label = designed(L"Label1");
    clickAt({client.left + label.left + 20, client.top + label.top + 8});
    clickAt({client.left + 250, client.top + 60});    // the title artwork
    clickAt({client.left + 8, client.top + 300});     // left of the Rain panel
    clickAt({client.left + 250, client.top + 570});   // below the panels
    EXPECT_EQ(launcher->focus(), control(Command1)) << "the label or the background took the focus";
    waitUntilEarlierInputIsHandled();
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(launcher->waitForExit(0ms));
}

TEST_F(Launcher, AltF4EndsTheLauncherButNotAStartedGame)
{
    {
        // The stand-in keeps its window open when this is set; the launcher passes it on to the game.
        const ScopedEnvironmentVariable gameStaysOpen{L"NIMBORA_DEMO_GAME", L"1"};
        start();
    }
    clickCentreOf(control(Command4));
    const auto starts = waitForGameStarts(game.path(), 1);
    ASSERT_EQ(starts.size(), 1u);
    const UniqueKernelHandle gameProcess{::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, starts[0].processId)};
    ASSERT_TRUE(gameProcess) << "the game is not running";
    // The game takes the keyboard as it starts; Alt+F4 is for the launcher only once it is back in
    // front for good, or the game would get it.
    const HWND gameWindow = gameWindowWithTheKeyboard(starts[0].processId);
    ASSERT_TRUE(gameWindow) << "the game's window did not take the keyboard";

    ASSERT_TRUE(launcherBackInFrontOf(gameWindow)) << "the launcher did not come back above the game";
    pressKey(VK_F4, VK_MENU);
    const auto exitCode = launcher->waitForExit();
    ASSERT_TRUE(exitCode) << "the launcher did not end; the game "
                          << (::WaitForSingleObject(gameProcess.get(), 0) == WAIT_OBJECT_0 ? "ended" : "runs") << ", "
                          << (::GetForegroundWindow() == window() ? "the launcher" : "another window") << " in front";
    EXPECT_EQ(*exitCode, 0u);
    EXPECT_EQ(::WaitForSingleObject(gameProcess.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the game ended too";
}

// --- pictures ----------------------------------------------------------------------------------

// The launcher may draw with another decoder than the test's; both must agree within this.
constexpr int DecoderTolerance = 2;

class LauncherPictures : public Launcher {
protected:
    void SetUp() override { start(); }

    Picture clientCapture() const
    {
        RECT client;
        ::GetClientRect(window(), &client);
        return settledCapture(window(), client);
    }
};

TEST_F(LauncherPictures, TheBackgroundShowsWhereNoControlIs)
{
    const Picture shown = clientCapture();
    const Picture background = launcherPicture(NIMBORA_PICTURE_BACKGROUND);
    ASSERT_EQ(background.width, 506);
    ASSERT_EQ(background.height, 578);

    // Above the panels, between them, and left of the label.
    for (const RECT part : {RECT{0, 0, 506, 128}, RECT{0, 257, 506, 264}, RECT{0, 393, 506, 400},
                            RECT{0, 529, 506, 552}, RECT{0, 552, 328, 578}, RECT{0, 128, 16, 529}}) {
        const auto difference = compare(crop(shown, part.left, part.top, part.right - part.left, part.bottom - part.top),
                                        background, part.left, part.top);
        EXPECT_LE(difference.worstLargest(), DecoderTolerance)
            << "at " << part.left << "," << part.top << ": " << difference;
    }
    // The column right of the picture shows the window's own colour.
    const std::uint32_t expected = asPixel(::GetSysColor(COLOR_BTNFACE));
    for (int y = 0; y < 578; y += 37) EXPECT_EQ(shown.at(506, y), expected) << "at y " << y;
}

TEST_F(LauncherPictures, EachWeatherButtonShowsItsPictureInsideTheUnpressedEdge)
{
    const Picture shown = clientCapture();
    for (const auto& [name, picture] : {std::pair{L"Command2", NIMBORA_PICTURE_FINE},
                                        std::pair{L"Command3", NIMBORA_PICTURE_RAIN},
                                        std::pair{L"Command4", NIMBORA_PICTURE_SNOW}}) {
        SCOPED_TRACE(std::string(name, name + 8));
        const RECT button = designed(name);
        const Picture expected = launcherPicture(picture);
        const auto difference = compare(crop(shown, button.left + 1, button.top + 1, 471, 127), expected);
        EXPECT_LE(difference.worstLargest(), DecoderTolerance) << difference;

        const int right = button.right - 1;
        const int bottom = button.bottom - 1;
        EXPECT_EQ(shown.at(button.left, button.top), asPixel(ButtonEdgeLight));
        EXPECT_EQ(shown.at(button.left + 200, button.top), asPixel(ButtonEdgeLight));
        EXPECT_EQ(shown.at(button.left, button.top + 60), asPixel(ButtonEdgeLight));
        EXPECT_EQ(shown.at(right, button.top), asPixel(ButtonEdgeDark));
        EXPECT_EQ(shown.at(button.left + 200, bottom), asPixel(ButtonEdgeDark));
        EXPECT_EQ(shown.at(right, button.top + 60), asPixel(ButtonEdgeDark));
        EXPECT_EQ(shown.at(button.left, bottom), asPixel(ButtonEdgeDark));
    }
}

TEST_F(LauncherPictures, AnUnpressedUnfocusedWeatherButtonLooksLikeThePanelBeneathIt)
{
    for (const int id : {Command2, Command3, Command4}) {
        SCOPED_TRACE(id);
        const HWND button = control(id);
        const RECT area = rectInParentClient(button);
        const Picture withButton = settledCapture(window(), area);
        ::ShowWindow(button, SW_HIDE);
        // The panel and the button always differ a little (see below): the hidden button is gone
        // from the screen once what is shown differs.
        const Picture panel =
            captureWhen(window(), area, [&](const Picture& shown) { return !samePixels(shown, withButton); });
        ::ShowWindow(button, SW_SHOWNA);
        ASSERT_FALSE(samePixels(panel, withButton)) << "hiding the button changed nothing on the screen";
        ASSERT_TRUE(samePixels(captureWhen(window(), area, [&](const Picture& shown) { return samePixels(shown, withButton); }),
                               withButton))
            << "the button did not come back";

        // The panel went through the background's JPEG encoding and the button's picture through
        // its own, so they differ by compression noise: measured at most 4.4 on average and 60 at
        // sharp edges, while a picture one pixel off differs by 9.5 or more on average and 228
        // at its edges.
        const auto difference = compare(withButton, panel);
        std::cout << "button " << id << " against its panel: " << difference << "\n";
        EXPECT_LT(difference.worstMean(), 6.0) << difference;
        EXPECT_LE(difference.worstLargest(), 96) << difference;
    }
}

TEST_F(LauncherPictures, APressedButtonIsSunkenWithItsPictureMovedByOnePixel)
{
    const HWND button = control(Command2);
    const RECT area = rectInParentClient(button);
    const Picture fine = launcherPicture(NIMBORA_PICTURE_FINE);
    RECT screen;
    ::GetWindowRect(button, &screen);

    // Press and hold, look, then slide off before letting go, so that nothing is clicked.
    moveMouseTo({screen.left + 100, screen.top + 60});
    leftButton(true);
    ASSERT_TRUE(waitUntil([&] { return (::SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }));
    const Picture pressed =
        captureWhen(window(), area, [](const Picture& shown) { return shown.at(0, 0) == asPixel(ButtonEdgeDark); });
    const bool sunken = pressed.at(0, 0) == asPixel(ButtonEdgeDark);
    moveMouseTo({screen.left - 8, screen.top + 60});
    leftButton(false);
    ASSERT_TRUE(sunken) << "the pressed button did not take the sunken edge";

    EXPECT_EQ(pressed.at(0, 0), asPixel(ButtonEdgeDark));
    EXPECT_EQ(pressed.at(0, 64), asPixel(ButtonEdgeDark));
    EXPECT_EQ(pressed.at(472, 64), asPixel(ButtonEdgeLight));
    EXPECT_EQ(pressed.at(200, 128), asPixel(ButtonEdgeLight));
    // Away from the focus rectangle, the picture sits at (2, 2) instead of (1, 1).
    const auto difference = compare(crop(pressed, 10, 10, 400, 100), fine, 8, 8);
    EXPECT_LE(difference.worstLargest(), DecoderTolerance) << difference;
    // The launcher has handled the release once it answers that the button is no longer pushed: it
    // answers only between messages.
    ASSERT_TRUE(waitUntil([&] { return (::SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) == 0; }));
    expectNoFurtherStart(0);
}

TEST_F(LauncherPictures, TheFocusedButtonShowsTheDottedFocusRectangle)
{
    const HWND button = control(Command2);
    const RECT area = rectInParentClient(button);
    const Picture before = settledCapture(window(), area);
    bringToFront(window());
    pressKey(VK_TAB);
    ASSERT_TRUE(waitForFocus(Command2));
    // The dotted line three pixels inside the edge changes every other pixel along it.
    const auto changedOnTheRectangle = [&](const Picture& shown) {
        int changed = 0;
        for (int x = 3; x < 470; ++x) changed += shown.at(x, 3) != before.at(x, 3);
        return changed;
    };
    const Picture focused =
        captureWhen(window(), area, [&](const Picture& shown) { return changedOnTheRectangle(shown) > 150; });
    EXPECT_GT(changedOnTheRectangle(focused), 150) << "no dotted line three pixels inside the edge";
    const auto inside = compare(crop(focused, 10, 10, 450, 100), before, 10, 10);
    EXPECT_EQ(inside.worstLargest(), 0) << "the focus changed the picture itself";
}

TEST_F(LauncherPictures, TheLabelDrawsItsTextOverTheArtworkBelowCommand1)
{
    const Picture shown = clientCapture();
    const Picture background = launcherPicture(NIMBORA_PICTURE_BACKGROUND);
    const RECT label = designed(L"Label1");
    const std::uint32_t textColour = asPixel(::GetSysColor(COLOR_ACTIVEBORDER));

    int textPixels = 0;
    int artworkPixels = 0;
    for (int y = label.top; y < label.bottom; ++y) {
        for (int x = label.left; x < 408; ++x) {  // Command1 covers the label's right end
            textPixels += shown.at(x, y) == textColour;
            artworkPixels += compare(crop(shown, x, y, 1, 1), background, x, y).worstLargest() <= DecoderTolerance;
        }
    }
    const int area = (408 - label.left) * (label.bottom - label.top);
    // Smoothed letters have few pixels of the colour itself: about one for each of the 16 letters.
    EXPECT_GT(textPixels, 16) << "the version text is not drawn in the border colour";
    EXPECT_GT(artworkPixels, area * 6 / 10) << "the label hides the artwork behind a box";

    // The whole text shows, left of Command1.
    const RECT text = labelTextOf(window(), control(Label1), control(Command1));
    EXPECT_GE(text.bottom - text.top, 6) << "the text is smaller than 7 points: " << text;
    EXPECT_LE(text.right, designed(L"Command1").left) << "Command1 covers the end of the text " << text;

    // Command1's edge, not the label, shows where the two overlap.
    const RECT about = designed(L"Command1");
    EXPECT_EQ(shown.at(about.left, about.top + 8), asPixel(ButtonEdgeLight));
    EXPECT_EQ(shown.at(about.left + 4, about.top), asPixel(ButtonEdgeLight));
}

} // namespace
} // namespace nimbora::test
