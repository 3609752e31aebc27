#pragma once

#include "platform/Shell.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbora {

// Windows lets an old program that may not write in a protected folder believe it did: its writes
// go to a copy of the file in the user's own "VirtualStore" folder, and it reads that copy from then
// on. A game under Program Files that once wrote its settings so reads them from there; the launcher,
// which Windows does not redirect, writes the real file. The copy of "C:\Program Files\Game\rna.ini"
// is "<local application data>\VirtualStore\Program Files\Game\rna.ini". Windows redirects only the
// protected folders of its own drive: Program Files (both, on 64-bit Windows), ProgramData and the
// Windows folder.

// The path of the file's redirected copy, where Windows redirects and there is one. The file is
// named by its full path as the file system reaches it (its final path, without "\\?\"): Windows
// redirects a write by where the file really is, whatever drive letter, short name or link it was
// reached through.
std::optional<std::wstring> virtualStoreCopyOf(Shell& shell, std::wstring_view reachedPath);

// Whether the file lies inside one of the folders, whatever the case of its letters.
bool liesInside(std::wstring_view file, const std::vector<std::wstring>& folders);

} // namespace nimbora
