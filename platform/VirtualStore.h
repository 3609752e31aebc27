#pragma once

#include "platform/Shell.h"

#include <optional>
#include <string>
#include <string_view>

namespace nimbora {

// Windows lets an old program that may not write in a protected folder believe it did: its writes
// go to a copy of the file in the user's own "VirtualStore" folder, and it reads that copy from then
// on. A game under Program Files that once wrote its settings so reads them from there; the launcher,
// which Windows does not redirect, writes the real file. The copy of "C:\Program Files\Game\rna.ini"
// is "<local application data>\VirtualStore\Program Files\Game\rna.ini".

// The path of the file's redirected copy, where there is one.
std::optional<std::wstring> virtualStoreCopyOf(Shell& shell, std::wstring_view file);

} // namespace nimbora
