// Measures what a user feels of the launcher, each figure beside its floor measured in the same
// run (interleaved, so that a busy machine slows both alike), and checks the ratios against
// their targets, on a screen of 96 dpi and of 144 dpi. Prints one table; exits with 1 if a target
// is missed. It sets the density in the registry of its Wine prefix, so it runs in a prefix of its
// own (./dev bench uses the one of the density tests).

#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "resources/AppIdentity.h"
#include "bench/Spread.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/StandInGame.h"
#include "window/StartStamps.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <array>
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
constexpr POINT RainButtonCentre{16 + 473 / 2, 264 + 129 / 2};  // in the client area at 96 dpi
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

// The stages of start-up that a program notes, as the launcher's timing build and the floor do.
struct Stamps {
    static constexpr int Count = stamps::Slots;
    std::array<double, Count> at{};  // milliseconds after the program was started; 0: not noted
};

// Shared memory for the stamps of one program, named in the environment that it inherits.
class StampsMemory {
public:
    StampsMemory()
        : name_(L"nimbora-bench-stamps-" + std::to_wstring(::GetCurrentProcessId())),
          mapping_(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(std::int64_t) * Stamps::Count,
                                        name_.c_str())),
          slots_(mapping_ ? static_cast<std::int64_t*>(::MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0)) : nullptr)
    {
        if (!slots_) throw std::runtime_error("cannot make shared memory for the stamps");
        ::SetEnvironmentVariableW(L"NIMBORA_STAMPS", name_.c_str());
    }
    StampsMemory(const StampsMemory&) = delete;
    StampsMemory& operator=(const StampsMemory&) = delete;
    ~StampsMemory()
    {
        ::SetEnvironmentVariableW(L"NIMBORA_STAMPS", nullptr);
        ::UnmapViewOfFile(slots_);
    }

    Stamps since(double begin) const
    {
        Stamps stamps;
        for (int slot = 0; slot < Stamps::Count; ++slot)
            if (slots_[slot]) stamps.at[static_cast<std::size_t>(slot)] = milliseconds(slots_[slot]) - begin;
        return stamps;
    }

private:
    std::wstring name_;
    UniqueKernelHandle mapping_;
    std::int64_t* slots_;
};

struct StartUp {
    double milliseconds;
    double peakMiB;
    Stamps stamps;
};

StartUp measureStartUp(const Subject& subject, const fs::path& folder)
{
    const StampsMemory memory;
    const double begin = nowMs();
    const StartedProcess process(subject, folder);
    process.waitUntilPainted(subject);
    const double painted = nowMs();
    return {painted - begin, process.peakWorkingSetMiB(), memory.since(begin)};
}

// Clicks the Rain button again and again; each time, how long until the game began to run.
std::vector<double> measureClicks(const Subject& subject, const fs::path& folder, int runs, int dpi)
{
    const StartedProcess process(subject, folder);
    const HWND window = process.waitUntilPainted(subject);
    bringToFront(window);
    const RECT client = clientRectOnScreen(window);
    const POINT button{client.left + RainButtonCentre.x * dpi / 96, client.top + RainButtonCentre.y * dpi / 96};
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

// Sample points of the background away from every control, at 96 dpi: painted once they all show it.
constexpr POINT BackgroundSamples[] = {{40, 20}, {253, 60}, {30, 100}, {480, 110}, {200, 545}, {8, 300}};

POINT atDensity(POINT at96, int dpi) { return {at96.x * dpi / 96, at96.y * dpi / 96}; }

bool showsBackground(HWND window, const Picture& background, int dpi)
{
    return std::all_of(std::begin(BackgroundSamples), std::end(BackgroundSamples), [&](POINT sample) {
        const POINT point = atDensity(sample, dpi);
        return closeTo(shownAt(window, point), background.at(point.x, point.y));
    });
}

bool showsFloorGround(HWND window, int dpi)
{
    return std::all_of(std::begin(BackgroundSamples), std::end(BackgroundSamples),
                       [&](POINT sample) { return shownAt(window, atDensity(sample, dpi)) == FloorGround; });
}

// The background as the launcher shows it at the density: at 96 dpi the picture drawn for it, at
// any other derived from the one drawn at twice the size on the window's pixels.
Picture backgroundAt(int dpi)
{
    if (dpi == 96) return launcherPicture(NIMBORA_PICTURE_BACKGROUND);
    const UniqueModule module{::LoadLibraryExW(launcherPath().c_str(), nullptr,
                                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
    const HRSRC found = ::FindResourceW(module.get(), MAKEINTRESOURCEW(NIMBORA_PICTURE_BACKGROUND_2X), MAKEINTRESOURCEW(10));
    const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module.get(), found)));
    const int width = (506 * dpi + 95) / 96;
    const int height = (578 * dpi + 95) / 96;
    Win32Platform platform{L"bench"};
    return platform.decodePicture({bytes, ::SizeofResource(module.get(), found)},
                                  {width, height, {0, 2 * 96, dpi}, {0, 2 * 96, dpi}});
}

