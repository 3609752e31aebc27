#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nimbora::test {

// How one copy of the stand-in game was started, as it recorded it.
struct GameStart {
    unsigned long processId = 0;
    unsigned long long parentProcessId = 0;  // the process that started it
    long long startedAt = 0;  // QueryPerformanceCounter as the game began to run
    std::string commandLine;
    std::string showMode;  // a number, or "default" when none was given
    std::string directory;
    std::string settings;  // "rna.ini" as the game found it, on one line
};

// Settings as the stand-in records them: on one line.
std::string asRecorded(std::string settings);

// Installs our stand-in game as "fifa.exe" in the folder; it records each start in that folder.
void installStandInGame(const std::filesystem::path& folder);

std::vector<GameStart> readGameStarts(const std::filesystem::path& folder);

// Waits until the folder's record holds at least `count` starts; returns what it holds then.
std::vector<GameStart> waitForGameStarts(const std::filesystem::path& folder, std::size_t count,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(20));

} // namespace nimbora::test
