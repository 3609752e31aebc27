/*
 * Starts the launcher as a separate process, drives it with synthetic mouse and keyboard input,
 * and reads back its windows, pixels, icon and pictures. Processes are created suspended, put into
 * the job of a ProcessGroup and then resumed, so that ending the job also ends what they started.
 * The effects of an action reach another process and the screen late, so most steps poll with
 * waitUntil() before going on, and many throw when the time runs out. Screen pixels pass from a
 * device context through copyFrom() into a Picture whose unused top byte is cleared, which lets
 * pictures be compared exactly. Input depends on order as well: the pointer must have arrived
 * before a button is pressed.
 */
#include "tests/support/LauncherDriver.h"

#include "platform/UniqueHandle.h"
#include "resources/AppIdentity.h"
#include "tests/support/Files.h"
#include "tests/support/Leftovers.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/StandInGame.h"
#include "tests/support/WicJpegDecoder.h"

#include <commctrl.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nimbora::test {
namespace {

// Carries the question into the EnumWindows callback, and the answer out of it, through the single
// LPARAM the system passes along.
struct WindowSearch {
    DWORD processId;
    const wchar_t* className;  // null: any top-level window with a caption
    HWND found = nullptr;
};

BOOL CALLBACK findWindowOf(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search.processId || !::IsWindowVisible(window)) return TRUE;
    // With no class asked for, dialog boxes (#32770) are passed over, so a message box isn't taken
    // for the program's main window. Returning TRUE goes on to the next window; FALSE below ends
    // the search at the first match.
    if (search.className ? className(window) != search.className : className(window) == L"#32770") return TRUE;
    search.found = window;
    return FALSE;
}

BOOL CALLBACK childIsPainted(HWND child, LPARAM allPainted)
{
    // A nonempty update region means that the child still has painting to do. The flag only ever
    // goes from true to false, so the order of the children doesn't matter.
    if (::GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(allPainted) = false;
    return TRUE;
}

void send(std::vector<INPUT> inputs)
{
    // Events sent in one call are queued in a row, with no other input between them. That is why
    // the helpers below collect a whole click or key combination before sending it. The call
    // returns how many events it accepted, and fewer than asked is a failure.
    const UINT sent = ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) throw std::runtime_error("SendInput refused the input");
}

INPUT key(WORD virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    // The scan code is filled in beside the virtual key, as a real keyboard's events carry both.
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT mouse(DWORD flags, POINT screen = {})
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // Absolute positions are in 1/65536 of the screen; rounding up lands on the pixel itself.
        const int width = ::GetSystemMetrics(SM_CXSCREEN);
        const int height = ::GetSystemMetrics(SM_CYSCREEN);
        // On a screen 1920 pixels wide, pixel 1 gives (65536 + 1919) / 1920 = 35, and 35 * 1920 /
        // 65536 is 1 again. Rounded down it would be 34, which leads back to pixel 0.
        input.mi.dx = (screen.x * 65536 + width - 1) / width;
        input.mi.dy = (screen.y * 65536 + height - 1) / height;
    }
    return input;
}

// A press that carries its own position lands there even if the pointer was moved in between.
INPUT buttonAt(DWORD button, POINT screen) { return mouse(button | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screen); }

} // namespace

fs::path launcherPath() { return programFolder() / L"Nimbora 11 demo.exe"; }

namespace {
void setScreenDensity(int dpi)
{
    const DWORD value = static_cast<DWORD>(dpi);
    if (::RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &value,
                          sizeof value) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set the screen's density");
}
} // namespace

