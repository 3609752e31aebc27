#pragma once

#include "platform/UniqueHandle.h"

#include <windows.h>

#include <string_view>

namespace nimbora {

// A library of the system's, from the system's folder and nowhere else: a DLL of that name in the
// game's folder must never be loaded instead. Empty where it cannot be loaded.
UniqueModule systemLibrary(std::wstring_view name);

// A function of a loaded library, by name; null where the library or the function is missing
// (an older Windows).
template <typename Function>
void lookUp(const UniqueModule& module, const char* name, Function& function)
{
    function = module ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module.get(), name)))
                      : nullptr;
}

} // namespace nimbora
