// Measures what a player feels of the launcher, each figure beside its floors measured in the same
// run (interleaved, so that a busy machine slows them alike), and checks the ratios against their
// targets, on screens of 96, 120, 144 and 192 dpi. Start-up is seen from outside, as the player sees
// it: it ends when every control's picture and the background between them are on the screen and
// the launcher takes input (WaitForInputIdle). Prints one table; exits with 1 if a target is missed.
// It sets the density in the registry of its Wine prefix, so it runs in a prefix of its own
// (./dev bench uses the one of the density tests).
//
//     bench-driver [--runs N] [--dpi DPI] [--beside OTHER-LAUNCHER] [PRODUCT]
//
// PRODUCT: the program whose size counts. OTHER-LAUNCHER: another build of the launcher, measured
// in turn with this one, for a change measured side by side with the build before it. --dpi: one
// of the densities only.

#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "resources/AppIdentity.h"
#include "bench/Spread.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherDriver.h"
#include "tests/support/StandInGame.h"
#include "window/Layout.h"
#include "window/PictureSampling.h"
#include "window/StartStamps.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nimbora::bench {
namespace {

using namespace nimbora::test;

constexpr int WarmUpRuns = 2;
constexpr int DefaultMeasuredRuns = 30;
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

// A point of the client area, at the window's density, and the colour it shows once drawn.
struct ExpectedPixel {
    POINT at;
    std::uint32_t colour;
};

// A program under measurement: how to start it, what its window shows once drawn, and where on the
// screen it opens, learnt from its first start (it opens there each time).
struct Subject {
    fs::path program;
    std::wstring arguments;
    const wchar_t* windowClass;
    const std::vector<ExpectedPixel>* drawn;
    std::shared_ptr<std::optional<RECT>> client = std::make_shared<std::optional<RECT>>();
};

// Reads single pixels of the screen, as the X server shows them, not the window's own surface.
// Reading single pixels keeps each look short, so that the moment of drawing is seen to within a
// fraction of a millisecond.
struct ScreenDcTraits {
    using Type = HDC;
    static Type empty() noexcept { return nullptr; }
    static void close(Type dc) noexcept { ::ReleaseDC(nullptr, dc); }
};

struct MemoryDcTraits {
    using Type = HDC;
    static Type empty() noexcept { return nullptr; }
    static void close(Type dc) noexcept { ::DeleteDC(dc); }
};

class ScreenPixels {
public:
    ScreenPixels()
        : screen_(::GetDC(nullptr)),
          bitmap_(::CreateDIBSection(screen_.get(), &info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0)),
          memory_(::CreateCompatibleDC(screen_.get()))
    {
        if (!screen_ || !memory_ || !bitmap_) throw std::runtime_error("cannot read the screen");
        ::SelectObject(memory_.get(), bitmap_.get());
    }

    std::uint32_t at(POINT screen) const
    {
        ::BitBlt(memory_.get(), 0, 0, 1, 1, screen_.get(), screen.x, screen.y, SRCCOPY);
        ::GdiFlush();
        return *bits_ & 0x00FFFFFF;
    }

private:
    static const BITMAPINFO& info()
    {
        static const BITMAPINFO one = [] {
            BITMAPINFO value{};
            value.bmiHeader.biSize = sizeof value.bmiHeader;
            value.bmiHeader.biWidth = 1;
            value.bmiHeader.biHeight = -1;
            value.bmiHeader.biPlanes = 1;
            value.bmiHeader.biBitCount = 32;
            value.bmiHeader.biCompression = BI_RGB;
            return value;
        }();
        return one;
    }

    UniqueHandle<ScreenDcTraits> screen_;
    std::uint32_t* bits_ = nullptr;  // before the bitmap, which sets it as it is made
    UniqueBitmap bitmap_;
    UniqueHandle<MemoryDcTraits> memory_;  // after the bitmap, so that it is deleted first
};

bool closeTo(std::uint32_t shown, std::uint32_t expected)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

// The moments of one start, after the process was started.
struct Seen {
    double shown;       // the screen shows the window, drawn or not
    double drawn;       // the screen shows every expected pixel
    double inputTaken;  // and the program waits for input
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

