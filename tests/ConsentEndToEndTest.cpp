// Asking for administrator rights, as far as Wine can show it. Wine starts every program with an
// administrator's rights and runs "Run as administrator" as an ordinary start, so two answers are
// Windows' own here, faked: that the game's folder refuses the player, and that Windows may ask. The
// rest is real: the launcher itself started through the shell to write the settings, the game
// started after it, and the window the prompt comes up over.

#include "launch/CommandLine.h"
#include "launch/Consent.h"
#include "platform/Elevation.h"
#include "platform/ErrorReport.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "tests/support/Design.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/LauncherTexts.h"
#include "tests/support/StandInGame.h"
#include "tests/support/TestFolders.h"
#include "window/Form1.h"


#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace nimbora::test {
namespace {

using namespace std::chrono_literals;

const std::string RainPreset = "[Weather]\r\nType=Rain\r\n";
const std::string OldSettings = "[Weather]\r\nType=Old\r\n";

// The platform of a player whose game folder Windows protects: the first write of the settings is
// refused, as under Program Files, and Windows may ask for rights. Everything else is Windows' (Wine's).
class ProtectedFolderPlatform : public Win32Platform {
public:
    ProtectedFolderPlatform() : Win32Platform{L"Nimbora 11 demo"} {}

    std::vector<std::wstring> askedWithRights;
    Shell* shell = nullptr;  // none: Windows' own, which starts the real launcher
    unsigned gamesStarted = 0;

    std::wstring copyFile(std::wstring_view source, std::wstring_view destination) override
    {
        if (destination == L"rna.ini" && !refused_) {
            refused_ = true;
            throw PlatformError{ERROR_ACCESS_DENIED, Operation::WriteDestination, L"rna.ini", fullPath(L"rna.ini"), {},
                                L"Access is denied."};
        }
        return Win32Platform::copyFile(source, destination);
    }
    RightsInFolder administratorRightsIn(std::wstring_view folder) override
    {
        return {AdministratorRights::Askable, Win32Platform::administratorRightsIn(folder).folderForAdministrators};
    }
    // The launcher itself, not this test program, is the one started with rights.
    std::optional<std::uint32_t> runWithAdministratorRights(std::wstring_view arguments, std::wstring_view folder) override
    {
        askedWithRights.emplace_back(arguments);
        Shell windows;
        return runAsAdministrator(shell ? *shell : windows, launcherPath().wstring(), arguments, folder, nullptr);
    }
    std::uint32_t startProgram(std::wstring_view program, int windowMode) override
    {
        ++gamesStarted;
        return Win32Platform::startProgram(program, windowMode);
    }

private:
    static std::wstring fullPath(const wchar_t* name) { return (fs::current_path() / name).wstring(); }
    bool refused_ = false;
};

class AskingForRights : public InFreshFolder {
protected:
    AskingForRights()
    {
        writeBytes(L"rain.weather", RainPreset);
        writeBytes(L"rna.ini", OldSettings);
        installStandInGame(folder());
    }
};

TEST_F(AskingForRights, OnlyTheWriteHasRightsAndTheGameIsStartedByTheLauncherThatAsked)
{
    ProtectedFolderPlatform platform;
    EXPECT_EQ(launchAskingForRights(platform, WeatherPreset::Rain).kind, LaunchOutcome::Kind::Launched);
    ASSERT_EQ(platform.askedWithRights.size(), 1u) << "one choice, one consent";
    EXPECT_NE(platform.askedWithRights[0].find(L" /settings-only"), std::wstring::npos);
    EXPECT_EQ(fileContent(L"rna.ini"), RainPreset) << "the launcher with rights did not write the settings";
    const auto starts = waitForGameStarts(folder(), 1);
    ASSERT_EQ(starts.size(), 1u) << "the game was not started";
    EXPECT_EQ(starts[0].parentProcessId, ::GetCurrentProcessId()) << "the game was started by another process";
    EXPECT_EQ(starts[0].showMode, "3");
    EXPECT_EQ(starts[0].settings, asRecorded(RainPreset));
    EXPECT_EQ(entriesOf(folder()),
              (std::set<std::wstring>{L"rain.weather", L"rna.ini", L"fifa.exe", L"game-starts.log"}));
}

// A shell whose launcher with rights ends with a code it did not choose, before it writes a thing: a
// process that never ran a line of its own, ended as a crash or a breakpoint ends it.
class CrashingLauncherShell : public Shell {
public:
    CrashingLauncherShell(const fs::path& folder, DWORD code) : folder_(folder), code_(code) {}