// The density that programs started from now on see, in this prefix's registry.
bool setScreenDensity(int dpi) noexcept
{
    const DWORD value = static_cast<DWORD>(dpi);
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &value,
                             sizeof value) == ERROR_SUCCESS;
}

// Back to 96 dpi, however the benchmark ends.
struct ScreenDensityRestored {
    ScreenDensityRestored() = default;
    ScreenDensityRestored(const ScreenDensityRestored&) = delete;
    ScreenDensityRestored& operator=(const ScreenDensityRestored&) = delete;
    ~ScreenDensityRestored() { setScreenDensity(96); }
};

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
    for (const int id : {NIMBORA_PICTURE_BACKGROUND, NIMBORA_PICTURE_FINE, NIMBORA_PICTURE_RAIN, NIMBORA_PICTURE_SNOW,
                         NIMBORA_PICTURE_ABOUT, NIMBORA_PICTURE_BACKGROUND_2X, NIMBORA_PICTURE_FINE_2X,
                         NIMBORA_PICTURE_RAIN_2X, NIMBORA_PICTURE_SNOW_2X, NIMBORA_PICTURE_ABOUT_2X})
        total += ::SizeofResource(module.get(), ::FindResourceW(module.get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10)));
    return total;
}

struct Row {
    std::string figure;
    std::string ours, floor, relation, target;
    bool met;
};

