/*
 * Helpers the tests lean on: waits that stretch with the machine's speed, folders, files and
 * environment variables that are put back when a scope ends, and plain reading, writing and
 * copying of files. Time limits pass through scaled(), which multiplies them by a factor read once
 * from the environment. waitUntil() polls a condition and records each success through
 * noteProgress(), so that lastProgress() can tell a slow test from a stuck one. The scoped classes
 * enter their paths in the leftovers list while the paths are theirs and take them out again after
 * removal.
 */
#include "tests/support/Files.h"

#include "platform/UniqueHandle.h"
#include "tests/support/Leftovers.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace nimbora::test {

double timeScale()
{
    // Read once, on the first call: changing the variable later in the same process has no effect.
    // The initialisation of a local static is thread-safe, so several threads may make that first
    // call.
    static const double scale = [] {
        const char* text = std::getenv("NIMBORA_TIME_SCALE");
        const double value = text ? std::strtod(text, nullptr) : 1.0;
        // Limits are stretched, never shortened. Text that is no number makes strtod return 0,
        // which becomes 1 here, as does 0.5; with 2.5 a limit of 20 seconds becomes 50.
        return value >= 1.0 ? value : 1.0;
    }();
    return scale;
}

namespace {
// Kept as a bare tick count because an atomic integer can be read from one thread while another
// writes it. It starts at the program's own start, so a test that hangs before its first progress
// is still measured from a real moment.
std::atomic<std::chrono::steady_clock::rep> lastProgressTicks{std::chrono::steady_clock::now().time_since_epoch().count()};
} // namespace

void noteProgress() { lastProgressTicks = std::chrono::steady_clock::now().time_since_epoch().count(); }

std::chrono::steady_clock::time_point lastProgress()
{
    return std::chrono::steady_clock::time_point{std::chrono::steady_clock::duration{lastProgressTicks.load()}};
}

bool eachBehaviourOnce()
{
    static const bool once = [] {
        const char* text = std::getenv("NIMBORA_EACH_BEHAVIOUR_ONCE");
        // Unset, empty and exactly "0" mean no; other text means yes, "false" included.
        return text && *text && std::string_view{text} != "0";
    }();
    return once;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds limit)
{
    // The fraction of a millisecond is cut off: 15 ms at a scale of 1.5 gives 22 ms.
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(limit.count()) * timeScale()));
}

TemporaryFolder::TemporaryFolder(std::wstring_view nameHint, const fs::path& parent)
{
    const fs::path base = parent.empty() ? fs::temp_directory_path() : parent;
    // create_directories returns false when the folder is already there, and then the next number
    // is tried; other failures throw, which ends the loop. The name holds the process id, so test
    // programs running side by side don't meet.
    for (unsigned attempt = 0;; ++attempt) {
        fs::path candidate = base / (std::wstring{nameHint} + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(::GetTickCount()) + L"-" + std::to_wstring(attempt));
        if (fs::create_directories(candidate)) {
            // canonical() needs an existing path, so it comes after the creation.
            path_ = fs::canonical(candidate);
            leftovers::addPath(path_);
            return;
        }
    }
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // Files made read-only by a test must be writable again before they can be removed.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
        ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(path_, ignored);
    leftovers::removePath(path_);
}

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + narrow(file.wstring()));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fileContent(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::error_code ignored;
    // The name and the reason stand in for the content, so that a failed comparison prints
    // "<rna.ini is missing>", for example.
    if (!in) return "<" + narrow(file.filename().wstring()) + (fs::exists(file, ignored) ? " can't be read>" : " is missing>");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void copyReplacing(const fs::path& source, const fs::path& destination)
{
    ::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    // FALSE allows an existing destination to be replaced, but CopyFileW still refuses one that is
    // read-only, which is why its attributes are reset first.
    if (!::CopyFileW(source.c_str(), destination.c_str(), FALSE)) {
        const DWORD error = ::GetLastError();
        throw std::runtime_error("cannot copy " + narrow(source.wstring()) + " to " + narrow(destination.wstring()) +
                                 ": error " + std::to_string(error));
    }
}

std::set<std::wstring> entriesOf(const fs::path& folder)
{
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().wstring());
    return names;
}