    bool execute(SHELLEXECUTEINFOW& request) override
    {
        const PROCESS_INFORMATION started = group_.startSuspended(folder_ / L"fifa.exe", folder_);
        ::CloseHandle(started.hThread);
        ::TerminateProcess(started.hProcess, code_);
        request.hProcess = started.hProcess;
        return true;
    }

private:
    fs::path folder_;
    DWORD code_;
    ProcessGroup group_;
};

struct UnexpectedEnd {
    const char* name;
    DWORD code;
    const wchar_t* shown;
};

class LauncherWithRightsEndedUnexpectedly : public AskingForRights, public ::testing::WithParamInterface<UnexpectedEnd> {};

// It said nothing: the launcher that asked reports it, with its exit code, and starts no game.
TEST_P(LauncherWithRightsEndedUnexpectedly, IsReportedWithItsCodeAndNoGameIsStarted)
{
    ProtectedFolderPlatform platform;
    CrashingLauncherShell crashing{folder(), GetParam().code};
    platform.shell = &crashing;
    try {
        launchAskingForRights(platform, WeatherPreset::Rain);
        ADD_FAILURE() << "the end was not reported";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.operation(), Operation::WaitForLauncherWithRights);
        EXPECT_EQ(error.code(), GetParam().code);
        const std::wstring report = errorReportText(error, switchingTo(WeatherPreset::Rain), englishTexts());
        EXPECT_TRUE(report.starts_with(L"Can't switch to Rain because the launcher started with administrator rights "
                                       L"ended unexpectedly, with exit code " + std::wstring{GetParam().shown} + L"."))
            << narrow(report);
    }
    EXPECT_EQ(platform.askedWithRights.size(), 1u);
    EXPECT_EQ(platform.gamesStarted, 0u) << "the game was started as though the settings were in place";
    EXPECT_EQ(fileContent(L"rna.ini"), OldSettings);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LauncherWithRightsEndedUnexpectedly,
    ::testing::Values(UnexpectedEnd{"AccessViolation", 0xC0000005, L"0xC0000005"},  // STATUS_ACCESS_VIOLATION
                      UnexpectedEnd{"Breakpoint", 0x80000003, L"0x80000003"},       // STATUS_BREAKPOINT
                      UnexpectedEnd{"JustAboveTheWin32Errors", 0x10000, L"0x00010000"}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// "Run as administrator" starts the program in the folder given, with its arguments, and is waited
// for. Here the stand-in game takes the launcher's place, to say how it was started.
TEST(RunAsAdministrator, StartsTheProgramInTheFolderGivenWithItsArgumentsAndWaitsForIt)
{
    const TemporaryFolder game{L"nimbora-game folder"};
    const TemporaryFolder working;
    installStandInGame(game.path());
    Shell shell;
    const auto ended = runAsAdministrator(shell, (game / L"fifa.exe").wstring(), LR"(rain /folder "C:\Games")",
                                          game.path().wstring(), nullptr);
    ASSERT_TRUE(ended) << "Wine declined";
    EXPECT_EQ(*ended, 0u);
    const auto starts = readGameStarts(game.path());  // ended, so its record is written
    ASSERT_EQ(starts.size(), 1u) << "it did not start in the folder given";
    EXPECT_EQ(fs::path(starts[0].directory), game.path());
    EXPECT_TRUE(starts[0].commandLine.ends_with(R"( rain /folder "C:\Games")")) << starts[0].commandLine;
}

// A key as the keyboard posts it to the focused window: down, then up.
void typeInto(HWND focused, WORD key)
{
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    ::PostMessageW(focused, WM_KEYDOWN, key, 1 | scan);
    ::PostMessageW(focused, WM_KEYUP, key, 1 | scan | (1LL << 30) | (1LL << 31));
}

// --- the window the prompt comes up over -------------------------------------------------------------

// The shell as the launcher sees it, with what it is asked written down: which window owns the
// prompt, and whether that window is in front, and takes input, at the moment Windows would show
// the prompt.
class WatchingShell : public Shell {
public:
    HWND owner = nullptr;
    bool ownerInFront = false;
    bool ownerVisible = false;
    bool ownerEnabled = false;
    DWORD ownerProcess = 0;
    std::function<HANDLE()> startedProcess;  // none: Windows refuses, with this error
    DWORD refusal = ERROR_CANCELLED;          // the player declines
    // The process let bring its windows to the front, and whether it was still running then.
    std::atomic<DWORD> allowedToTheFront = 0;
    bool allowedWhileItRan = false;

    bool execute(SHELLEXECUTEINFOW& request) override
    {
        owner = request.hwnd;
        ownerInFront = ::GetForegroundWindow() == owner;
        ownerVisible = ::IsWindowVisible(owner) != FALSE;
        ownerEnabled = ::IsWindowEnabled(owner) != FALSE;
        ::GetWindowThreadProcessId(owner, &ownerProcess);
        if (!startedProcess) {
            ::SetLastError(refusal);
            return false;
        }
        request.hProcess = startedProcess();
        handedBack_ = request.hProcess;
        return true;
    }
    void allowForeground(DWORD processId) override
    {
        allowedWhileItRan = handedBack_ && ::WaitForSingleObject(handedBack_, 0) == WAIT_TIMEOUT;
        allowedToTheFront = processId;
    }

private:
    HANDLE handedBack_ = nullptr;
};

// The launcher's window for a test's scope, in this process, with this thread.
class OwnWindow {
public:
    explicit OwnWindow(const wchar_t* windowClass = L"Static", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
        : window_(::CreateWindowExW(0, windowClass, L"the launcher", style, 0, 0, 300, 200, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr))
    {
    }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    ~OwnWindow()
    {
        if (window_) ::DestroyWindow(window_);
    }

    HWND get() const { return window_; }

private:
    HWND window_;
};

// A window class of the test's with this procedure, registered once for the program: a repeat of a
// test, or another test, finds it registered already. Returns its name.
const wchar_t* registeredClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    ::RegisterClassW(&windowClass);
    return name;
}

TEST(PromptOwner, FromTheWindowThePromptComesUpOverItBroughtToTheFront)
{
    const HWND launcherWindow = ::CreateWindowExW(0, L"Static", L"the launcher", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                                  300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(launcherWindow);
    {
        const WindowInFront another;
        WatchingShell shell;
        runAsAdministrator(shell, L"C:\\launcher.exe", L"rain", L"C:\\Games", launcherWindow);
        EXPECT_EQ(shell.owner, launcherWindow);
        EXPECT_TRUE(shell.ownerInFront) << "the prompt would come up behind another program";
    }
    ::DestroyWindow(launcherWindow);
}

// A second handle to the process, for the launcher to wait on and close, while the test keeps its own.
HANDLE secondHandleTo(HANDLE process)
{
    HANDLE second = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), process, ::GetCurrentProcess(), &second, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return second;
}

// While the launcher with rights writes the settings (or shows its report), the window goes on
// drawing itself and answering, but takes no input: no second weather, no second prompt.
TEST(PromptOwner, WhileTheLauncherWithRightsRunsTheWindowAnswersButTakesNoInput)
{
    const TemporaryFolder game{L"nimbora-game"};
    installStandInGame(game.path());
    const OwnWindow own;
    const HWND launcherWindow = own.get();
    ASSERT_TRUE(launcherWindow);
    // The stand-in keeps running with this set, until it is ended.
    const ScopedEnvironmentVariable staysOpen{L"NIMBORA_DEMO_GAME", L"1"};
    ProcessGroup group;
    std::atomic<HANDLE> running = nullptr;
    WatchingShell shell;
    shell.startedProcess = [&] {
        const PROCESS_INFORMATION started = group.start(game / L"fifa.exe", game.path());
        ::CloseHandle(started.hThread);
        const HANDLE forTheLauncher = secondHandleTo(started.hProcess);
        running = started.hProcess;
        return forTheLauncher;
    };
    std::atomic<bool> answeredWhileDisabled = false;
    std::thread watcher([&] {
        const bool seen =
            waitUntil([&] { return running && !::IsWindowEnabled(launcherWindow) && shell.allowedToTheFront != 0; });
        DWORD_PTR ignored = 0;
        answeredWhileDisabled = seen && ::SendMessageTimeoutW(launcherWindow, WM_NULL, 0, 0, SMTO_NORMAL,
                                                              static_cast<UINT>(scaled(20s).count()), &ignored);
        // The launcher with rights ends.
        waitUntil([&] { return running != nullptr; });
        ::TerminateProcess(running, 7);
    });
    const auto ended = runAsAdministrator(shell, L"C:\\launcher.exe", L"rain", L"C:\\Games", launcherWindow);
    watcher.join();
    EXPECT_FALSE(shell.ownerEnabled) << "the window took input while the prompt was up: a second click, a second prompt";
    EXPECT_EQ(ended, 7u) << "not waited for until it ended";
    // Started by Windows, it may bring its report to the front only where this process lets it.
    EXPECT_EQ(shell.allowedToTheFront, ::GetProcessId(running)) << "its report would come up behind the window";
    EXPECT_TRUE(shell.allowedWhileItRan) << "let come to the front only once it had ended";
    EXPECT_TRUE(answeredWhileDisabled) << "the window did not answer, or took input, while it waited";
    EXPECT_TRUE(::IsWindowEnabled(launcherWindow)) << "the window takes no input after the wait";
    if (running) ::CloseHandle(running.load());
}

// A window that notes a message of its own once it has had it.
constexpr UINT Nudge = WM_APP + 7;

LRESULT CALLBACK nudgedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == Nudge) reinterpret_cast<std::atomic<bool>*>(::GetWindowLongPtrW(window, GWLP_USERDATA))->store(true);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A message already in the queue, and already looked at, when the wait begins (as the shell's own
// calls may look) is handled while the launcher with rights runs, not once it has ended. Nothing
// else comes to wake the wait meanwhile: the window is hidden, so that the X server tells Wine
// nothing of it, and that launcher, suspended, shows no window.
TEST(PromptOwner, WhileTheLauncherWithRightsRunsAMessageQueuedBeforeTheWaitIsHandled)
{
    const TemporaryFolder game{L"nimbora-game"};
    installStandInGame(game.path());
    const OwnWindow own{registeredClass(L"nimbora-nudged", nudgedWindowProcedure), WS_OVERLAPPEDWINDOW};
    const HWND launcherWindow = own.get();
    ASSERT_TRUE(launcherWindow);
    std::atomic<bool> nudged = false;
    ::SetWindowLongPtrW(launcherWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&nudged));
    ProcessGroup group;
    std::atomic<HANDLE> running = nullptr;
    WatchingShell shell;
    shell.startedProcess = [&] {
        const PROCESS_INFORMATION started = group.startSuspended(game / L"fifa.exe", game.path());
        ::CloseHandle(started.hThread);
        const HANDLE forTheLauncher = secondHandleTo(started.hProcess);
        ::PostMessageW(launcherWindow, Nudge, 0, 0);
        ::GetQueueStatus(QS_ALLINPUT);  // looked at: no longer new
        running = started.hProcess;
        return forTheLauncher;
    };
    std::atomic<bool> nudgedWhileItRan = false;
    std::thread watcher([&] {
        nudgedWhileItRan = waitUntil([&] { return nudged.load(); });
        waitUntil([&] { return running != nullptr; });
        ::TerminateProcess(running, 0);
    });
    const auto ended = runAsAdministrator(shell, L"C:\\launcher.exe", L"rain", L"C:\\Games", launcherWindow);
    watcher.join();
    EXPECT_EQ(ended, 0u);
    EXPECT_TRUE(nudgedWhileItRan) << "a message queued before the wait waited for the end of the launcher with rights";
    if (running) ::CloseHandle(running.load());
}

// A window with a system button that counts its clicks, and notes the nudge of a test once its
// thread has come to it.
struct ButtonWindowSeen {
    std::atomic<int> clicks = 0;
    std::atomic<bool> nudged = false;
};

LRESULT CALLBACK buttonWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* seen = reinterpret_cast<ButtonWindowSeen*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (seen && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) ++seen->clicks;
    if (seen && message == Nudge) seen->nudged = true;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The wait itself hands on no key, whatever window has the focus: a system button, which answers
// keys as it always does, typed at while the launcher with rights runs, is not clicked.
TEST(PromptOwner, WhileTheLauncherWithRightsRunsNoKeyTypedIsHandedOn)
{
    const TemporaryFolder game{L"nimbora-game"};
    installStandInGame(game.path());
    const OwnWindow own{registeredClass(L"nimbora-button-window", buttonWindowProcedure)};
    ASSERT_TRUE(own.get());
    ButtonWindowSeen seen;
    ::SetWindowLongPtrW(own.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
    const HWND button = ::CreateWindowExW(0, L"Button", L"Rain", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 40,
                                          own.get(), reinterpret_cast<HMENU>(3), nullptr, nullptr);
    ASSERT_TRUE(button);
    ::SetFocus(button);
    ProcessGroup group;
    std::atomic<HANDLE> running = nullptr;
    WatchingShell shell;
    shell.startedProcess = [&] {
        const PROCESS_INFORMATION started = group.startSuspended(game / L"fifa.exe", game.path());
        ::CloseHandle(started.hThread);
        const HANDLE forTheLauncher = secondHandleTo(started.hProcess);
        running = started.hProcess;
        return forTheLauncher;
    };
    std::atomic<bool> handled = false;
    std::thread watcher([&] {
        if (waitUntil([&] { return running && shell.allowedToTheFront != 0; })) {
            typeInto(button, VK_SPACE);
            ::PostMessageW(own.get(), Nudge, 0, 0);
            handled = waitUntil([&] { return seen.nudged.load(); });
        }
        waitUntil([&] { return running != nullptr; });
        ::TerminateProcess(running, 0);
    });
    const auto ended = runAsAdministrator(shell, L"C:\\launcher.exe", L"rain", L"C:\\Games", own.get());
    watcher.join();
    EXPECT_EQ(ended, 0u);
    EXPECT_TRUE(handled) << "the wait took nothing from the queue";
    EXPECT_EQ(seen.clicks, 0) << "a key typed while the launcher with rights ran clicked the button";
    EXPECT_EQ(::GetFocus(), button) << "the focus is not where it was";
    if (running) ::CloseHandle(running.load());
}

// However Windows' question ends, the window took no input while it was asked and takes it again
// afterwards: one way that left it disabled would leave the player a launcher that nothing moves.
enum class ShellHands {
    Refusal,
    AProcessThatEnds,
    NoProcess,            // Windows says it started it, and hands back nothing to wait on
    AProcessNotToWaitOn,  // a handle that may read how it ended, not wait for it: the wait fails while it runs
};

struct QuestionEnd {
    const char* name;
    ShellHands hands;
    DWORD refusal;                         // Refusal: the shell's error
    std::optional<std::uint32_t> ended;    // what the wait gives: nothing is "declined"
    std::optional<Operation> failure;      // or the error thrown, with its code
    DWORD code;
};

class QuestionEnds : public ::testing::TestWithParam<QuestionEnd> {};

TEST_P(QuestionEnds, TheWindowTakesNoInputWhileWindowsIsAskedAndTakesItAgainAfter)
{
    const QuestionEnd& given = GetParam();
    const TemporaryFolder game{L"nimbora-game"};
    installStandInGame(game.path());
    const OwnWindow launcherWindow;
    ASSERT_TRUE(launcherWindow.get());
    ProcessGroup group;
    WatchingShell shell;
    shell.refusal = given.refusal;
    DWORD handedBack = 0;
    // The stand-in keeps running with this set, until the group ends it.
    std::optional<ScopedEnvironmentVariable> staysOpen;
    if (given.hands == ShellHands::AProcessNotToWaitOn) staysOpen.emplace(L"NIMBORA_DEMO_GAME", L"1");
    switch (given.hands) {
    case ShellHands::Refusal: break;
    case ShellHands::NoProcess: shell.startedProcess = [] { return HANDLE{}; }; break;
    case ShellHands::AProcessThatEnds:
    case ShellHands::AProcessNotToWaitOn:
        shell.startedProcess = [&] {
            const PROCESS_INFORMATION started = group.start(game / L"fifa.exe", game.path());
            ::CloseHandle(started.hThread);
            handedBack = started.dwProcessId;
            if (given.hands == ShellHands::AProcessThatEnds) return started.hProcess;
            HANDLE noWait = nullptr;
            ::DuplicateHandle(::GetCurrentProcess(), started.hProcess, ::GetCurrentProcess(), &noWait,
                              PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
            ::CloseHandle(started.hProcess);
            return noWait;
        };
        break;
    }
    std::optional<std::uint32_t> ended;
    std::optional<PlatformError> failed;
    try {
        ended = runAsAdministrator(shell, L"C:\\launcher.exe", L"rain", L"C:\\Games", launcherWindow.get());
    } catch (const PlatformError& error) {
        failed = error;
    }
    EXPECT_EQ(shell.owner, launcherWindow.get());
    EXPECT_FALSE(shell.ownerEnabled) << "the window took input while the prompt was up";
    EXPECT_TRUE(::IsWindowEnabled(launcherWindow.get())) << "the window takes no input after the question";
    EXPECT_EQ(shell.allowedToTheFront, handedBack) << "which process may come to the front";
    if (given.failure) {
        ASSERT_TRUE(failed) << "no error";
        EXPECT_EQ(failed->operation(), *given.failure);
        EXPECT_EQ(failed->code(), given.code);
    } else {
        EXPECT_FALSE(failed) << failed->what();
        EXPECT_EQ(ended, given.ended);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuestionEnds,
    ::testing::Values(QuestionEnd{"Declined", ShellHands::Refusal, ERROR_CANCELLED, std::nullopt, std::nullopt, 0},
                      QuestionEnd{"WindowsCannotAsk", ShellHands::Refusal, ERROR_FILE_NOT_FOUND, std::nullopt,
                                  Operation::AskForRights, ERROR_FILE_NOT_FOUND},
                      QuestionEnd{"TheLauncherWithRightsEnds", ShellHands::AProcessThatEnds, 0, 0u, std::nullopt, 0},
                      // How it ended is unknown: never taken for a write that succeeded.
                      QuestionEnd{"NoProcessHandedBack", ShellHands::NoProcess, 0, std::nullopt,
                                  Operation::WaitForLauncherWithRights, ERROR_INVALID_HANDLE},
                      QuestionEnd{"TheWaitFails", ShellHands::AProcessNotToWaitOn, 0, std::nullopt,
                                  Operation::WaitForLauncherWithRights, ERROR_ACCESS_DENIED}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });


// --- from a command line: the window made for the prompt ---------------------------------------------

// The launcher started with a weather, from a command line, in a folder that refuses the player, with
// Windows' shell faked: what happened, in order, and whether the window made for the prompt was still
// there (visible) at each step.
class CommandLinePlatform : public Win32Platform {
public:
    explicit CommandLinePlatform(Shell& shell, std::vector<std::string>& events)
        : Win32Platform{L"Nimbora 11 demo", shell}, events_(events)
    {
    }

    HWND promptWindow = nullptr;  // once Windows is asked
    bool gameAsksForRights = false;  // a game whose manifest asks for them: only the shell starts it

    std::wstring copyFile(std::wstring_view source, std::wstring_view destination) override
    {
        if (destination == L"rna.ini")
            throw PlatformError{ERROR_ACCESS_DENIED, Operation::WriteDestination, L"rna.ini", L"rna.ini", {}, L"Denied."};
        return Win32Platform::copyFile(source, destination);
    }
    RightsInFolder administratorRightsIn(std::wstring_view folder) override
    {
        return {AdministratorRights::Askable, std::wstring{folder}};
    }
    std::uint32_t startProgram(std::wstring_view program, int) override
    {
        events_.push_back("start " + narrow(std::wstring{program}) + (promptWindowShows() ? " over it" : " without it"));
        if (gameAsksForRights)
            throw PlatformError{errors::ElevationRequired, Operation::StartProgram, std::wstring{program}, L"", {},
                                L"Elevation required."};
        return 0;
    }

    bool promptWindowShows() const { return promptWindow && ::IsWindowVisible(promptWindow); }

private:
    std::vector<std::string>& events_;
};

// The launcher with rights that Windows starts: here a stand-in that ends at once, having written
// nothing (the refusal is the launcher's that asked).
class CommandLineShell : public WatchingShell {
public:
    CommandLineShell(const fs::path& folder, std::vector<std::string>& events, CommandLinePlatform*& platform)
        : folder_(folder), events_(events), platform_(platform)
    {
        startedProcess = [this] {
            const PROCESS_INFORMATION started = group_.start(folder_ / L"fifa.exe", folder_);
            ::CloseHandle(started.hThread);
            return started.hProcess;
        };
    }

    bool execute(SHELLEXECUTEINFOW& request) override
    {
        const bool started = WatchingShell::execute(request);
        platform_->promptWindow = owner;
        events_.push_back(std::string{"ask over a window of "} +
                          (ownerProcess == ::GetCurrentProcessId() && ownerVisible && ownerInFront ? "its own in front"
                                                                                                  : "another, or none"));
        return started;
    }
    void allowForeground(DWORD processId) override
    {
        WatchingShell::allowForeground(processId);
        events_.push_back(std::string{"let the launcher with rights to the front"} +
                          (platform_->promptWindowShows() ? " over it" : " without it"));
    }

private:
    fs::path folder_;
    std::vector<std::string>& events_;
    CommandLinePlatform*& platform_;
    ProcessGroup group_;
};

// By SetForegroundWindow's rule, only a process in front may let another come to the front, and a
// process with no window is in front of nothing: the window made for the prompt stays until the
// launcher with rights has been let bring its report to the front and the game has been started.
TEST_F(AskingForRights, FromACommandLineTheWindowMadeForThePromptStaysUntilTheGameHasStarted)
{
    std::vector<std::string> events;
    CommandLinePlatform* platform = nullptr;
    CommandLineShell shell{folder(), events, platform};
    HWND promptWindow = nullptr;
    {
        CommandLinePlatform launcher{shell, events};
        platform = &launcher;
        EXPECT_EQ(launchFromCommandLine(launcher, readCommandLine(L"rain", englishTexts())), 0u);
        promptWindow = launcher.promptWindow;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"ask over a window of its own in front",
                                                "let the launcher with rights to the front over it",
                                                "start fifa.exe over it"}));
    EXPECT_FALSE(::IsWindow(promptWindow)) << "the window made for the prompt outlives the launch";
}

// A game that asks for rights itself is started through the shell, which asks Windows again: that
// prompt too comes up over the window made for the first, in front, not as a flashing taskbar button.
TEST_F(AskingForRights, FromACommandLineTheGamesOwnPromptComesUpOverTheWindowMadeForTheFirst)
{
    std::vector<std::string> events;
    CommandLinePlatform* platform = nullptr;
    CommandLineShell shell{folder(), events, platform};
    {
        CommandLinePlatform launcher{shell, events};
        launcher.gameAsksForRights = true;
        platform = &launcher;
        EXPECT_EQ(launchFromCommandLine(launcher, readCommandLine(L"rain", englishTexts())), 0u);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"ask over a window of its own in front",
                                                "let the launcher with rights to the front over it",
                                                "start fifa.exe over it", "ask over a window of its own in front"}));
}