ScreenDensity::ScreenDensity(int dpi)
{
    wchar_t prefix[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    wchar_t meant[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"NIMBORA_DENSITY_PREFIX", meant, MAX_PATH);
    // An unset NIMBORA_DENSITY_PREFIX leaves the zeroed buffer empty, and empty is refused, so the
    // registry isn't touched by default. Because the constructor throws before it writes, the
    // destructor doesn't run either, and the refused prefix keeps its own density.
    if (!*meant || std::wstring_view{prefix} != meant)
        throw std::runtime_error("the screen's density is set only in the Wine prefix kept for it (NIMBORA_DENSITY_PREFIX)");
    setScreenDensity(dpi);
}

ScreenDensity::~ScreenDensity()
{
    // An exception leaving a destructor would end the test program, so the failure has to stop
    // here.
    try {
        setScreenDensity(96);
    } catch (const std::exception&) {
        // Nothing more to do at the end of a scope; the next run starts from 96 dpi again.
    }
}

LauncherCommand::LauncherCommand(const fs::path& workingFolder, std::wstring_view arguments)
{
    const PROCESS_INFORMATION started = group_.start(launcherPath(), workingFolder, arguments);
    ::CloseHandle(started.hThread);
    // The process handle is kept for the object's life: it makes the exit code available after the
    // end and keeps the system from giving the process id to another process, by which the windows
    // are searched.
    process_.reset(started.hProcess);
    processId_ = started.dwProcessId;
}

HWND LauncherCommand::waitForMessageBox(std::chrono::milliseconds timeout) const
{
    HWND box = nullptr;
    if (!waitUntil([&] {
            // Noted in passing at every look, here and in waitForExit(), so a launcher that shows
            // its main window before or beside the message is noticed. The box itself counts only
            // once its text can be read.
            if (visibleWindowOf(processId_, L"NimboraForm1")) showedItsWindow_ = true;
            return (box = visibleWindowOf(processId_, L"#32770")) != nullptr &&
                   !windowText(::GetDlgItem(box, 0xFFFF)).empty();
        }, timeout))
        throw std::runtime_error("the launcher showed no message");
    return box;
}

std::optional<DWORD> LauncherCommand::waitForExit(std::chrono::milliseconds timeout) const
{
    const bool ended = waitUntil([&] {
        if (visibleWindowOf(processId_, L"NimboraForm1")) showedItsWindow_ = true;
        // A wait of zero asks without blocking, so that the loop can look for the window as well.
        return ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
    }, timeout);
    // No value means that the process was still running when the time was up. The exit code is
    // asked for only after the end; before that the system would answer STILL_ACTIVE.
    if (!ended) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

// Static is a class the system provides, so the window needs no registration and no window
// procedure of its own.
WindowInFront::WindowInFront()
    : window_(::CreateWindowExW(0, L"Static", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr))
{
    if (!window_) throw std::runtime_error("cannot make a window");
    bringToFront(window_);
}

WindowInFront::~WindowInFront() { ::DestroyWindow(window_); }

// Checks the window first, then its descendants, since each has an update region of its own.
bool isPainted(HWND window)
{
    if (::GetUpdateRect(window, nullptr, FALSE)) return false;
    bool allPainted = true;
    ::EnumChildWindows(window, childIsPainted, reinterpret_cast<LPARAM>(&allPainted));
    return allPainted;
}

HWND visibleWindowOf(DWORD processId, const wchar_t* windowClass)
{
    // EnumWindows goes from the top of the window order down, so the topmost match is found; null
    // means there was none at this moment.
    WindowSearch search{processId, windowClass};
    ::EnumWindows(findWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The caller owns both handles in the result and must close them. The path is quoted because it
// may contain spaces, and it leads the command line because programs expect their own name as the
// first argument.
PROCESS_INFORMATION startProgramIn(const fs::path& program, const fs::path& folder, std::wstring_view arguments,
                                   DWORD creationFlags)
{
    const std::wstring path = program.wstring();
    // CreateProcessW may write into the command line, so it must be a buffer of its own and not a
    // constant.
    std::wstring commandLine = L"\"" + path + L"\"";
    if (!arguments.empty()) commandLine += L" " + std::wstring{arguments};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr,
                          folder.wstring().c_str(), &startup, &started)) {
        // Read before the message is put together, since the calls made for that could change the
        // thread's last error.
        const DWORD error = ::GetLastError();
        throw std::runtime_error("cannot start " + narrow(path) + ": error " + std::to_string(error));
    }
    return started;
}

ProcessGroup::ProcessGroup() : job_(::CreateJobObjectW(nullptr, nullptr))
{
    if (!job_) throw std::runtime_error("cannot make a job object");
    // Should the test program itself end before the group, its handle closes and the system ends the rest.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    leftovers::addProcessGroup(job_.get());
}

ProcessGroup::~ProcessGroup()
{
    // Taken off the list while the handle is still open, so the list doesn't keep a handle that is
    // about to be closed.
    leftovers::removeProcessGroup(job_.get());
    ::TerminateJobObject(job_.get(), 1);
    // Ending is not immediate; until the processes are gone, their files are still in use.
    waitUntil([&] {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        // A failed query ends the wait too, as there would be nothing left to learn by asking
        // again.
        return !::QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting,
                                            sizeof accounting, nullptr) ||
               accounting.ActiveProcesses == 0;
    }, std::chrono::seconds(10));
}

PROCESS_INFORMATION ProcessGroup::start(const fs::path& program, const fs::path& folder, std::wstring_view arguments)
{
    // The process is in the job by now, so whatever it starts from here on belongs to the job as
    // well. Both handles are left open for the caller.
    const PROCESS_INFORMATION started = startInGroup(program, folder, arguments);
    ::ResumeThread(started.hThread);
    return started;
}

PROCESS_INFORMATION ProcessGroup::startSuspended(const fs::path& program, const fs::path& folder, std::wstring_view arguments)
{
    // The process hasn't run a single instruction of its program yet; the caller lets it go with
    // ResumeThread on hThread, and closes both handles.
    return startInGroup(program, folder, arguments);
}

PROCESS_INFORMATION ProcessGroup::startInGroup(const fs::path& program, const fs::path& folder, std::wstring_view arguments)
{
    // Started suspended, so that it is in the group before it can start anything of its own.
    const PROCESS_INFORMATION started = startProgramIn(program, folder, arguments, CREATE_SUSPENDED);
    // A process left suspended outside the job would stay for good, and the caller gets no handle
    // to end it by. So it is ended here, before the throw.
    if (!::AssignProcessToJobObject(job_.get(), started.hProcess)) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(started.hProcess, 1);
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
        throw std::runtime_error("cannot put " + narrow(program.wstring()) + " in a job: error " + std::to_string(error));
    }
    return started;
}

