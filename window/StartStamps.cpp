// Only in timing builds: the stamps go to the shared memory the benchmark made, each slot written
// once, the first time its stage ends.

#include "window/StartStamps.h"

#include <windows.h>

#include <cstdint>

namespace nimbora::stamps {
namespace {

// The benchmark's shared memory, opened with the first stamp; null where there is none. A timing
// build's only state of its own, kept for the life of the process.
std::int64_t* openSlots() noexcept
{
    wchar_t name[128] = {};
    if (!::GetEnvironmentVariableW(L"NIMBORA_STAMPS", name, 128)) return nullptr;
    const HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!mapping) return nullptr;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, Slots * sizeof(std::int64_t));
    ::CloseHandle(mapping);  // the view keeps the memory
    return static_cast<std::int64_t*>(view);
}

} // namespace

void note(Stage stage, int part) noexcept
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);  // before the memory is opened, which the first stamp does
    static std::int64_t* const slots = openSlots();
    const int slot = stage + part;
    if (!slots || slot < 0 || slot >= Slots || slots[slot] != 0) return;
    slots[slot] = now.QuadPart;
}

} // namespace nimbora::stamps
