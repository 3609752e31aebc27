#pragma once

#include "platform/Picture.h"

#include <cstdint>
#include <span>

namespace nimbora {

// Decodes a picture with the Windows Imaging Component: the system's own decoder, which the
// tests hold the launcher's pictures against. Throws PlatformError.
Picture decodeWithWic(std::span<const std::uint8_t> encoded);

} // namespace nimbora
