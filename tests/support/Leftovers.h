#pragma once

#include <filesystem>

namespace nimbora::test {

// What the running tests have made outside the test program: folders and files to remove and
// groups of processes to end. Guards register what they own and remove it again when their scope
// ends; whatever is still registered when a test overruns its time limit is cleared by the time
// limit itself, since no destructor will run then.
namespace leftovers {

void addPath(const std::filesystem::path& path);
void removePath(const std::filesystem::path& path);
void addProcessGroup(void* job);
void removeProcessGroup(void* job);

// Ends every registered group of processes and removes every registered path.
void clearAll() noexcept;

} // namespace leftovers
} // namespace nimbora::test
