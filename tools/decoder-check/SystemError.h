#pragma once

// Stands in for platform/SystemError.h when the decoder is built natively on Linux by check.sh:
// a failure carries only its error code.

#include <cstdint>
#include <string_view>

using DWORD = std::uint32_t;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;

struct DecodeFailure {
    DWORD code;
};

namespace nimbora {

enum class Operation { DecodePicture };

inline DecodeFailure makePlatformError(DWORD code, Operation, std::wstring_view, std::wstring_view) { return {code}; }

} // namespace nimbora
