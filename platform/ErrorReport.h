#pragma once

#include "platform/PlatformError.h"

#include <string>
#include <string_view>

namespace nimbora {

// The text that tells the user what could not be done and why: one plain sentence naming the
// file, then the file's full path, then the system's reason, then what to do where that is
// known. `intent` is the user's command in the report's words, e.g. "switch to Rain".
std::wstring errorReportText(const PlatformError& error, std::wstring_view intent);

// The process exit code after the report: a Win32 error code (1 to 0xFFFF) for a failure of the
// launcher's own; the launcher with rights' own code where that one ended without saying why.
unsigned errorExitCode(const PlatformError& error);

} // namespace nimbora
