#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "tests/support/StandInGame.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace nimbora::test {
namespace {

// Ends a program that a test started, and waits until it has: until then its files are in use and
// cannot be removed, and a file left behind must not fail the next run.
void endProgram(std::uint32_t processId)
{
    // SYNCHRONIZE is needed for the wait below; the right to terminate does not include it.
    const UniqueKernelHandle process{::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId)};
    if (!process) return;  // ended already
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), static_cast<DWORD>(scaled(std::chrono::seconds(10)).count()));
}

class ProgramStart : public InFreshFolder {
protected:
    Win32Platform platform{L"Nimbora 11 demo"};

    void expectNotFound(std::wstring_view program)
    {
        // Should a program start after all, it is ended before the failure is reported, so that
        // its files do not stay in use.
        try {
            endProgram(platform.startProgram(program, SW_SHOWMAXIMIZED));
            ADD_FAILURE() << "a program was started";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.operation(), Operation::StartProgram);
            EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
            EXPECT_EQ(error.file(), program);
            // The error carries the name as it was passed and also the full path where the program
            // was looked for, which must lie in the test's folder.
            EXPECT_EQ(fs::path(error.fullPath()), folder() / program);
        }
    }
};

TEST_F(ProgramStart, StartsTheGameOfTheWorkingFolderAsFifaExeMaximized)
{
    installStandInGame(folder());
    // The text comes back in the record's settings, which shows that the game found this file when
    // it ran.
    writeBytes(L"rna.ini", "weather=rain");
    const std::uint32_t processId = platform.startProgram(L"fifa.exe", SW_SHOWMAXIMIZED);
    const auto starts = waitForGameStarts(folder(), 1);
    // Ended before the assertions: a failing ASSERT_EQ leaves the test at once and would leave the
    // game running.
    endProgram(processId);
    ASSERT_EQ(starts.size(), 1u) << "the game did not start";
    EXPECT_EQ(starts[0].processId, processId);
    EXPECT_EQ(starts[0].commandLine, "fifa.exe");
    // The decimal value of SW_SHOWMAXIMIZED.
    EXPECT_EQ(starts[0].showMode, "3");
    EXPECT_EQ(fs::path(starts[0].directory), folder());
    EXPECT_EQ(starts[0].settings, "weather=rain");
}

TEST_F(ProgramStart, AMissingGameIsAnError) { expectNotFound(L"fifa.exe"); }

TEST_F(ProgramStart, AGameFoundOnlyThroughPathIsNotStarted)
{
    const TemporaryFolder elsewhere;
    installStandInGame(elsewhere.path());
    // Windows limits a variable to 32767 characters and its ending null, so the buffer holds any
    // PATH. The call returns the length without the null, and the resize cuts the string to that.
    std::wstring path(32768, L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
    {
        // The decoy's folder goes in front, so a search through PATH would meet it before anything
        // else.
        const ScopedEnvironmentVariable gameOnPath{L"PATH", (elsewhere.path().wstring() + L";" + path).c_str()};
        expectNotFound(L"fifa.exe");
    }
    EXPECT_TRUE(readGameStarts(elsewhere.path()).empty());
}

TEST_F(ProgramStart, AGameBesideTheLauncherIsNotStarted)
{
    // The running test program stands for the launcher here.
    const ScopedFile record{programFolder() / L"game-starts.log"};
    // A record left by an earlier run would look like a start in the last check.
    fs::remove(record.path());
    const ScopedFile besideUs{programFolder() / L"fifa.exe"};
    // For a bare name, CreateProcess by default searches the running program's own folder first,
    // so the decoy lies where such a search begins.
    copyReplacing(programFolder() / L"fifa-standin.exe", besideUs.path());
    expectNotFound(L"fifa.exe");
    EXPECT_TRUE(readGameStarts(programFolder()).empty());
}

// --- through the shell, as the file manager starts a program -------------------------------------

// Where a game needs administrator rights, it is started through the shell, so that Windows asks for
// them; Wine never asks, and simply starts it.
TEST_F(ProgramStart, ThroughTheShellTheGameOfTheWorkingFolderStartsMaximizedByItsFullPath)
{
    installStandInGame(folder());
    writeBytes(L"rna.ini", "weather=snow");
    const std::uint32_t processId = platform.startProgramThroughShell(L"fifa.exe", SW_SHOWMAXIMIZED);
    const auto starts = waitForGameStarts(folder(), 1);
    endProgram(processId);
    ASSERT_EQ(starts.size(), 1u) << "the game did not start";
    EXPECT_EQ(starts[0].processId, processId);
    EXPECT_EQ(starts[0].showMode, "3");
    EXPECT_EQ(fs::path(starts[0].directory), folder());
    // Searched for rather than compared, since the shell may put quotes around the path.
    EXPECT_NE(starts[0].commandLine.find(narrow((folder() / L"fifa.exe").wstring())), std::string::npos)
        << "not started by its full path: " << starts[0].commandLine;
    EXPECT_EQ(starts[0].settings, "weather=snow");
}

TEST_F(ProgramStart, ThroughTheShellAGameFoundOnlyThroughPathIsNotStarted)
{
    const TemporaryFolder elsewhere;
    installStandInGame(elsewhere.path());
    std::wstring path(32768, L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
    const ScopedEnvironmentVariable gameOnPath{L"PATH", (elsewhere.path().wstring() + L";" + path).c_str()};
    try {
        // expectNotFound goes through startProgram, so the same check is written out here for the
        // shell.
        endProgram(platform.startProgramThroughShell(L"fifa.exe", SW_SHOWMAXIMIZED));
        ADD_FAILURE() << "a program was started";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.operation(), Operation::StartProgram);
        EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(fs::path(error.fullPath()), folder() / L"fifa.exe");
    }
    EXPECT_TRUE(readGameStarts(elsewhere.path()).empty());
}

} // namespace
} // namespace nimbora::test
