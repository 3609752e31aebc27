#pragma once

#include "platform/Picture.h"
#include "platform/UniqueHandle.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbora::test {

// Processes that end together: those started through the group and every process they start in
// turn (a job object). All of them are ended when the group goes out of scope, whether the test
// passed or not, and by the test's time limit.
class ProcessGroup {
public:
    ProcessGroup();
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;
    ~ProcessGroup();

    // Starts a program in the group with the folder as its working directory; the caller closes both handles.
    PROCESS_INFORMATION start(const std::filesystem::path& program, const std::filesystem::path& folder,
                              std::wstring_view arguments = {});
    // The same, left suspended: a process that runs and does nothing, not even show a window.
    PROCESS_INFORMATION startSuspended(const std::filesystem::path& program, const std::filesystem::path& folder,
                                       std::wstring_view arguments = {});
    // How many processes have been in the group, ended or not: each one is counted as it is made.
    std::size_t processesMade() const;

private:
    PROCESS_INFORMATION startInGroup(const std::filesystem::path& program, const std::filesystem::path& folder,
                                     std::wstring_view arguments);

    UniqueKernelHandle job_;
};

// The real launcher, started as its own process in a game folder, and the real input that a user
// would give it. The launcher and the games it starts are ended with it.
class RunningLauncher {
public:
    explicit RunningLauncher(const std::filesystem::path& gameFolder);
    RunningLauncher(const std::filesystem::path& gameFolder, const std::filesystem::path& program);
    RunningLauncher(const RunningLauncher&) = delete;
    RunningLauncher& operator=(const RunningLauncher&) = delete;
    ~RunningLauncher();

    HWND window() const { return window_; }
    HWND control(int id) const { return ::GetDlgItem(window_, id); }

