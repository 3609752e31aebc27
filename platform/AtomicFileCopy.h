#pragma once

#include <string>
#include <string_view>

namespace nimbora {

// Replaces destination with a byte-for-byte copy of source in one step: the copy is written to
// a new file beside the destination, flushed to disk and then moved over it, so that a full disk,
// a locked file or a crash never leaves a half-written destination; should the process end before
// the new file is in place, the system deletes it. The new file has ordinary attributes whatever
// the source's (a read-only source must not make the destination read-only), and the permissions
// of the file it replaces: its access list, and its owner where this process may set it (a
// permission that an installer gave the game on its settings outlives a change of weather); where
// there was none, those the folder gives. A read-only destination is refused, not silently
// overwritten. Returns the folder the destination lies in as the file system reaches it: its final
// path (every link, short name and drive letter of this logon session on the way followed), or, where
// Windows gives none, the folder as named. Throws PlatformError.
std::wstring copyFileAtomically(std::wstring_view source, std::wstring_view destination);

// The same, with source and destination names in `folder`, which is opened once and held: a folder
// that is a link (a junction or a symbolic link) is refused (errors::LinkRefused), so is a source
// that is one, a destination that is one is replaced itself, and every file is opened, made and
// renamed through the folder's handle. Whoever may change the folders around it cannot steer the
// copy elsewhere, as they could a copy by full paths made with administrator rights.
void copyFileAtomicallyInFolder(std::wstring_view folder, std::wstring_view source, std::wstring_view destination);

} // namespace nimbora