std::size_t ProcessGroup::processesMade() const
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                     nullptr))
        throw std::runtime_error("cannot count the processes of a job");
    // Counts every process that was ever in the job, ended ones included, unlike ActiveProcesses,
    // which the destructor waits on. A launcher that started one game which has since closed still
    // gives 2.
    return accounting.TotalProcesses;
}

RunningLauncher::RunningLauncher(const fs::path& gameFolder) : RunningLauncher(gameFolder, launcherPath()) {}

RunningLauncher::RunningLauncher(const fs::path& gameFolder, const fs::path& program)
{
    const PROCESS_INFORMATION started = group_.start(program, gameFolder);
    ::CloseHandle(started.hThread);
    process_.reset(started.hProcess);
    processId_ = started.dwProcessId;
    // The assignment inside the condition keeps the window found by the last look. If this throws,
    // the destructor of this class doesn't run, but the members already made are destroyed, and
    // the group ends the process.
    if (!waitUntil([&] { return (window_ = visibleWindowOf(processId_, L"NimboraForm1")) != nullptr; }))
        throw std::runtime_error("the launcher's window did not appear");
    threadId_ = ::GetWindowThreadProcessId(window_, nullptr);
    // Shown is not yet painted: wait until the window and each control have painted themselves. (A
    // test that looks at the pixels waits for them to reach the screen itself; input is routed by
    // where Wine's windows are, not by what the screen shows.)
    if (!waitUntil([&] { return isPainted(window_); })) throw std::runtime_error("the launcher's window was not painted");
}