    // The focused window of the launcher's thread, or null.
    HWND focus() const;
    // The active window of the launcher's thread, or null.
    HWND activeWindow() const;
    // The focus once the launcher has taken the activation and handled it to the end.
    HWND settledFocusAfterActivation() const;
    // A visible message box of the launcher's, once one is open.
    HWND waitForMessageBox(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    bool hasMessageBox() const;
    // Ends the launcher from outside, as the task manager does, and waits until it has ended; the
    // games it started run on. Returns whether it ended within the time.
    bool end() const;
    // The exit code once the process has ended within the time.
    std::optional<DWORD> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // How many handles the launcher's process holds open.
    DWORD handleCount() const;
    // How many programs the launcher has started (the games): each is counted as soon as the
    // launcher has made its process, before the program itself runs.
    std::size_t programsStarted() const { return group_.processesMade() - 1; }

private:
    ProcessGroup group_;
    UniqueKernelHandle process_;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

// The real launcher started with arguments, as from a shortcut or a game front end, in a working
// folder; it and the games it starts are ended with it.
class LauncherCommand {
public:
    LauncherCommand(const std::filesystem::path& workingFolder, std::wstring_view arguments);
    LauncherCommand(const LauncherCommand&) = delete;
    LauncherCommand& operator=(const LauncherCommand&) = delete;

    // A visible message box of the launcher's, once one is open with its text.
    HWND waitForMessageBox(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // The exit code once it has ended within the time; meanwhile it is watched for its window.
    std::optional<DWORD> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Whether its window was ever seen while it was watched.
    bool showedItsWindow() const { return showedItsWindow_; }
    // How many programs it has started: each is counted as soon as its process is made.
    std::size_t programsStarted() const { return group_.processesMade() - 1; }

private:
    ProcessGroup group_;
    UniqueKernelHandle process_;
    DWORD processId_ = 0;
    mutable bool showedItsWindow_ = false;
};

std::filesystem::path launcherPath();

// A window of the test program's own in front of all others for a scope: another program has the
// keyboard, and the launcher is not the active window.
class WindowInFront {
public:
    WindowInFront();
    WindowInFront(const WindowInFront&) = delete;
    WindowInFront& operator=(const WindowInFront&) = delete;
    ~WindowInFront();

    HWND window() const { return window_; }

private:
    HWND window_;
};

// The screen density that every program started from now on sees (LogPixels under
// HKCU\Control Panel\Desktop, which a process reads as it starts); back to 96 dpi when the scope ends. Only in a Wine
// prefix kept for it, which the build names in NIMBORA_DENSITY_PREFIX: a run stopped half-way must not
// leave another density to the other tests.
class ScreenDensity {
public:
    explicit ScreenDensity(int dpi);
    ScreenDensity(const ScreenDensity&) = delete;
    ScreenDensity& operator=(const ScreenDensity&) = delete;
    ~ScreenDensity();
};

// Starts a program with the folder as its working directory; the caller closes both handles.
PROCESS_INFORMATION startProgramIn(const std::filesystem::path& program, const std::filesystem::path& folder,
                                   std::wstring_view arguments = {}, DWORD creationFlags = 0);
// Whether the window and all its controls have painted what was last invalidated.
bool isPainted(HWND window);
// Returns once the window's thread has answered a message sent now, which it does only between
// messages: the one it was handling when asked is done (20 s at most, scaled).
void waitForAnAnswerFrom(HWND window);
// A visible top-level window of the process with that class, or null.
HWND visibleWindowOf(DWORD processId, const wchar_t* windowClass);

// Moves the real mouse to a point of the screen and waits until it is there.
void moveMouseTo(POINT screen);
// Presses or releases the real left mouse button where the mouse is.
void leftButton(bool down);
// A left click with the real mouse at a point of the screen.
void clickAt(POINT screen);
// Two left clicks at one point of the screen, well within the double-click time.
void doubleClickAt(POINT screen);
// A left click in the middle of a window.
void clickCentreOf(HWND window);
// A real key press and release, with a modifier key (VK_SHIFT, VK_MENU) held if one is given.
void pressKey(WORD virtualKey, WORD modifier = 0);
// Brings the window to the front so that it gets the keyboard.
void bringToFront(HWND window);

RECT clientRectOnScreen(HWND window);
RECT rectInParentClient(HWND child);

// What the window shows on the screen now, over the given part of its client area.
Picture capture(HWND window, const RECT& clientPart);
bool samePixels(const Picture& one, const Picture& other);
// What the window shows once it has drawn all it was asked to and the pixels have reached the screen.
Picture settledCapture(HWND window, const RECT& clientPart);
// Captures until what is shown passes the check, and returns that; or the last capture, once the
// time is up.
Picture captureWhen(HWND window, const RECT& clientPart, const std::function<bool(const Picture&)>& check,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Where the label's text shows in the window's client area, in full: with the control that lies above
// the label's end hidden for the moment, the part of the label that differs from what lies beneath it.
RECT labelTextOf(HWND window, HWND label, HWND above);
// What the whole window shows, its frame and caption included.
Picture captureWithFrame(HWND window);
// Saves a picture as a 24-bit BMP file, for a person to look at.
void saveAsBmp(const Picture& picture, const std::filesystem::path& file);

// An icon's colours, and which of its pixels are opaque.
struct IconImage {
    Picture colours;
    std::vector<bool> opaque;
};
// The launcher's icon in the given size, read from its own file.
IconImage launcherIcon(int size);
// Whether the icon appears, to the pixel, with its top-left corner somewhere in `area`.
bool showsIcon(const Picture& shown, const IconImage& icon, const RECT& area);

// A COLORREF (0x00BBGGRR) as captured pixels hold it (0x00RRGGBB).
std::uint32_t asPixel(COLORREF colour);

std::wstring windowText(HWND window);
// Whether a button (of any process) is one of common controls 6, which draw in the system's current
// look: only those answer BCM_GETIDEALSIZE.
bool isCommonControls6Button(HWND button);
std::wstring className(HWND window);

// The pictures the launcher carries, decoded from its own file.
Picture launcherPicture(int resourceId);

} // namespace nimbora::test