// --- the launcher's window while the launcher with rights runs -----------------------------------------

// The launcher's own window, in this program, in a folder that refuses every write of the player's:
// each choice of weather asks Windows, which starts the real launcher to write the settings. The first
// is held (suspended) until the test lets it go.
class WindowPlatform : public Win32Platform {
public:
    WindowPlatform() : Win32Platform{L"Nimbora 11 demo"} {}

    HWND window = nullptr;
    std::atomic<unsigned> asked = 0;
    std::atomic<unsigned> gamesStarted = 0;
    std::atomic<HANDLE> held = nullptr;  // the first launcher with rights, suspended: its thread
    std::atomic<bool> heldHandedBack = false;
    std::atomic<HWND> focusWhileAsked = nullptr;

    std::wstring copyFile(std::wstring_view source, std::wstring_view destination) override
    {
        if (destination == L"rna.ini")
            throw PlatformError{ERROR_ACCESS_DENIED, Operation::WriteDestination, L"rna.ini", L"rna.ini", {}, L"Denied."};
        return Win32Platform::copyFile(source, destination);
    }
    RightsInFolder administratorRightsIn(std::wstring_view folder) override
    {
        return {AdministratorRights::Askable, Win32Platform::administratorRightsIn(folder).folderForAdministrators};
    }
    std::optional<std::uint32_t> runWithAdministratorRights(std::wstring_view arguments, std::wstring_view folder) override
    {
        HoldingShell shell{*this};
        return runAsAdministrator(shell, launcherPath().wstring(), arguments, folder, window);
    }
    std::uint32_t startProgram(std::wstring_view program, int windowMode) override
    {
        ++gamesStarted;
        return Win32Platform::startProgram(program, windowMode);
    }