// The group ends the launcher and its games; waiting here lets them release the game folder's files.
RunningLauncher::~RunningLauncher()
{
    // WAIT_TIMEOUT from a wait of zero means that it is still running. TerminateProcess only asks
    // for the end, hence the second wait, which is bounded so that a process that won't go can't
    // hang the tests.
    if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), static_cast<DWORD>(scaled(std::chrono::seconds(10)).count()));
    }
}

namespace {
GUITHREADINFO threadInfo(DWORD threadId)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // A thread that has ended or has no queue reads as having neither an active window nor a
    // focus, and the polling callers go on looking.
    if (!::GetGUIThreadInfo(threadId, &info)) info.hwndActive = info.hwndFocus = nullptr;
    return info;
}
}  // namespace

HWND RunningLauncher::focus() const { return threadInfo(threadId_).hwndFocus; }

HWND RunningLauncher::activeWindow() const { return threadInfo(threadId_).hwndActive; }

// Returns the control that has the focus after the launcher came to the front. Reading the focus
// as soon as the window is active could still give the old one.
HWND RunningLauncher::settledFocusAfterActivation() const
{
    // The thread knows itself active before it has finished moving the focus: once it answers a
    // message it has, and the focus seen then is the one it settled on.
    if (!waitUntil([&] { return threadInfo(threadId_).hwndActive == window_; }))
        throw std::runtime_error("the launcher's window did not become active");
    waitForAnAnswerFrom(window_);
    return focus();
}

HWND RunningLauncher::waitForMessageBox(std::chrono::milliseconds timeout) const
{
    HWND box = nullptr;
    // The result isn't needed: box holds what the last look found, and null means that the time
    // ran out.
    waitUntil([&] { return (box = visibleWindowOf(processId_, L"#32770")) != nullptr; }, timeout);
    if (!box) {
        // Say what the launcher's window looked like to the input, to tell a lost click from a hang.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        throw std::runtime_error("no message box appeared (pointer at " + std::to_string(cursor.x) + "," +
                                 std::to_string(cursor.y) + ", launcher " +
                                 (::GetForegroundWindow() == window_ ? "in front" : "not in front") +
                                 (::IsWindowEnabled(window_) ? ", enabled)" : ", disabled)"));
    }
    // The box is complete once its text is there.
    waitUntil([&] { return !windowText(::GetDlgItem(box, 0xFFFF)).empty(); }, timeout);
    return box;
}

bool RunningLauncher::hasMessageBox() const { return visibleWindowOf(processId_, L"#32770") != nullptr; }

// Ends the process from outside with exit code 1, so the launcher gets no chance to run its
// closing code. Returns whether it was gone within the scaled ten seconds.
bool RunningLauncher::end() const
{
    ::TerminateProcess(process_.get(), 1);
    return waitForExit(std::chrono::seconds(10)).has_value();
}

std::optional<DWORD> RunningLauncher::waitForExit(std::chrono::milliseconds timeout) const
{
    // Blocks on the handle instead of polling, so it has to scale the limit and note the progress
    // itself, as waitUntil() would otherwise do.
    if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(scaled(timeout).count())) != WAIT_OBJECT_0)
        return std::nullopt;
    noteProgress();
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

