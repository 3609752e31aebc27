// Measures what a user feels of the launcher, each figure beside its floor measured in the same
// run (interleaved, so that a busy machine slows both alike), and checks the ratios against
// their targets. Prints one table; exits with 1 if a target is missed.

#include "platform/UniqueHandle.h"
#include "resources/AppIdentity.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/StandInGame.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nimbora::bench {
namespace {

using namespace nimbora::test;

constexpr int WarmUpRuns = 2;
constexpr int MeasuredRuns = 30;
constexpr POINT RainButtonCentre{16 + 473 / 2, 264 + 129 / 2};  // in the client area
constexpr std::uint32_t FloorGround = 0x123456;                 // the floor window's colour

double milliseconds(long long counter)
{
    static const double frequency = [] {
        LARGE_INTEGER value;
        ::QueryPerformanceFrequency(&value);
        return static_cast<double>(value.QuadPart);
    }();
    return static_cast<double>(counter) * 1000.0 / frequency;
}

double nowMs()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return milliseconds(now.QuadPart);
}

struct Spread {
    double median, low, high;  // low and high: the 10th and 90th percentiles
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double fraction) { return values[static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.1), at(0.9)};
}

double medianRatio(const std::vector<double>& ours, const std::vector<double>& floor)
{
    std::vector<double> ratios;
    for (std::size_t run = 0; run < ours.size(); ++run) ratios.push_back(ours[run] / floor[run]);
    return spreadOf(ratios).median;
}

// A program under measurement: how to start it and how to tell that its window is painted.
struct Subject {
    fs::path program;
    std::wstring arguments;
    const wchar_t* windowClass;
    std::function<bool(HWND window)> painted;
};

class StartedProcess {
public:
    StartedProcess(const Subject& subject, const fs::path& folder)
    {
        const PROCESS_INFORMATION started = startProgramIn(subject.program, folder, subject.arguments);
        process_.reset(started.hProcess);
        thread_.reset(started.hThread);
        processId_ = started.dwProcessId;
    }
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    ~StartedProcess()
    {
        ::TerminateProcess(process_.get(), 0);
        ::WaitForSingleObject(process_.get(), 10000);
    }

    // Waits, polling without pause, until the window is visible and shows its painted face.
    HWND waitUntilPainted(const Subject& subject) const
    {
        const double deadline = nowMs() + 20000;
        while (nowMs() < deadline) {
            if (const HWND window = visibleWindowOf(processId_, subject.windowClass); window && subject.painted(window))
                return window;
            std::this_thread::yield();
        }
        throw std::runtime_error("the window was not painted within 20 s");
    }

    double peakWorkingSetMiB() const
    {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        ::GetProcessMemoryInfo(process_.get(), &counters, sizeof counters);
        return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
    }

private:
    UniqueKernelHandle process_;
    UniqueKernelHandle thread_;
    DWORD processId_ = 0;
};

struct StartUp {
    double milliseconds;
    double peakMiB;
};

StartUp measureStartUp(const Subject& subject, const fs::path& folder)
{
    const double begin = nowMs();
    const StartedProcess process(subject, folder);
    process.waitUntilPainted(subject);
    const double painted = nowMs();
    return {painted - begin, process.peakWorkingSetMiB()};
}

// Clicks the Rain button again and again; each time, how long until the game began to run.
std::vector<double> measureClicks(const Subject& subject, const fs::path& folder, int runs)
{
    const StartedProcess process(subject, folder);
    const HWND window = process.waitUntilPainted(subject);
    bringToFront(window);
    const RECT client = clientRectOnScreen(window);
    const POINT button{client.left + RainButtonCentre.x, client.top + RainButtonCentre.y};
    moveMouseTo(button);
    std::vector<double> times;
    const std::size_t before = readGameStarts(folder).size();
    for (int run = 0; run < runs; ++run) {
        const double clicked = nowMs();
        leftButton(true);
        leftButton(false);
        std::vector<GameStart> starts;
        if (!waitUntil([&] { return (starts = readGameStarts(folder)).size() > before + run; }))
            throw std::runtime_error("the game did not start after a click");
        times.push_back(milliseconds(starts.back().startedAt) - clicked);
    }
    return times;
}

// The pixel the window shows at a point of its client area. Reading single pixels keeps each
// look short, so that the moment of painting is seen to within a fraction of a millisecond.
std::uint32_t shownAt(HWND window, POINT point)
{
    return capture(window, {point.x, point.y, point.x + 1, point.y + 1}).at(0, 0);
}

bool closeTo(std::uint32_t shown, std::uint32_t expected)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

// Sample points of the background away from every control: painted once they all show it.
constexpr POINT BackgroundSamples[] = {{40, 20}, {253, 60}, {30, 100}, {480, 110}, {200, 545}, {8, 300}};

bool showsBackground(HWND window, const Picture& background)
{
    return std::all_of(std::begin(BackgroundSamples), std::end(BackgroundSamples),
                       [&](POINT point) { return closeTo(shownAt(window, point), background.at(point.x, point.y)); });
}

bool showsFloorGround(HWND window)
{
    return std::all_of(std::begin(BackgroundSamples), std::end(BackgroundSamples),
                       [&](POINT point) { return shownAt(window, point) == FloorGround; });
}

void makeGameFolder(const fs::path& folder)
{
    for (const char* weather : {"fine", "rain", "snow"})
        writeBytes(folder / (std::string{weather} + ".weather"), "[Weather]\r\nType=" + std::string{weather} + "\r\n");
    installStandInGame(folder);
}

