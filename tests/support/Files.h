#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace nimbora::test {

namespace fs = std::filesystem;

// A new empty folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::wstring_view nameHint = L"nimbora-test");
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

std::string readBytes(const fs::path& file);
void writeBytes(const fs::path& file, std::string_view bytes);

// The names of the entries in a folder.
std::set<std::wstring> entriesOf(const fs::path& folder);

// Bytes that are the same on every run, for content that must survive a copy unchanged.
std::string patternBytes(std::size_t size, unsigned seed);

// The folder of the running program, where the build puts the other programs too.
fs::path programFolder();

// The source folder: the build folder lies somewhere inside it.
fs::path sourceFolder();

// Polls the condition until it holds or the time is up; returns whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

} // namespace nimbora::test
