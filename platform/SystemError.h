#pragma once

#include "platform/PlatformError.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbora {

// ERROR_DIRECTORY_NOT_SUPPORTED, which not every SDK's headers define.
inline constexpr DWORD ErrorDirectoryNotSupported = 336;

// The system's own wording of an error code, without the trailing line break; where it has none, the
// code named in the launcher's words.
std::wstring systemErrorText(DWORD code);

// A number in decimal digits. (The standard library's conversions would bring its whole
// formatted-printing machinery into the program.)
std::wstring decimalText(std::uint32_t number);

// The absolute path that a name stands for, resolved against the current directory.
std::wstring fullPathOf(std::wstring_view name);

// Where an open file or folder really is, every link on the way followed, as GetFinalPathNameByHandleW
// gives it ("\\?\C:\Games\Demo"); nothing where the call fails, with its error left in GetLastError.
std::optional<std::wstring> finalPathOf(HANDLE opened);

// What a call writes into a buffer where it answers one too small with the length it needs
// (GetFullPathNameW, GetCurrentDirectoryW); nothing where the call fails, with its error left in
// GetLastError.
std::optional<std::wstring> textGrownToFit(const std::function<DWORD(DWORD size, wchar_t* buffer)>& call);

// Builds the error for a failed call. `code` must have been read from GetLastError() before any
// other call was made.
PlatformError makePlatformError(DWORD code, Operation operation, std::wstring_view file,
                                std::wstring fullPath, std::vector<std::wstring> operands = {});

} // namespace nimbora