// GetProcessHandleCount answers 0 under Wine; the system's list of all open handles, each with the
// process that holds it, is kept there as on Windows.
DWORD RunningLauncher::handleCount() const
{
    // Must match the system's layout to the byte. The pointer makes it depend on the build: an
    // entry takes 24 bytes in a 64-bit program and 16 in a 32-bit one.
    struct HandleEntry {
        ULONG ownerProcessId;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        PVOID object;
        ULONG access;
    };
    struct HandleList {
        ULONG count;
        HandleEntry entries[1];
    };
    using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG SystemHandleInformation = 16;
    constexpr LONG StatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) throw std::runtime_error("cannot list the system's handles");
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    LONG status;
    // The length needed isn't known beforehand and can grow between two calls, so the buffer
    // starts at 64 KB and doubles until the list fits.
    while ((status = query(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), nullptr)) ==
           StatusInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0) throw std::runtime_error("cannot list the system's handles");
    HandleList list;
    // Copied out with memcpy because the buffer is plain bytes; reading them through a pointer to
    // another type would break the language's aliasing rules.
    std::memcpy(&list.count, buffer.data(), sizeof list.count);
    // The entries begin where the compiler aligns them: at byte 8 in a 64-bit build, after four
    // bytes of padding, and at byte 4 in a 32-bit one.
    const std::size_t first = offsetof(HandleList, entries);
    DWORD count = 0;
    for (std::size_t index = 0; index < list.count; ++index) {
        HandleEntry entry;
        std::memcpy(&entry, buffer.data() + first + index * sizeof entry, sizeof entry);
        // The comparison adds 1 for a handle of the launcher and 0 for another process's.
        count += entry.ownerProcessId == processId_;
    }
    return count;
}

// Returns quietly if the window never comes to the front; a caller that depends on it has to
// check.
void bringToFront(HWND window)
{
    // Asked again while the window is not in front, as a player clicks again: Wine hears of the X
    // server's focus late, and on a busy machine it gave the activation to the desktop after it was
    // asked for here (seen where the window in front before had closed).
    auto asked = std::chrono::steady_clock::now();
    ::SetForegroundWindow(window);
    waitUntil([&] {
        if (::GetForegroundWindow() == window) return true;
        // Measured from the latest request, so the activation is asked for about once a scaled
        // second and not at every look.
        if (std::chrono::steady_clock::now() - asked > scaled(std::chrono::seconds(1))) {
            asked = std::chrono::steady_clock::now();
            ::SetForegroundWindow(window);
        }
        return false;
    });
}

void moveMouseTo(POINT screen)
{
    send({mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screen)});
    // The window under the pointer must see it arrive before a press.
    if (!waitUntil([&] {
            POINT at{};
            return ::GetCursorPos(&at) && at.x == screen.x && at.y == screen.y;
        }))
        throw std::runtime_error("the mouse did not move");
}

// Carries no position: it acts wherever the pointer is, so a caller moves the pointer first. Press
// and release are separate calls, which allows a look at the window while the button is held.
void leftButton(bool down) { send({mouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)}); }

void clickAt(POINT screen)
{
    moveMouseTo(screen);
    // Both halves go in one batch and at the same position, so nothing can come between press and
    // release and turn the click into a drag.
    send({buttonAt(MOUSEEVENTF_LEFTDOWN, screen), buttonAt(MOUSEEVENTF_LEFTUP, screen)});
}

void doubleClickAt(POINT screen)
{
    moveMouseTo(screen);
    // All four events are sent at once, which keeps the second press within the system's
    // double-click time even on a slow machine.
    send({buttonAt(MOUSEEVENTF_LEFTDOWN, screen), buttonAt(MOUSEEVENTF_LEFTUP, screen),
          buttonAt(MOUSEEVENTF_LEFTDOWN, screen), buttonAt(MOUSEEVENTF_LEFTUP, screen)});
}

void clickCentreOf(HWND window)
{
    RECT area;
    ::GetWindowRect(window, &area);
    clickAt({(area.left + area.right) / 2, (area.top + area.bottom) / 2});
}

void pressKey(WORD virtualKey, WORD modifier)
{
    // The modifier goes down first and comes up last. Tab with Shift gives Shift down, Tab down,
    // Tab up, Shift up; a modifier of 0 leaves out the outer pair.
    std::vector<INPUT> inputs;
    if (modifier) inputs.push_back(key(modifier, false));
    inputs.push_back(key(virtualKey, false));
    inputs.push_back(key(virtualKey, true));
    if (modifier) inputs.push_back(key(modifier, true));
    send(inputs);
}