    ProcessGroup group;

private:
    class HoldingShell : public Shell {
    public:
        explicit HoldingShell(WindowPlatform& platform) : platform_(platform) {}
        bool execute(SHELLEXECUTEINFOW& request) override
        {
            const bool first = ++platform_.asked == 1;
            // While it asks, the shell may hand on the thread's messages in a loop of its own.
            if (first) {
                const HWND focus = ::GetFocus();
                platform_.focusWhileAsked = focus;
                for (const WORD key : {WORD{VK_SPACE}, WORD{VK_RETURN}}) typeInto(focus, key);
                MSG message;
                while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    ::TranslateMessage(&message);
                    ::DispatchMessageW(&message);
                }
            }
            const PROCESS_INFORMATION started =
                platform_.group.startSuspended(request.lpFile, request.lpDirectory, request.lpParameters);
            request.hProcess = started.hProcess;
            if (first) {
                platform_.held = started.hThread;
            } else {
                ::ResumeThread(started.hThread);
                ::CloseHandle(started.hThread);
            }
            return true;
        }
        void allowForeground(DWORD) override { platform_.heldHandedBack = true; }

    private:
        WindowPlatform& platform_;
    };
};

// A window of the launcher's thread that notes a message of the test's once the thread has come to
// it: the messages posted to that thread before it have been handled by then.
class QueueMark {
public:
    QueueMark()
    {
        window_ = ::CreateWindowExW(0, registeredClass(L"nimbora-nudged", nudgedWindowProcedure), L"", 0, 0, 0, 0, 0,
                                    HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&reached_));
    }
    QueueMark(const QueueMark&) = delete;
    QueueMark& operator=(const QueueMark&) = delete;
    ~QueueMark() { ::DestroyWindow(window_); }

    void post() const { ::PostMessageW(window_, Nudge, 0, 0); }
    bool reached() const { return reached_; }