    // Waits, polling without pause, until the screen shows the window, then until it shows it
    // drawn whole, then until the program takes input. `before`: what the screen showed at the
    // expected pixels before the program started, where the window's place is known.
    std::pair<HWND, Seen> waitUntilDrawn(const Subject& subject, double begin, const std::vector<std::uint32_t>& before) const
    {
        const ScreenPixels screen;
        const double deadline = nowMs() + 20000;
        HWND window = nullptr;
        Seen seen{};
        while (!(window = visibleWindowOf(processId_, subject.windowClass))) {
            if (nowMs() > deadline) throw std::runtime_error("the window did not show within 20 s");
            std::this_thread::yield();
        }
        const RECT client = clientRectOnScreen(window);
        const auto pointOf = [&](const ExpectedPixel& pixel) { return POINT{client.left + pixel.at.x, client.top + pixel.at.y}; };
        const auto shows = [&](const ExpectedPixel& pixel) { return closeTo(screen.at(pointOf(pixel)), pixel.colour); };
        // Visible to the system is not yet on the screen: the screen changes where the window is.
        const std::vector<ExpectedPixel>& drawn = *subject.drawn;
        const auto onTheScreen = [&] {
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                const std::uint32_t now = screen.at(pointOf(drawn[i]));
                if (now != before[i] || closeTo(now, drawn[i].colour)) return true;
            }
            return false;
        };
        if (!before.empty()) {
            while (!onTheScreen()) {
                if (nowMs() > deadline) throw std::runtime_error("the window did not come on the screen within 20 s");
                std::this_thread::yield();
            }
        }
        seen.shown = nowMs() - begin;
        while (!std::all_of(drawn.begin(), drawn.end(), shows)) {
            if (nowMs() > deadline) {
                const auto missing = std::ranges::find_if_not(drawn, shows);
                char text[160];
                std::snprintf(text, sizeof text, "the window was not drawn within 20 s: at (%ld, %ld) it shows %06X, not %06X",
                              missing->at.x, missing->at.y, screen.at(pointOf(*missing)), missing->colour);
                throw std::runtime_error(text);
            }
            std::this_thread::yield();
        }
        seen.drawn = nowMs() - begin;
        if (::WaitForInputIdle(process_.get(), 20000) != 0) throw std::runtime_error("the program took no input within 20 s");
        seen.inputTaken = nowMs() - begin;
        *subject.client = client;
        return {window, seen};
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
    Seen seen;
    double peakMiB;
    Stamps stamps;
};

// What the screen shows at the points where the subject's window will show them, before it starts.
std::vector<std::uint32_t> screenBefore(const Subject& subject)
{
    std::vector<std::uint32_t> before;
    if (!subject.client->has_value()) return before;
    const ScreenPixels screen;
    const RECT& client = **subject.client;
    for (const ExpectedPixel& pixel : *subject.drawn) before.push_back(screen.at({client.left + pixel.at.x, client.top + pixel.at.y}));
    return before;
}

StartUp measureStartUp(const Subject& subject, const fs::path& folder)
{
    const StampsMemory memory;
    const std::vector<std::uint32_t> before = screenBefore(subject);
    const double begin = nowMs();
    const StartedProcess process(subject, folder);
    const Seen seen = process.waitUntilDrawn(subject, begin, before).second;
    return {seen, process.peakWorkingSetMiB(), memory.since(begin)};
}

// Clicks the Rain button again and again; each time, how long until the game began to run.
std::vector<double> measureClicks(const Subject& subject, const fs::path& folder, int runs, int dpi)
{
    const StartedProcess process(subject, folder);
    const HWND window = process.waitUntilDrawn(subject, nowMs(), {}).first;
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

// Sample points of the background away from every control, at 96 dpi.
constexpr POINT BackgroundSamples[] = {{40, 20}, {253, 60}, {30, 100}, {480, 110}, {200, 545}, {8, 300}};

POINT atDensity(POINT at96, int dpi) { return {at96.x * dpi / 96, at96.y * dpi / 96}; }

std::span<const std::uint8_t> launcherResource(HMODULE module, int id)
{
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    if (!found) throw std::runtime_error("no such picture in the launcher");
    return {static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, found))), ::SizeofResource(module, found)};
}