// GetClientRect measures from the window's own corner, so both corners of the rectangle, two
// points, are then mapped to the screen.
RECT clientRectOnScreen(HWND window)
{
    RECT area;
    ::GetClientRect(window, &area);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// The child's whole window, borders included, in the coordinates its parent lays it out in, so it
// can be set against the designed areas.
RECT rectInParentClient(HWND child)
{
    RECT area;
    ::GetWindowRect(child, &area);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&area), 2);
    return area;
}

BITMAPINFO topDown32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, the order in which a Picture keeps its
    // rows. A positive one would turn every capture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Copies part of a device context into a Picture, by way of a bitmap whose memory the program can
// read directly. The part is in the context's own coordinates and must not be empty.
Picture copyFrom(HDC source, const RECT& part)
{
    const int width = part.right - part.left;
    const int height = part.bottom - part.top;
    Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    BITMAPINFO info = topDown32(width, height);
    void* bits = nullptr;
    const HDC memory = ::CreateCompatibleDC(source);
    const UniqueBitmap bitmap{::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
    // The old bitmap is kept so that it can be put back below: a bitmap can't be deleted while a
    // device context still has it selected.
    const HGDIOBJ previous = ::SelectObject(memory, bitmap.get());
    ::BitBlt(memory, 0, 0, width, height, source, part.left, part.top, SRCCOPY);
    ::GdiFlush();
    // GDI may hold drawing calls back in a batch; the flush above makes sure that the copy has
    // reached the memory read here.
    std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * 4);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    // The fourth byte carries no colour and may hold anything after the copy. Cleared, it can't
    // make two equal pixels differ.
    for (auto& pixel : picture.pixels) pixel &= 0x00FFFFFF;
    return picture;
}

Picture capture(HWND window, const RECT& part)
{
    const HDC screen = ::GetDC(window);
    Picture picture = copyFrom(screen, part);
    ::ReleaseDC(window, screen);
    return picture;
}

void saveAsBmp(const Picture& picture, const fs::path& file)
{
    // Rows in a BMP file are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 +
    // 3) with the lowest two bits cleared gives 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
    BITMAPFILEHEADER header{};
    BITMAPINFOHEADER info{};
    header.bfType = 0x4D42;  // "BM"
    header.bfOffBits = sizeof header + sizeof info;
    header.bfSize = static_cast<DWORD>(header.bfOffBits + rowBytes * picture.height);
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    info.biHeight = -picture.height;  // rows from the top
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    for (int y = 0; y < picture.height; ++y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.at(x, y);
            // The file wants blue, green, red: the pixel 0x00112233 is written as the bytes 33,
            // 22, 11.
            row[3 * static_cast<std::size_t>(x)] = static_cast<char>(pixel & 0xFF);
            row[3 * static_cast<std::size_t>(x) + 1] = static_cast<char>((pixel >> 8) & 0xFF);
            row[3 * static_cast<std::size_t>(x) + 2] = static_cast<char>((pixel >> 16) & 0xFF);
        }
        bytes += row;
    }
    writeBytes(file, bytes);
}

bool samePixels(const Picture& one, const Picture& other)
{
    // The sizes are compared too, since pictures of 2 by 3 and 3 by 2 pixels could hold the same
    // list of pixels.
    return one.width == other.width && one.height == other.height && one.pixels == other.pixels;
}

void waitForAnAnswerFrom(HWND window)
{
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing in the window, so an answer shows just that its thread is handling
    // messages. If none comes in time the function still returns, without noting progress; the
    // caller isn't told.
    if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL,
                              static_cast<UINT>(scaled(std::chrono::seconds(20)).count()), &ignored))
        noteProgress();
}

