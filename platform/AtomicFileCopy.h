#pragma once

#include <string_view>

namespace nimbora {

// Replaces destination with a byte-for-byte copy of source in one step: the copy is written to
// a new file beside the destination, flushed to disk and then moved over it, so that a full disk,
// a locked file or a crash never leaves a half-written destination; should the process end before
// the new file is in place, the system deletes it. The new file has ordinary attributes whatever
// the source's (a read-only source must not make the destination read-only). A read-only
// destination is refused, not silently overwritten. Throws PlatformError.
void copyFileAtomically(std::wstring_view source, std::wstring_view destination);

} // namespace nimbora
