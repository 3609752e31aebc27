#pragma once

#include "platform/Picture.h"
#include "platform/PictureRowSink.h"

#include <cstdint>
#include <span>

namespace nimbora {

// Decodes a baseline JPEG stream (8-bit samples, Huffman coded, sequential) into pixels.
// Throws PlatformError (Operation::DecodePicture, code ERROR_INVALID_DATA or ERROR_NOT_SUPPORTED) for input
// it cannot decode.
Picture decodeBaselineJpeg(std::span<const std::uint8_t> jpeg);

// The same, handing the rows to `sink` as they are completed. A picture coded in one scan is
// decoded a row of blocks at a time, without ever being held whole; one coded in several scans
// is held until its last scan, and its rows come after that. On failure the sink may already
// have received some of the rows.
void decodeBaselineJpeg(std::span<const std::uint8_t> jpeg, PictureRowSink& sink);

} // namespace nimbora
