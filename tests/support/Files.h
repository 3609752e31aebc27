#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nimbora::test {

namespace fs = std::filesystem;

// How many times slower than an ordinary machine this one is now: NIMBORA_TIME_SCALE, 1 when unset.
// ./dev and the emulated machine measure it before the tests (tools/wine-session.sh), and every wait of
// the tests is stretched by it. A wait's limit guards against a hang; it never measures speed.
double timeScale();
std::chrono::milliseconds scaled(std::chrono::milliseconds limit);

// Says that the running test has moved on: a test is stopped as hung only once it has made no
// progress for a while (tests/support/TestMain.cpp), however long all its steps take together. Every
// wait whose condition came true is progress.
void noteProgress();
// When the running test last moved on.
std::chrono::steady_clock::time_point lastProgress();

// The least time the copy keeps trying to replace settings that another program holds open before
// it gives up (platform/AtomicFileCopy.cpp: twenty tries fifty milliseconds apart, a sleep perhaps
// a tick short). A test that held them longer, held up on a loaded machine, has seen nothing wrong
// when the copy gives up.
inline constexpr std::chrono::milliseconds CopyWaitsForHeldSettingsAtLeast{750};

// Whether each behaviour is to be tried once, not again for every row of a table that repeats it
// (each weather, each way of closing a box, more densities, more screens): NIMBORA_EACH_BEHAVIOUR_ONCE,
// which the emulated machine sets. There the 32-bit build is tested for what only it can get wrong,
// beside the 64-bit suite on the same sources, which tries every row.
bool eachBehaviourOnce();

// The rows of a table that repeat one behaviour: all of them, or only the first where each behaviour
// is tried once.
template <typename Row>
std::vector<Row> repetitions(std::vector<Row> rows)
{
    if (eachBehaviourOnce() && rows.size() > 1) rows.resize(1);
    return rows;
}

// A new empty folder under the system's temporary folder (or under `parent`), removed with
// everything in it.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::wstring_view nameHint = L"nimbora-test", const fs::path& parent = {});
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

std::string readBytes(const fs::path& file);
// The file's bytes, or a note saying it could not be read: for assertions and their messages,
// which must show what is wrong rather than throw.
std::string fileContent(const fs::path& file);
void writeBytes(const fs::path& file, std::string_view bytes);
// A copy of the file in place of `destination`, which may be there already: left from a run that
// was stopped, say. (MinGW's std::filesystem::copy_file refuses to replace a file, whatever it is told.)
void copyReplacing(const fs::path& source, const fs::path& destination);

// The names of the entries in a folder.
std::set<std::wstring> entriesOf(const fs::path& folder);

// The size of the new copy that the launcher's copy writes beside "rna.ini" in the folder
// ("rna.ini.<process>-<tick>.tmp"), as the folder lists it, if there is one: the copy holds the
// file open without sharing, so the folder is all there is to ask.
std::optional<std::uintmax_t> newSettingsCopySize(const fs::path& folder);

// Bytes that are the same on every run, for content that must survive a copy unchanged.
std::string patternBytes(std::size_t size, unsigned seed);

// The folder of the running program, where the build puts the other programs too.
fs::path programFolder();

// The source folder: the build folder lies somewhere inside it.
fs::path sourceFolder();

// A folder of the prefix's drive C: as a Unix path under Z:, for a link made on the Unix side.
fs::path onTheUnixSide(const fs::path& onDriveC);

// Polls the condition until it holds or the time is up; returns whether it held, which is progress.
// The time, and the pause between two looks, are those of an ordinary machine, stretched by
// timeScale(). A wait for something that lasts only some milliseconds (a copy under way) may look
// more often than the usual pause allows.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20),
               std::chrono::milliseconds shortestPause = std::chrono::milliseconds(10));

// Text for a test's messages, in UTF-8; never throws.
std::string narrow(std::wstring_view text);

// A file a test puts somewhere outside its own temporary folders, removed when the scope ends,
// whether the test passed or not.
class ScopedFile {
public:
    explicit ScopedFile(fs::path path);
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    ~ScopedFile();

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// An environment variable of the test process set for a scope, then restored.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::wstring name, const wchar_t* value);  // null: removed for the scope
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;
    ~ScopedEnvironmentVariable();

private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

} // namespace nimbora::test
