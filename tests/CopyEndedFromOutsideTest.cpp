// The copy ended from outside, as the task manager, a crash or a shutdown ends the launcher: the
// settings are left as they were, and the new file that was being written goes with the process.
// The copy is made by a program of the tests' own with the launcher's copy (tools/file_copier),
// whose preset comes through a pipe a piece at a time: the test knows how far the copy has got and
// ends it there, at the same points on a fast machine, a loaded one or an emulated one. (Against a
// large preset file and the clock, a loaded machine's ends fell after the copy.) The launcher's
// tests end the launcher itself once, copying from a file.

#include "platform/UniqueHandle.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/StandInGame.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace nimbora::test {
namespace {

using namespace std::chrono_literals;

constexpr int Ends = 10;
// Odd, so that the ends fall at different points of the copy's 64 KiB reads.
constexpr std::size_t BytesBetweenEnds = 100'003;
// What the test ends the copying process with, to tell its end from one of the process's own.
constexpr UINT EndedFromOutside = 0x7E57;

const std::string OldSettings = "[Weather]\r\nType=Old\r\n";

std::string namesOf(const std::set<std::wstring>& names)
{
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + narrow(name);
    return text;
}

// The server end of a pipe that the copy reads its preset from. Every wait on it has a time limit:
// its calls are made overlapped and waited for.
class PresetPipe {
public:
    explicit PresetPipe(int number)
        : name_(L"\\\\.\\pipe\\nimbora-preset-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(number)),
          pipe_(::CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64 * 1024, 0, 0, nullptr)),
          done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        if (!pipe_ || !done_) throw std::runtime_error("cannot make the preset's pipe");
    }

    const std::wstring& name() const { return name_; }

    // Whether the copy opened the pipe within the time.
    bool waitForReader() { return finish(::ConnectNamedPipe(pipe_.get(), begin()), ERROR_PIPE_CONNECTED); }

    // Whether the copy took the bytes within the time.
    bool send(const std::string& bytes)
    {
        return finish(::WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, begin()));
    }

private:
    OVERLAPPED* begin()
    {
        ::ResetEvent(done_.get());
        pending_ = OVERLAPPED{};
        pending_.hEvent = done_.get();
        return &pending_;
    }

    bool finish(BOOL completed, DWORD alsoDone = ERROR_SUCCESS)
    {
        if (!completed) {
            const DWORD error = ::GetLastError();
            if (error == alsoDone) return true;
            if (error != ERROR_IO_PENDING) return false;
        }
        DWORD transferred = 0;
        if (::WaitForSingleObject(done_.get(), static_cast<DWORD>(scaled(20s).count())) != WAIT_OBJECT_0) {
            // The call must be over before its OVERLAPPED can be used again.
            ::CancelIo(pipe_.get());
            ::GetOverlappedResult(pipe_.get(), &pending_, &transferred, TRUE);
            return false;
        }
        return ::GetOverlappedResult(pipe_.get(), &pending_, &transferred, FALSE);
    }

    std::wstring name_;
    UniqueFile pipe_;
    UniqueKernelHandle done_;
    OVERLAPPED pending_{};
};

// The k-th copy is ended once it has written 1 + k * BytesBetweenEnds bytes of its new file: from
// its first byte (it marks the file before it writes) to near a megabyte.
TEST(CopyEndedFromOutside, LeavesTheOldSettingsAndNoOtherFile)
{
    const TemporaryFolder game{L"nimbora-game"};
    writeBytes(game / L"fine.weather", "[Weather]\r\nType=Fine\r\n");
    writeBytes(game / L"rain.weather", "[Weather]\r\nType=Rain\r\n");
    writeBytes(game / L"snow.weather", "[Weather]\r\nType=Snow\r\n");
    installStandInGame(game.path());
    const std::set<std::wstring> gameFiles{L"fine.weather", L"rain.weather", L"snow.weather", L"fifa.exe", L"rna.ini"};
    const std::string preset = patternBytes(1 + (Ends - 1) * BytesBetweenEnds, 5);

    for (int end = 0; end < Ends; ++end) {
        const std::size_t endAt = 1 + static_cast<std::size_t>(end) * BytesBetweenEnds;
        SCOPED_TRACE("ended once " + std::to_string(endAt) + " bytes of the copy were written");
        writeBytes(game / L"rna.ini", OldSettings);

        PresetPipe pipe{end};
        ProcessGroup group;
        const PROCESS_INFORMATION started =
            group.start(programFolder() / L"file-copier.exe", game.path(), L"\"" + pipe.name() + L"\" rna.ini");
        const UniqueKernelHandle process{started.hProcess};
        const UniqueKernelHandle thread{started.hThread};
        ASSERT_TRUE(pipe.waitForReader()) << "the copy did not open its preset";
        ASSERT_TRUE(pipe.send(preset.substr(0, endAt))) << "the copy did not read its preset";
        ASSERT_TRUE(waitUntil([&] { return newSettingsCopySize(game.path()) == endAt; }))
            << "the copy did not write what it read; its new file has "
            << newSettingsCopySize(game.path()).value_or(0) << " bytes";
        ASSERT_TRUE(::TerminateProcess(process.get(), EndedFromOutside));
        ASSERT_EQ(::WaitForSingleObject(process.get(), static_cast<DWORD>(scaled(10s).count())), WAIT_OBJECT_0);

        DWORD exitCode = 0;
        ::GetExitCodeProcess(process.get(), &exitCode);
        EXPECT_EQ(exitCode, EndedFromOutside) << "the copy ended by itself";
        EXPECT_EQ(fileContent(game / L"rna.ini"), OldSettings);
        const std::set<std::wstring> left = entriesOf(game.path());
        EXPECT_EQ(left, gameFiles) << "the folder holds " << namesOf(left);
        // Whatever this end left would be taken for the next one's new file.
        for (const auto& name : left) {
            if (!gameFiles.contains(name)) fs::remove(game / name);
        }
    }
}

} // namespace
} // namespace nimbora::test