namespace {
struct FindTraits {
    using Type = HANDLE;
    // FindFirstFileW reports failure with INVALID_HANDLE_VALUE, not with null, so that value has
    // to count as empty.
    static Type empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Type search) noexcept { ::FindClose(search); }
};
} // namespace

std::optional<std::uintmax_t> newSettingsCopySize(const fs::path& folder)
{
    WIN32_FIND_DATAW found{};
    const UniqueHandle<FindTraits> search{::FindFirstFileW((folder / L"rna.ini.*.tmp").c_str(), &found)};
    if (!search) return std::nullopt;
    // The size comes in two halves of 32 bits: a high part of 1 and a low part of 5 make
    // 4294967301.
    return (std::uintmax_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
}

std::string patternBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps round by definition, so the sequence depends on the seed
        // alone. The low bits of such a generator repeat after short cycles, so bits 23 to 30
        // supply the byte.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

fs::path programFolder()
{
    std::wstring path(32768, L'\0');
    // The call returns the length without the closing null, and the resize cuts the buffer down to
    // it.
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return fs::path(path).parent_path();
}

fs::path sourceFolder()
{
    for (fs::path folder = programFolder();; folder = folder.parent_path()) {
        if (fs::exists(folder / "resources" / "pictures" / "background.jpg")) return folder;
        // A root is its own parent, which is how the climb notices that it has reached the top.
        if (folder == folder.parent_path()) throw std::runtime_error("the source folder is not above the test program");
    }
}

fs::path onTheUnixSide(const fs::path& onDriveC)
{
    wchar_t prefix[4096] = {};
    if (!::GetEnvironmentVariableW(L"WINEPREFIX", prefix, 4096)) throw std::runtime_error("no WINEPREFIX");
    std::wstring path = L"Z:" + std::wstring{prefix} + L"\\drive_c" + onDriveC.wstring().substr(2);
    std::ranges::replace(path, L'/', L'\\');
    return path;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds shortestPause)
{
    const auto deadline = std::chrono::steady_clock::now() + scaled(timeout);
    for (;;) {
        const auto checked = std::chrono::steady_clock::now();
        if (condition()) {
            noteProgress();
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        // The time is looked at after the condition, so even a timeout of zero checks once, and a
        // condition that comes true late in a long check still counts.
        if (now >= deadline) return false;
        // A check that takes long (a look at the screen, on a slow machine) is made less often, so
        // that the waiting leaves the processor to what it waits for; on a slower machine, every
        // check is made less often, for the same reason.
        const std::chrono::steady_clock::duration shortest = scaled(shortestPause);
        // A check that took 200 ms is followed by a pause of 200 ms, a quick one by the shortest
        // pause.
        std::this_thread::sleep_for(std::max(shortest, now - checked));
    }
}

std::string narrow(std::wstring_view text)
{
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                           nullptr);
    // A failed conversion reports a size of 0 and ends as an empty string.
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

ScopedFile::ScopedFile(fs::path path) : path_(std::move(path)) { leftovers::addPath(path_); }

ScopedFile::~ScopedFile()
{
    std::error_code ignored;
    ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(path_, ignored);
    leftovers::removePath(path_);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::wstring name, const wchar_t* value) : name_(std::move(name))
{
    // With no buffer the call answers the length including the closing null, so a variable that is
    // set but empty gives 1 and one that is unset gives 0. That keeps the two apart: the first is
    // restored as empty, the second is removed again.
    const DWORD length = ::GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (length > 0) {
        std::wstring previous(length, L'\0');
        previous.resize(::GetEnvironmentVariableW(name_.c_str(), previous.data(), length));
        previous_ = std::move(previous);
    }
    ::SetEnvironmentVariableW(name_.c_str(), value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    ::SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}

} // namespace nimbora::test