std::string format(const char* pattern, double a, double b = 0, double c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

std::string spread(const Spread& values, const char* number = "%.1f")
{
    const std::string pattern = std::string{number} + " (" + number + "-" + number + ")";
    return format(pattern.c_str(), values.median, values.low, values.high);
}

struct DensityTargets {
    int dpi;
    double startUpRatio;  // at most this times the floor's start-up
    double memoryMiB;     // at most this much more than the floor's peak memory
};

constexpr double ClickRatio = 1.10;  // click to game, at most this times the floor's

// Where start-up goes: the median moment each stage ended, after the program was started, and
// how long the stage took, for the launcher's timing build and for the floor where it has the stage.
struct StageRow {
    const char* stage;
    double ours, oursTook, floor, floorTook;  // negative: the program has no such stage
};

// The moment the whole window was first drawn: the last part to be drawn the first time.
double firstPaintFinished(const Stamps& stamps)
{
    double last = 0;
    for (int slot = stamps::Painted; slot < Stamps::Count; ++slot) last = std::max(last, stamps.at[static_cast<std::size_t>(slot)]);
    return last;
}

std::vector<StageRow> whereStartUpGoes(const std::vector<StartUp>& ours, const std::vector<StartUp>& floor)
{
    struct Stage {
        const char* name;
        std::function<double(const StartUp&)> at;
    };
    const auto stamp = [](int slot) { return [slot](const StartUp& run) { return run.stamps.at[static_cast<std::size_t>(slot)]; }; };
    const std::vector<Stage> stages{
        {"process started to own code", stamp(stamps::Entered)},
        {"screen's density and work area", stamp(stamps::ScreenRead)},
        {"window and controls made", stamp(stamps::WindowCreated)},
        {"window shown", stamp(stamps::Shown)},
        {"first paint (pictures decoded)", [](const StartUp& run) { return firstPaintFinished(run.stamps); }},
        {"on the screen (seen)", [](const StartUp& run) { return run.milliseconds; }},
    };
    // Each run's moments, and how long each stage took after the one before it that was noted.
    const auto medians = [&](const std::vector<StartUp>& runs, std::size_t stage) -> std::pair<double, double> {
        std::vector<double> at, took;
        for (const StartUp& run : runs) {
            const double when = stages[stage].at(run);
            if (when <= 0) return {-1, -1};
            double before = 0;
            for (std::size_t earlier = 0; earlier < stage; ++earlier) before = std::max(before, stages[earlier].at(run));
            at.push_back(when);
            took.push_back(when - before);
        }
        return {spreadOf(at).median, spreadOf(took).median};
    };
    std::vector<StageRow> rows;
    for (std::size_t stage = 0; stage < stages.size(); ++stage) {
        const auto [oursAt, oursTook] = medians(ours, stage);
        const auto [floorAt, floorTook] = medians(floor, stage);
        rows.push_back({stages[stage].name, oursAt, oursTook, floorAt, floorTook});
    }
    return rows;
}

std::string shownMs(double value) { return value < 0 ? "-" : format("%.1f", value); }

struct Measured {
    std::vector<Row> rows;
    std::vector<StageRow> stages;
};

// Start-up, click to game and memory on a screen of the given density, and where start-up goes.
Measured measureAt(const DensityTargets& targets, const fs::path& game)
{
    const int dpi = targets.dpi;
    if (!setScreenDensity(dpi)) throw std::runtime_error("cannot set the screen's density");
    const Picture background = backgroundAt(dpi);
    const Subject launcher{launcherPath(), L"", L"NimboraForm1",
                           [&](HWND window) { return showsBackground(window, background, dpi); }};
    const Subject timedLauncher{programFolder() / L"Nimbora 11 demo (timing).exe", L"", L"NimboraForm1",
                                [&](HWND window) { return showsBackground(window, background, dpi); }};
    const Subject emptyWindow{programFolder() / L"bench-floor.exe", L"", L"NimboraFloor",
                              [&](HWND window) { return showsFloorGround(window, dpi); }};
    const Subject plainLauncher{programFolder() / L"bench-floor.exe", L"launch", L"NimboraFloor",
                                [&](HWND window) { return showsFloorGround(window, dpi); }};

    std::printf("%d dpi: measuring start-up and memory, %d warm-up and %d measured runs each...\n", dpi, WarmUpRuns,
                MeasuredRuns);
    std::vector<double> ourStartUp, floorStartUp, ourMemory, floorMemory;
    std::vector<StartUp> floorRuns, timedRuns;
    for (int run = 0; run < WarmUpRuns + MeasuredRuns; ++run) {
        const StartUp floor = measureStartUp(emptyWindow, game);
        const StartUp ours = measureStartUp(launcher, game);
        const StartUp timed = measureStartUp(timedLauncher, game);
        if (run < WarmUpRuns) continue;
        floorStartUp.push_back(floor.milliseconds);
        ourStartUp.push_back(ours.milliseconds);
        floorMemory.push_back(floor.peakMiB);
        ourMemory.push_back(ours.peakMiB);
        floorRuns.push_back(floor);
        timedRuns.push_back(timed);
    }

    std::printf("%d dpi: measuring click to game...\n", dpi);
    std::vector<double> ourClicks, floorClicks;
    for (int round = 0; round < 3; ++round) {  // alternate, a few clicks at a time
        const auto floor = measureClicks(plainLauncher, game, WarmUpRuns + MeasuredRuns / 3, dpi);
        const auto ours = measureClicks(launcher, game, WarmUpRuns + MeasuredRuns / 3, dpi);
        floorClicks.insert(floorClicks.end(), floor.begin() + WarmUpRuns, floor.end());
        ourClicks.insert(ourClicks.end(), ours.begin() + WarmUpRuns, ours.end());
    }

    // Each run of ours is measured right after one of the floor's; the median of those paired
    // ratios holds better than a ratio of medians when the machine's speed drifts.
    const double startUpRatio = medianRatio(ourStartUp, floorStartUp);
    const double clickRatio = medianRatio(ourClicks, floorClicks);
    const Spread memory = spreadOf(ourMemory), memoryFloor = spreadOf(floorMemory);
    const std::string at = " at " + std::to_string(dpi);
    return {
        {
            {"start-up (ms)" + at, spread(spreadOf(ourStartUp)), spread(spreadOf(floorStartUp)),
             format("x %.2f", startUpRatio), format("<= x %.2f", targets.startUpRatio), startUpRatio <= targets.startUpRatio},
            {"click to game (ms)" + at, spread(spreadOf(ourClicks)), spread(spreadOf(floorClicks)), format("x %.2f", clickRatio),
             format("<= x %.2f", ClickRatio), clickRatio <= ClickRatio},
            {"peak memory (MiB)" + at, spread(memory, "%.2f"), spread(memoryFloor, "%.2f"),
             format("+ %.2f", memory.median - memoryFloor.median), format("<= + %.1f", targets.memoryMiB),
             memory.median - memoryFloor.median <= targets.memoryMiB},
        },
        whereStartUpGoes(timedRuns, floorRuns),
    };
}

// `product`: the program whose size counts, which may be another build than the one that runs.
int run(const fs::path& product)
{
    const TemporaryFolder game{L"nimbora-bench"};
    makeGameFolder(game.path());

    std::vector<Row> rows;
    std::vector<std::pair<int, std::vector<StageRow>>> stages;
    const ScreenDensityRestored restored;
    for (const DensityTargets& targets :
         {DensityTargets{96, 1.08, 2.2}, DensityTargets{144, 1.15, 5.0}, DensityTargets{192, 1.20, 8.0}}) {
        const auto measured = measureAt(targets, game.path());
        rows.insert(rows.end(), measured.rows.begin(), measured.rows.end());
        stages.emplace_back(targets.dpi, measured.stages);
    }
    const double exeMiB = static_cast<double>(fs::file_size(product)) / (1024.0 * 1024.0);
    const double picturesKiB = static_cast<double>(embeddedPictureBytes(product)) / 1024.0;
    rows.push_back({"exe size (MiB)", format("%.2f", exeMiB), format("%.0f KiB pictures", picturesKiB),
                    format("+ %.0f KiB", exeMiB * 1024.0 - picturesKiB), "< 1.50", exeMiB < 1.5});

    std::printf("\n%-26s %-24s %-24s %-12s %-10s %s\n", "figure", "ours: median (p10-p90)", "floor", "ratio",
                "target", "result");
    std::printf("(ratios are medians of the ratios of runs measured one after the other)\n");
    bool allMet = true;
    for (const Row& row : rows) {
        std::printf("%-26s %-24s %-24s %-12s %-10s %s\n", row.figure.c_str(), row.ours.c_str(), row.floor.c_str(),
                    row.relation.c_str(), row.target.c_str(), row.met ? "met" : "MISSED");
        allMet = allMet && row.met;
    }

    std::printf("\nwhere start-up goes: medians in ms, at = after the process was started, took = since the stage before\n");
    std::printf("(the launcher's timing build, measured beside the runs above)\n");
    for (const auto& [dpi, rowsAtDensity] : stages) {
        std::printf("%-34s %10s %10s %10s %10s\n", (std::to_string(dpi) + " dpi").c_str(), "ours at", "took", "floor at", "took");
        for (const StageRow& row : rowsAtDensity)
            std::printf("  %-32s %10s %10s %10s %10s\n", row.stage, shownMs(row.ours).c_str(),
                        shownMs(row.oursTook).c_str(), shownMs(row.floor).c_str(), shownMs(row.floorTook).c_str());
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
