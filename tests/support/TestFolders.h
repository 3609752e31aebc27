#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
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

// Runs each test in a fresh temporary folder that is also the working directory, as the
// launcher runs in the game's folder.
class InFreshFolder : public ::testing::Test {
protected:
    InFreshFolder();
    ~InFreshFolder() override;

    const fs::path& folder() const { return folder_.path(); }

private:
    fs::path previous_;
    TemporaryFolder folder_;
};

std::string readBytes(const fs::path& file);
void writeBytes(const fs::path& file, std::string_view bytes);

// The names of the entries in a folder.
std::set<std::wstring> entriesOf(const fs::path& folder);

// Bytes that are the same on every run, for content that must survive a copy unchanged.
std::string patternBytes(std::size_t size, unsigned seed);

// The folder of the running test program, where the build puts the other programs too.
fs::path programFolder();

} // namespace nimbora::test