std::uint64_t embeddedPictureBytes(const fs::path& program)
{
    const UniqueModule module{::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)};
    std::uint64_t total = 0;
    for (int id = NIMBORA_PICTURE_BACKGROUND; id <= NIMBORA_PICTURE_ABOUT; ++id)
        total += ::SizeofResource(module.get(), ::FindResourceW(module.get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10)));
    return total;
}

struct Row {
    const char* figure;
    std::string ours, floor, relation, target;
    bool met;
};

std::string format(const char* pattern, double a, double b = 0, double c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// `product`: the program whose size counts, which may be another build than the one that runs.
int run(const fs::path& product)
{
    const Picture background = launcherPicture(NIMBORA_PICTURE_BACKGROUND);
    const Subject launcher{launcherPath(), L"", L"NimboraForm1",
                           [&](HWND window) { return showsBackground(window, background); }};
    const Subject emptyWindow{programFolder() / L"bench-floor.exe", L"", L"NimboraFloor", showsFloorGround};
    const Subject plainLauncher{programFolder() / L"bench-floor.exe", L"launch", L"NimboraFloor", showsFloorGround};

    const TemporaryFolder game{L"nimbora-bench"};
    makeGameFolder(game.path());

    std::printf("measuring start-up and memory: %d warm-up and %d measured runs each...\n", WarmUpRuns, MeasuredRuns);
    std::vector<double> ourStartUp, floorStartUp, ourMemory, floorMemory;
    for (int run = 0; run < WarmUpRuns + MeasuredRuns; ++run) {
        const StartUp floor = measureStartUp(emptyWindow, game.path());
        const StartUp ours = measureStartUp(launcher, game.path());
        if (run < WarmUpRuns) continue;
        floorStartUp.push_back(floor.milliseconds);
        ourStartUp.push_back(ours.milliseconds);
        floorMemory.push_back(floor.peakMiB);
        ourMemory.push_back(ours.peakMiB);
    }

    std::printf("measuring click to game...\n");
    std::vector<double> ourClicks, floorClicks;
    for (int round = 0; round < 3; ++round) {  // alternate, a few clicks at a time
        const auto floor = measureClicks(plainLauncher, game.path(), WarmUpRuns + MeasuredRuns / 3);
        const auto ours = measureClicks(launcher, game.path(), WarmUpRuns + MeasuredRuns / 3);
        floorClicks.insert(floorClicks.end(), floor.begin() + WarmUpRuns, floor.end());
        ourClicks.insert(ourClicks.end(), ours.begin() + WarmUpRuns, ours.end());
    }

    const Spread startUp = spreadOf(ourStartUp), startUpFloor = spreadOf(floorStartUp);
    const Spread clicks = spreadOf(ourClicks), clicksFloor = spreadOf(floorClicks);
    const Spread memory = spreadOf(ourMemory), memoryFloor = spreadOf(floorMemory);
    const double exeKiB = static_cast<double>(fs::file_size(product)) / 1024.0;
    const double picturesKiB = static_cast<double>(embeddedPictureBytes(product)) / 1024.0;

    // Each run of ours is measured right after one of the floor's; the median of those paired
    // ratios holds better than a ratio of medians when the machine's speed drifts.
    const double startUpRatio = medianRatio(ourStartUp, floorStartUp);
    const double clickRatio = medianRatio(ourClicks, floorClicks);
    const std::vector<Row> rows{
        {"start-up (ms)", format("%.1f (%.1f-%.1f)", startUp.median, startUp.low, startUp.high),
         format("%.1f (%.1f-%.1f)", startUpFloor.median, startUpFloor.low, startUpFloor.high),
         format("x %.2f", startUpRatio), "<= x 1.15", startUpRatio <= 1.15},
        {"click to game (ms)", format("%.1f (%.1f-%.1f)", clicks.median, clicks.low, clicks.high),
         format("%.1f (%.1f-%.1f)", clicksFloor.median, clicksFloor.low, clicksFloor.high),
         format("x %.2f", clickRatio), "<= x 1.30", clickRatio <= 1.3},
        {"exe size (KiB)", format("%.1f", exeKiB), format("%.1f pictures", picturesKiB),
         format("+ %.1f", exeKiB - picturesKiB), "<= + 64", exeKiB - picturesKiB <= 64},
        {"peak memory (MiB)", format("%.2f (%.2f-%.2f)", memory.median, memory.low, memory.high),
         format("%.2f (%.2f-%.2f)", memoryFloor.median, memoryFloor.low, memoryFloor.high),
         format("+ %.2f", memory.median - memoryFloor.median), "<= + 3", memory.median - memoryFloor.median <= 3},
    };

    std::printf("\n%-20s %-24s %-24s %-10s %-10s %s\n", "figure", "ours: median (p10-p90)", "floor", "ratio",
                "target", "result");
    std::printf("(ratios are medians of the ratios of runs measured one after the other)\n");
    bool allMet = true;
    for (const Row& row : rows) {
        std::printf("%-20s %-24s %-24s %-10s %-10s %s\n", row.figure, row.ours.c_str(), row.floor.c_str(),
                    row.relation.c_str(), row.target.c_str(), row.met ? "met" : "MISSED");
        allMet = allMet && row.met;
    }
    return allMet ? 0 : 1;
}

} // namespace
} // namespace nimbora::bench

int main(int argc, char** argv)
{
    try {
        return nimbora::bench::run(argc > 1 ? std::filesystem::path(argv[1]) : nimbora::test::launcherPath());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 2;
    }
}
