#include "tests/support/Leftovers.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace nimbora::test::leftovers {
namespace {

struct Registry {
    std::mutex lock;
    std::vector<std::filesystem::path> paths;
    std::vector<void*> jobs;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

template <typename T>
void erase(std::vector<T>& items, const T& item)
{
    if (const auto found = std::find(items.begin(), items.end(), item); found != items.end()) items.erase(found);
}

} // namespace

void addPath(const std::filesystem::path& path)
{
    const std::scoped_lock guard{registry().lock};
    registry().paths.push_back(path);
}

void removePath(const std::filesystem::path& path)
{
    const std::scoped_lock guard{registry().lock};
    erase(registry().paths, path);
}

void addProcessGroup(void* job)
{
    const std::scoped_lock guard{registry().lock};
    registry().jobs.push_back(job);
}

void removeProcessGroup(void* job)
{
    const std::scoped_lock guard{registry().lock};
    erase(registry().jobs, job);
}

void clearAll() noexcept
{
    // The test that overran may hold the lock for ever; clearing without it is better than not at all.
    const bool locked = registry().lock.try_lock();
    for (void* job : registry().jobs) ::TerminateJobObject(job, 1);
    // A process that was just ended may still hold its files open for a moment.
    for (const auto& path : registry().paths) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
            if (!std::filesystem::exists(path, ignored)) break;
            ::Sleep(20);
        }
    }
    if (locked) registry().lock.unlock();
}

} // namespace nimbora::test::leftovers