POINT centreOf(const RECT& area) { return {(area.left + area.right) / 2, (area.top + area.bottom) / 2}; }

// What the launcher's window shows once drawn at a density: each control's picture at its centre
// (the controls are drawn after the window), the artwork beneath the label beside its text, and the
// background between the controls, each as our decoder derives it.
std::vector<ExpectedPixel> launcherDrawnAt(int dpi)
{
    const UniqueModule module{::LoadLibraryExW(launcherPath().c_str(), nullptr,
                                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
    if (!module) throw std::runtime_error("cannot open the launcher's resources");
    Win32Platform platform{L"bench"};
    const auto pictureAt = [&](const PictureLayout& layout) {
        return platform.decodePicture(launcherResource(module.get(), dpi == 96 ? layout.resource : layout.resourceAtTwice),
                                      samplingAt(layout, dpi));
    };
    std::vector<ExpectedPixel> drawn;
    for (const ControlLayout& control : Form1Controls) {
        if (control.kind != ControlKind::PushButton) continue;
        const RECT area = controlRect(control, dpi);
        const Picture picture = pictureAt(pictureOf(control.picture));
        const POINT at{area.left + (area.right - area.left - picture.width) / 2,
                       area.top + (area.bottom - area.top - picture.height) / 2};
        const POINT centre = centreOf(area);
        drawn.push_back({centre, picture.at(centre.x - at.x, centre.y - at.y)});
    }
    const Picture background = pictureAt(pictureOf(Form1Layout.picture));
    const RECT label = controlRect(controlNamed(L"Label1"), dpi);
    for (const POINT point : {POINT{label.left + 1, label.top}, POINT{label.left + 1, label.bottom - 1}})
        drawn.push_back({point, background.at(point.x, point.y)});
    for (const POINT sample : BackgroundSamples) {
        const POINT point = atDensity(sample, dpi);
        drawn.push_back({point, background.at(point.x, point.y)});
    }
    return drawn;
}

// The floor's window, drawn: its colour at the same points, but for those inside `button`.
std::vector<ExpectedPixel> floorDrawnAt(const std::vector<ExpectedPixel>& launcher, const RECT& button = {})
{
    std::vector<ExpectedPixel> drawn;
    for (const ExpectedPixel& pixel : launcher)
        if (!::PtInRect(&button, pixel.at)) drawn.push_back({pixel.at, FloorGround});
    return drawn;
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

// The targets, the same at every density, against the lean floor.
constexpr int Densities[] = {96, 120, 144, 192};
constexpr double StartUpRatio = 1.25;  // the whole window, at most this times the lean floor's start-up
constexpr double MemoryMiB = 2.0;      // peak memory at most this much more than the lean floor's
constexpr double ShownToDrawnMs = 16;  // one frame at 60 Hz
constexpr double ClickRatio = 1.10;    // click to game, at most this times the floor's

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
        {"every part drawn (its own stamps)", [](const StartUp& run) { return firstPaintFinished(run.stamps); }},
        {"seen: window on the screen", [](const StartUp& run) { return run.seen.shown; }},
        {"seen: whole window drawn", [](const StartUp& run) { return run.seen.drawn; }},
        {"seen: input taken", [](const StartUp& run) { return run.seen.inputTaken; }},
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

struct Programs {
    fs::path other;  // another build of the launcher, measured beside this one; empty: none
    int runs;
    int onlyDpi = 0;  // one density only; 0: every one
};

// Start-up, click to game and memory on a screen of the given density, and where start-up goes.
Measured measureAt(int dpi, const fs::path& game, const Programs& programs)
{
    if (!setScreenDensity(dpi)) throw std::runtime_error("cannot set the screen's density");
    const std::vector<ExpectedPixel> launcherDrawn = launcherDrawnAt(dpi);
    const std::vector<ExpectedPixel> floorDrawn = floorDrawnAt(launcherDrawn);
    // The click floor's one button lies where Rain's does.
    const std::vector<ExpectedPixel> clickFloorDrawn = floorDrawnAt(launcherDrawn, controlRect(controlNamed(L"Command3"), dpi));
    const Subject launcher{launcherPath(), L"", L"NimboraForm1", &launcherDrawn};
    const Subject otherLauncher{programs.other, L"", L"NimboraForm1", &launcherDrawn};
    const Subject timedLauncher{programFolder() / L"Nimbora 11 demo (timing).exe", L"", L"NimboraForm1", &launcherDrawn};
    const Subject emptyWindow{programFolder() / L"bench-floor.exe", L"", L"NimboraFloor", &floorDrawn};
    const Subject leanWindow{programFolder() / L"bench-floor.exe", L"lean", L"NimboraFloor", &floorDrawn};
    const Subject plainLauncher{programFolder() / L"bench-floor.exe", L"launch", L"NimboraFloor", &clickFloorDrawn};

    std::printf("%d dpi: measuring start-up and memory, %d warm-up and %d measured runs each...\n", dpi, WarmUpRuns,
                programs.runs);
    std::vector<double> ourStartUp, otherStartUp, leanStartUp, floorStartUp, ourMemory, leanMemory, floorMemory,
        shownToDrawn, otherShownToDrawn;
    std::vector<StartUp> floorRuns, timedRuns;
    for (int run = 0; run < WarmUpRuns + programs.runs; ++run) {
        const StartUp lean = measureStartUp(leanWindow, game);
        const StartUp ours = measureStartUp(launcher, game);
        const StartUp floor = measureStartUp(emptyWindow, game);
        const StartUp timed = measureStartUp(timedLauncher, game);
        const StartUp other = programs.other.empty() ? StartUp{} : measureStartUp(otherLauncher, game);
        if (run < WarmUpRuns) continue;
        leanStartUp.push_back(lean.seen.inputTaken);
        floorStartUp.push_back(floor.seen.inputTaken);
        ourStartUp.push_back(ours.seen.inputTaken);
        otherStartUp.push_back(other.seen.inputTaken);
        shownToDrawn.push_back(ours.seen.drawn - ours.seen.shown);
        otherShownToDrawn.push_back(other.seen.drawn - other.seen.shown);
        leanMemory.push_back(lean.peakMiB);
        floorMemory.push_back(floor.peakMiB);
        ourMemory.push_back(ours.peakMiB);
        floorRuns.push_back(lean);
        timedRuns.push_back(timed);
    }

    std::printf("%d dpi: measuring click to game...\n", dpi);
    std::vector<double> ourClicks, floorClicks;
    for (int round = 0; round < 3; ++round) {  // alternate, a few clicks at a time
        const auto floor = measureClicks(plainLauncher, game, WarmUpRuns + programs.runs / 3, dpi);
        const auto ours = measureClicks(launcher, game, WarmUpRuns + programs.runs / 3, dpi);
        floorClicks.insert(floorClicks.end(), floor.begin() + WarmUpRuns, floor.end());
        ourClicks.insert(ourClicks.end(), ours.begin() + WarmUpRuns, ours.end());
    }

    // Each run of ours is measured right beside one of each floor's; the median of those paired
    // ratios holds better than a ratio of medians when the machine's speed drifts.
    const double startUpRatio = medianRatio(ourStartUp, leanStartUp);
    const double clickRatio = medianRatio(ourClicks, floorClicks);
    const Spread memory = spreadOf(ourMemory), memoryLean = spreadOf(leanMemory), memoryFloor = spreadOf(floorMemory);
    const Spread drawing = spreadOf(shownToDrawn);
    const std::string at = " at " + std::to_string(dpi);
    std::vector<Row> rows{
        {"whole window (ms)" + at, spread(spreadOf(ourStartUp)), spread(spreadOf(leanStartUp)),
         format("x %.2f", startUpRatio), format("<= x %.2f", StartUpRatio), startUpRatio <= StartUpRatio},
        {"  beside the IME floor", spread(spreadOf(ourStartUp)), spread(spreadOf(floorStartUp)),
         format("x %.2f", medianRatio(ourStartUp, floorStartUp)), "shown", true},
        {"shown to drawn (ms)" + at, spread(drawing), "-", "-", format("<= %.0f", ShownToDrawnMs),
         drawing.median <= ShownToDrawnMs},
        {"click to game (ms)" + at, spread(spreadOf(ourClicks)), spread(spreadOf(floorClicks)), format("x %.2f", clickRatio),
         format("<= x %.2f", ClickRatio), clickRatio <= ClickRatio},
        {"peak memory (MiB)" + at, spread(memory, "%.2f"), spread(memoryLean, "%.2f"),
         format("+ %.2f", memory.median - memoryLean.median), format("<= + %.1f", MemoryMiB),
         memory.median - memoryLean.median <= MemoryMiB},
        {"  beside the IME floor", spread(memory, "%.2f"), spread(memoryFloor, "%.2f"),
         format("+ %.2f", memory.median - memoryFloor.median), "shown", true},
    };
    if (!programs.other.empty()) {
        rows.push_back({"  other build: whole", spread(spreadOf(otherStartUp)), spread(spreadOf(leanStartUp)),
                        format("x %.2f", medianRatio(otherStartUp, leanStartUp)), "shown", true});
        rows.push_back({"  other: beside IME floor", spread(spreadOf(otherStartUp)), spread(spreadOf(floorStartUp)),
                        format("x %.2f", medianRatio(otherStartUp, floorStartUp)), "shown", true});
        rows.push_back({"  other build: shown-drawn", spread(spreadOf(otherShownToDrawn)), "-", "-", "shown", true});
    }
    return {rows, whereStartUpGoes(timedRuns, floorRuns)};
}

// `product`: the program whose size counts, which may be another build than the one that runs.
int run(const fs::path& product, const Programs& programs)
{
    const TemporaryFolder game{L"nimbora-bench"};
    makeGameFolder(game.path());

    std::vector<Row> rows;
    std::vector<std::pair<int, std::vector<StageRow>>> stages;
    const ScreenDensityRestored restored;
    for (const int dpi : Densities) {
        if (programs.onlyDpi && dpi != programs.onlyDpi) continue;
        const auto measured = measureAt(dpi, game.path(), programs);
        rows.insert(rows.end(), measured.rows.begin(), measured.rows.end());
        stages.emplace_back(dpi, measured.stages);
    }
    const double exeMiB = static_cast<double>(fs::file_size(product)) / (1024.0 * 1024.0);
    const double picturesKiB = static_cast<double>(embeddedPictureBytes(product)) / 1024.0;
    rows.push_back({"exe size (MiB)", format("%.2f", exeMiB), format("%.0f KiB pictures", picturesKiB),
                    format("+ %.0f KiB", exeMiB * 1024.0 - picturesKiB), "< 1.50", exeMiB < 1.5});

    std::printf("\n%-26s %-24s %-24s %-12s %-10s %s\n", "figure", "ours: median (p10-p90)", "floor", "ratio",
                "target", "result");
    std::printf("(the floor: the empty window without the input method, unless said; whole window: from the process's\n"
                "start until the screen shows every control's picture and it takes input; ratios are medians of the\n"
                "ratios of runs measured one after the other)\n");
    bool allMet = true;
    for (const Row& row : rows) {
        std::printf("%-26s %-24s %-24s %-12s %-10s %s\n", row.figure.c_str(), row.ours.c_str(), row.floor.c_str(),
                    row.relation.c_str(), row.target.c_str(), row.met ? "met" : "MISSED");
        allMet = allMet && row.met;
    }

    std::printf("\nwhere start-up goes: medians in ms, at = after the process was started, took = since the stage before\n");
    std::printf("(the launcher's timing build, measured beside the runs above; the floor without the input method)\n");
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
        nimbora::bench::Programs programs{{}, nimbora::bench::DefaultMeasuredRuns};
        std::filesystem::path product = nimbora::test::launcherPath();
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--runs" && i + 1 < argc) programs.runs = std::max(3, std::atoi(argv[++i]));
            else if (argument == "--beside" && i + 1 < argc) programs.other = argv[++i];
            else if (argument == "--dpi" && i + 1 < argc) programs.onlyDpi = std::atoi(argv[++i]);
            else product = argument;
        }
        return nimbora::bench::run(product, programs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 2;
    }
}
