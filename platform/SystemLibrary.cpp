/*
 * Hands LoadLibraryW a full path built from the system directory, or gives an empty module where
 * that directory cannot be had.
 */
#include "platform/SystemLibrary.h"

#include <string>

namespace nimbora {

UniqueModule systemLibrary(std::wstring_view name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return UniqueModule{};
    const std::wstring path = std::wstring{folder, length} + L"\\" + std::wstring{name};
    return UniqueModule{::LoadLibraryW(path.c_str())};
}

} // namespace nimbora
