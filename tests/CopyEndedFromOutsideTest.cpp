// The copy ended from outside, as the task manager, a crash or a shutdown ends the launcher: the
// settings are the old ones or the new ones, and the new file that was being written goes with the
// process. The copy is made by a program of the tests' own with the launcher's copy
// (tools/file_copier), ended at moments spread over the copy; the launcher's tests end the
// launcher itself once.

#include "platform/UniqueHandle.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/StandInGame.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <iostream>
#include <optional>

namespace nimbora::test {
namespace {

using namespace std::chrono_literals;

// Large enough that writing it takes tens of milliseconds here, so that the ends fall inside the
// copy; small enough for the emulated machine, where it takes some thirty times longer.
constexpr std::size_t PresetSize = 24 * 1024 * 1024;
constexpr int Ends = 10;
// What the test ends the copying process with, to tell its end from one of the process's own.
constexpr UINT EndedFromOutside = 0x7E57;

const std::string OldSettings = "[Weather]\r\nType=Old\r\n";

struct FindTraits {
    using Type = HANDLE;
    static Type empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Type search) noexcept { ::FindClose(search); }
};

// The size of the new copy beside the settings as the folder lists it, if there is one: the copy
// holds the file open without sharing, so the folder is all there is to ask.
std::optional<std::uint64_t> newCopySize(const fs::path& folder)
{
    WIN32_FIND_DATAW found{};
    const UniqueHandle<FindTraits> search{::FindFirstFileW((folder / L"rna.ini.*.tmp").c_str(), &found)};
    if (!search) return std::nullopt;
    return (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
}

std::string namesOf(const std::set<std::wstring>& names)
{
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + narrow(name);
    return text;
}

// A game folder: the three presets, the largest of them the one copied, and the game.
class CopyEndedFromOutside : public ::testing::Test {
protected:
    TemporaryFolder game{L"nimbora-game"};
    const std::string rain = patternBytes(PresetSize, 5);
    const std::set<std::wstring> gameFiles{L"fine.weather", L"rain.weather", L"snow.weather", L"fifa.exe", L"rna.ini"};

    CopyEndedFromOutside()
    {
        writeBytes(game / L"fine.weather", "[Weather]\r\nType=Fine\r\n");
        writeBytes(game / L"rain.weather", rain);
        writeBytes(game / L"snow.weather", "[Weather]\r\nType=Snow\r\n");
        installStandInGame(game.path());
    }
};

// Ends the k-th copy once k tenths of it are written: the first as soon as its new file exists, the
// last while it writes the last tenth, flushes or renames.
TEST_F(CopyEndedFromOutside, LeavesTheOldOrTheNewSettingsAndNoOtherFile)
{
    int cutShort = 0;
    std::string writtenAtEnds;  // whole MiB of the new file as last seen before each end
    for (int end = 0; end < Ends; ++end) {
        SCOPED_TRACE("ended once " + std::to_string(end) + " tenths of the copy were written");
        writeBytes(game / L"rna.ini", OldSettings);
        const std::uint64_t endAt = PresetSize / Ends * static_cast<std::uint64_t>(end);

        ProcessGroup group;
        const PROCESS_INFORMATION started = group.start(programFolder() / L"file-copier.exe", game.path(),
                                                        L"rain.weather rna.ini");
        const UniqueKernelHandle process{started.hProcess};
        const UniqueKernelHandle thread{started.hThread};
        const auto hasEnded = [&] { return ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; };
        // Looked at closely: the whole copy takes some tens of milliseconds.
        std::optional<std::uint64_t> written;
        const bool reached = waitUntil([&] {
            written = newCopySize(game.path());
            return (written && *written >= endAt) || hasEnded();
        }, 20s, 1ms);
        ASSERT_TRUE(reached) << "the copy made no new file, nor did it end";
        ::TerminateProcess(process.get(), EndedFromOutside);
        ASSERT_EQ(::WaitForSingleObject(process.get(), static_cast<DWORD>(scaled(10s).count())), WAIT_OBJECT_0);

        DWORD exitCode = 0;
        ::GetExitCodeProcess(process.get(), &exitCode);
        const std::string settings = fileContent(game / L"rna.ini");
        EXPECT_TRUE(settings == OldSettings || settings == rain)
            << "rna.ini is neither the old file nor the new one: " << settings.size() << " bytes";
        const std::set<std::wstring> left = entriesOf(game.path());
        EXPECT_EQ(left, gameFiles) << "the folder holds " << namesOf(left);
        // Whatever this end left would be taken for the next one's new file.
        for (const auto& name : left) {
            if (!gameFiles.contains(name)) fs::remove(game / name);
        }
        writtenAtEnds += (writtenAtEnds.empty() ? "" : " ") + (written ? std::to_string(*written >> 20) : "-");
        if (exitCode == EndedFromOutside) {
            if (settings == OldSettings) ++cutShort;
        } else {
            EXPECT_EQ(exitCode, 0u) << "the copy failed by itself";
            EXPECT_TRUE(settings == rain) << "the copy ended by itself without putting the preset in place";
        }
    }
    std::cout << cutShort << " of " << Ends << " copies were ended before the preset was in place; MiB written "
              << "when last seen before each end: " << writtenAtEnds << "\n";
    // Ends that all come after the copy would test nothing.
    EXPECT_GE(cutShort, Ends / 2) << "the copy is over too soon here for the ends to fall inside it";
}

} // namespace
} // namespace nimbora::test