Picture settledCapture(HWND window, const RECT& part)
{
    // What the window was asked to draw has been begun once no update region is left, and is done
    // once its thread answers a message, which it does only between messages. The pixels reach the
    // screen a moment later: two captures in a row agree once they have.
    if (!waitUntil([&] { return isPainted(window); })) throw std::runtime_error("the window was never painted");
    waitForAnAnswerFrom(window);
    Picture previous = capture(window, part);
    Picture current;
    if (!waitUntil([&] {
            current = capture(window, part);
            // The exchange hands back the earlier capture for the comparison and stores the new
            // one for the next round. Captures A, B, B compare A with B, which differ, then B with
            // B, which agree.
            return samePixels(current, std::exchange(previous, current));
        }))
        throw std::runtime_error("the window never held still");
    return current;
}

Picture captureWhen(HWND window, const RECT& part, const std::function<bool(const Picture&)>& check,
                    std::chrono::milliseconds timeout)
{
    Picture shown;
    // Hands back the last capture whether the check held or not, so that a failing test can show
    // what was on the screen. Each look waits for the window to settle first, which can throw.
    waitUntil([&] { return check(shown = settledCapture(window, part)); }, timeout);
    return shown;
}

// Finds where a label's text really is by what disappears with it. The control above is hidden
// first, then the label; the pixels that differ between those two captures are the text. The
// result is in the window's client coordinates, and both controls are shown again before it
// returns.
RECT labelTextOf(HWND window, HWND label, HWND above)
{
    const RECT area = rectInParentClient(label);
    const Picture asShown = settledCapture(window, area);
    ::ShowWindow(above, SW_HIDE);
    // Waits for a picture that differs from the one before, because a capture taken right after
    // hiding could still show the old pixels, and hold still while doing so.
    const Picture uncovered = captureWhen(window, area, [&](const Picture& shown) { return !samePixels(shown, asShown); });
    ::ShowWindow(label, SW_HIDE);
    const Picture beneath = captureWhen(window, area, [&](const Picture& shown) { return !samePixels(shown, uncovered); });
    ::ShowWindow(label, SW_SHOWNA);
    ::ShowWindow(above, SW_SHOWNA);
    // Waits for the first picture to come back, so that whatever the test looks at next isn't
    // caught halfway through the repainting.
    captureWhen(window, area, [&](const Picture& shown) { return samePixels(shown, asShown); });
    RECT text = boundsOfDifference(uncovered, beneath);
    // The bounds are counted from the corner of the captured area. An empty rectangle is left
    // alone, so that "no text seen" stays recognisable.
    if (!::IsRectEmpty(&text)) ::OffsetRect(&text, area.left, area.top);
    return text;
}

Picture captureWithFrame(HWND window)
{
    RECT frame;
    ::GetWindowRect(window, &frame);
    const HDC screen = ::GetWindowDC(window);
    // The origin of a window's own device context is the corner of its frame, so the frame's size
    // is used from 0, 0 and not its place on the screen.
    Picture picture = copyFrom(screen, {0, 0, frame.right - frame.left, frame.bottom - frame.top});
    ::ReleaseDC(window, screen);
    return picture;
}