private:
    HWND window_ = nullptr;
    std::atomic<bool> reached_ = false;
};

// Disabling the window keeps the mouse from its buttons, not the keys from the one that has the focus:
// Space and Enter, typed at it while Windows asks (handed on by the shell's own loop) or while the
// launcher with rights runs, would click it again, a second prompt and a second game.
TEST_F(AskingForRights, KeysTypedAtTheFocusedButtonWhileWindowsIsAskedAndTheLauncherWithRightsRunsStartNothing)
{
    WindowPlatform platform;
    std::atomic<HWND> window = nullptr;
    std::atomic<DWORD> thread = 0;
    std::optional<QueueMark> mark;
    std::atomic<bool> markMade = false;
    std::thread launcher([&] {
        Form1 form{::GetModuleHandleW(nullptr), platform};
        platform.window = form.window();
        mark.emplace();
        markMade = true;
        thread = ::GetCurrentThreadId();
        window = form.window();
        form.run(SW_SHOWNOACTIVATE);
        mark.reset();
    });
    const auto focusNow = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
    };
    const auto endTheWindow = [&] {
        if (platform.held) ::ResumeThread(platform.held);  // a wait left would outlast the window
        if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
        launcher.join();
    };
    if (!waitUntil([&] { return window != nullptr && markMade && isPainted(window); })) {
        endTheWindow();
        FAIL() << "the window never showed";
    }
    // Clicked, the button takes the focus.
    const HWND rain = ::GetDlgItem(window, designedId(L"Command3"));
    ::PostMessageW(rain, BM_CLICK, 0, 0);
    const bool heldSeen = waitUntil([&] { return platform.held != nullptr && platform.heldHandedBack; });
    HWND focusWhileHeld = nullptr;
    bool typedHandled = false;
    if (heldSeen) {
        focusWhileHeld = focusNow();
        for (const WORD key : {WORD{VK_SPACE}, WORD{VK_RETURN}}) typeInto(focusWhileHeld, key);
        mark->post();
        typedHandled = waitUntil([&] { return mark->reached(); });
        ::ResumeThread(platform.held);
    }
    const auto starts = waitForGameStarts(folder(), 1);
    // Long enough for a second question, had one been asked: its writer's start and the game after it.
    const bool waited = waitUntil([&] { return platform.gamesStarted >= 1 && ::IsWindowEnabled(window); });
    const HWND focusAfter = focusNow();
    endTheWindow();
    if (platform.held) ::CloseHandle(platform.held);
    ASSERT_TRUE(heldSeen) << "Windows was never asked";
    EXPECT_EQ(platform.focusWhileAsked, rain) << "the focus left the button while Windows was asked";
    EXPECT_EQ(focusWhileHeld, rain) << "the focus left the button while the launcher with rights ran";
    EXPECT_TRUE(typedHandled) << "the keys typed were never taken from the queue";
    EXPECT_TRUE(waited) << "no game, or the window stays disabled";
    EXPECT_EQ(platform.asked, 1u) << "a key typed while it waited asked Windows again";
    EXPECT_EQ(platform.gamesStarted, 1u) << "a key typed while it waited started another game";
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(fileContent(L"rna.ini"), RainPreset) << "the launcher with rights did not write the settings";
    EXPECT_EQ(focusAfter, rain) << "the focus is not where it was";
}

} // namespace
} // namespace nimbora::test
