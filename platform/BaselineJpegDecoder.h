#pragma once

#include "platform/Picture.h"

#include <cstdint>
#include <span>

namespace nimbora {

// Decodes a baseline JPEG stream (8-bit samples, Huffman coded, sequential) into pixels.
// Throws PlatformError (Operation::DecodePicture, code ERROR_INVALID_DATA or ERROR_NOT_SUPPORTED) for input
// it cannot decode.
Picture decodeBaselineJpeg(std::span<const std::uint8_t> jpeg);

} // namespace nimbora
