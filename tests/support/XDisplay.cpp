#include "tests/support/XDisplay.h"

#include "tests/support/Files.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <sstream>
#include <stdexcept>

namespace nimbora::test::xdisplay {
namespace {

// A file of the Unix side, and the same file as the program under Wine names it (Z: is the Unix root).
struct UnixFile {
    std::string unixPath;
    fs::path windowsPath() const { return fs::path{L"Z:\\"} / fs::path{unixPath}.relative_path(); }
};

// Named apart from those of every other test program: a process id is Wine's, one of each Wine
// session's own, and the tests run in several sessions at once, which share the Unix /tmp.
UnixFile scratchFile(std::string_view what)
{
    static const std::string program = [] {
        std::random_device random;
        char name[32];
        std::snprintf(name, sizeof name, "%08x%08x", random(), random());
        return std::string{name};
    }();
    static std::atomic<unsigned> count{0};
    return {"/tmp/nimbora-x-" + program + "-" + std::to_string(count++) + "." + std::string{what}};
}

void removeQuietly(const UnixFile& file)
{
    std::error_code ignored;
    fs::remove(file.windowsPath(), ignored);
}

// "W H" or "X Y W H" as the X tools print them.
RECT rectFrom(long x, long y, long width, long height) { return {x, y, x + width, y + height}; }

} // namespace

std::string run(const std::string& shellCommand)
{
    // Wine starts a Unix program without a handle to wait on, so the script notes its own end. It is a
    // file, not a command line, so that nothing in the command needs quoting for Windows.
    const UnixFile script = scratchFile("sh");
    const UnixFile output = scratchFile("out");
    const UnixFile done = scratchFile("done");
    writeBytes(script.windowsPath(), "(" + shellCommand + ") > " + output.unixPath + " 2>&1\ntouch " + done.unixPath + "\n");
    std::wstring commandLine = L"/bin/sh " + fs::path{script.unixPath}.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        throw std::runtime_error("cannot start /bin/sh on the Unix side");
    if (started.hProcess) ::CloseHandle(started.hProcess);
    if (started.hThread) ::CloseHandle(started.hThread);
    const bool ended = waitUntil([&] { return fs::exists(done.windowsPath()); });
    std::string printed = ended ? readBytes(output.windowsPath()) : std::string{};
    for (const UnixFile* file : {&script, &output, &done}) removeQuietly(*file);
    if (!ended) throw std::runtime_error("the Unix command did not end in time: " + shellCommand);
    return printed;
}

std::string unixPathOf(const fs::path& file)
{
    const std::wstring path = file.wstring();
    if (path.size() < 3 || (path[0] != L'Z' && path[0] != L'z') || path[1] != L':' || path[2] != L'\\')
        throw std::runtime_error("not a path under Z:, the Unix root: " + narrow(path));
    std::string unixPath = narrow(path.substr(2));
    for (char& c : unixPath)
        if (c == '\\') c = '/';
    return unixPath;
}

SymbolicLink::SymbolicLink(const fs::path& target, fs::path link) : link_(std::move(link))
{
    run("ln -s '" + unixPathOf(target) + "' '" + unixPathOf(link_) + "'");
}

SymbolicLink::~SymbolicLink()
{
    try {
        run("rm -f '" + unixPathOf(link_) + "'");
    } catch (const std::exception&) {
        // Left in a temporary folder; a test's end cannot do more.
    }
}

namespace {
std::string winePrefix()
{
    wchar_t prefix[4096] = {};
    if (!::GetEnvironmentVariableW(L"WINEPREFIX", prefix, 4096)) throw std::runtime_error("no WINEPREFIX to map a drive in");
    return narrow(prefix);
}
} // namespace

DriveLetter::DriveLetter(wchar_t letter, const fs::path& folder)
    : letter_(letter), device_(winePrefix() + "/dosdevices/" + static_cast<char>(letter | 0x20) + ":")
{
    run("ln -sfn '" + unixPathOf(folder) + "' '" + device_ + "'");
}

DriveLetter::~DriveLetter()
{
    try {
        run("rm -f '" + device_ + "'");
    } catch (const std::exception&) {
        // A drive left in a test prefix leads to a folder that is gone, and is made anew by the next run.
    }
}

RECT screen()
{
    long width = 0, height = 0;
    std::istringstream size{run("xwininfo -root | sed -n 's/^ *Width: //p; s/^ *Height: //p'")};
    if (!(size >> width >> height)) throw std::runtime_error("xwininfo gave no size for the X screen");
    return rectFrom(0, 0, width, height);
}

RECT workArea()
{
    long x = 0, y = 0, width = 0, height = 0;
    const std::string said = run("xprop -root -notype _NET_WORKAREA");
    if (std::sscanf(said.c_str(), "_NET_WORKAREA = %ld, %ld, %ld, %ld", &x, &y, &width, &height) == 4)
        return rectFrom(x, y, width, height);
    return screen();
}

std::optional<RECT> windowTitled(const std::string& titlePattern)
{
    const std::string said =
        run("xdotool search --onlyvisible --name '" + titlePattern + "' getwindowgeometry --shell %1 |"
            " sed -n 's/^X=//p; s/^Y=//p; s/^WIDTH=//p; s/^HEIGHT=//p'");
    long x = 0, y = 0, width = 0, height = 0;
    std::istringstream values{said};
    if (!(values >> x >> y >> width >> height)) return std::nullopt;
    return rectFrom(x, y, width, height);
}

Picture screenshot()
{
    const UnixFile shot = scratchFile("ppm");
    run("import -window root -depth 8 ppm:" + shot.unixPath);
    const std::string bytes = readBytes(shot.windowsPath());
    removeQuietly(shot);
    // A binary PPM: "P6", width, height and the largest value, each after white space, then one
    // byte of white space and the pixels, three bytes each.
    std::istringstream header{bytes};
    std::string magic;
    int width = 0, height = 0, largest = 0;
    if (!(header >> magic >> width >> height >> largest) || magic != "P6" || largest != 255)
        throw std::runtime_error("the screenshot is not an 8-bit PPM picture");
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    if (bytes.size() < start + static_cast<std::size_t>(width) * height * 3) throw std::runtime_error("the screenshot is cut short");
    Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[start + 3 * i + k])); };
        picture.pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
    }
    return picture;
}

} // namespace nimbora::test::xdisplay