IconImage launcherIcon(int size)
{
    // Loaded as data: the resources can be read, but none of the launcher's code runs in the test
    // program.
    const UniqueModule module{::LoadLibraryExW(launcherPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)};
    const HICON icon = static_cast<HICON>(::LoadImageW(module.get(), MAKEINTRESOURCEW(NIMBORA_ICON_GROUP), IMAGE_ICON,
                                                       size, size, 0));
    if (!icon) throw std::runtime_error("the launcher has no icon of that size");
    ICONINFO parts{};
    ::GetIconInfo(icon, &parts);
    // GetIconInfo makes two new bitmaps that belong to the caller, apart from the icon itself; the
    // wrappers delete them on every way out.
    const UniqueBitmap colour{parts.hbmColor};
    const UniqueBitmap mask{parts.hbmMask};
    IconImage image{{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size)}, {}};
    std::vector<std::uint32_t> maskPixels(image.colours.pixels.size());
    BITMAPINFO info = topDown32(size, size);
    const HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, colour.get(), 0, static_cast<UINT>(size), image.colours.pixels.data(), &info, DIB_RGB_COLORS);
    // Filled in afresh, because GetDIBits may write to the header it is given.
    info = topDown32(size, size);
    ::GetDIBits(screen, mask.get(), 0, static_cast<UINT>(size), maskPixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    ::DestroyIcon(icon);
    for (auto& pixel : image.colours.pixels) pixel &= 0x00FFFFFF;
    // In an icon's mask a black pixel means that the icon's own colour is drawn, and a white one
    // lets the background through. So zero counts as opaque.
    for (const std::uint32_t pixel : maskPixels) image.opaque.push_back((pixel & 0x00FFFFFF) == 0);
    return image;
}

// Looks for the icon pixel by pixel at every position whose top left corner lies in the area; the
// rest may reach beyond the area but not beyond the picture. Transparent pixels match whatever is
// behind them, and both loops stop at the first opaque pixel that differs.
bool showsIcon(const Picture& shown, const IconImage& icon, const RECT& area)
{
    const int size = icon.colours.width;
    for (int top = area.top; top < area.bottom && top + size <= shown.height; ++top) {
        for (int left = area.left; left < area.right && left + size <= shown.width; ++left) {
            bool same = true;
            for (int y = 0; y < size && same; ++y)
                for (int x = 0; x < size && same; ++x)
                    same = !icon.opaque[static_cast<std::size_t>(y) * size + x] ||
                           shown.at(left + x, top + y) == icon.colours.at(x, y);
            if (same) return true;
        }
    }
    return false;
}

std::uint32_t asPixel(COLORREF colour)
{
    // A COLORREF keeps red in its lowest byte, a Picture keeps blue there: RGB(0x11, 0x22, 0x33)
    // is the number 0x00332211 and becomes 0x00112233.
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

std::wstring windowText(HWND window)
{
    // One more than the reported length, for the closing null; the text is then cut to what was
    // really copied, which can be less than announced.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Tells the version by behaviour: BCM_GETIDEALSIZE is answered by the buttons of common controls
// version 6, while older ones leave the result at zero. A button whose thread doesn't answer in
// time also gives false.
bool isCommonControls6Button(HWND button)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(button, &processId);
    const UniqueKernelHandle process{::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId)};
    if (!process) throw std::runtime_error("cannot open the button's process");
    // The size it answers with is written to the memory of the button's own process.
    void* answer = ::VirtualAllocEx(process.get(), nullptr, sizeof(SIZE), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!answer) throw std::runtime_error("cannot reserve memory in the button's process");
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(answer), SMTO_NORMAL,
                          static_cast<UINT>(scaled(std::chrono::seconds(20)).count()), &result);
    ::VirtualFreeEx(process.get(), answer, 0, MEM_RELEASE);
    return result != 0;
}

std::wstring className(HWND window)
{
    wchar_t name[256] = {};
    // The returned length is 0 when the window is already gone, which gives an empty name that
    // matches no class asked for.
    return {name, static_cast<std::size_t>(::GetClassNameW(window, name, 256))};
}

Picture launcherPicture(int resourceId)
{
    const UniqueModule module{::LoadLibraryExW(launcherPath().c_str(), nullptr,
                                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
    if (!module) throw std::runtime_error("cannot open the launcher's resources");
    const HRSRC found = ::FindResourceW(module.get(), MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10));
    if (!found) throw std::runtime_error("no such picture in the launcher");
    const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module.get(), found)));
    // The bytes lie inside the loaded module, so they must be decoded before the module is
    // released at the end of this function.
    return decodeWithWic({bytes, ::SizeofResource(module.get(), found)});
}

} // namespace nimbora::test
