#pragma once

#include "platform/Intent.h"
#include "platform/PlatformError.h"
#include "platform/Texts.h"

#include <string>

namespace nimbora {

// The text that tells the user what could not be done and why: one plain sentence naming the
// file, then the file's full path, then the system's reason, then what to do where that is
// known; the launcher's own words from `texts`, the system's in the system's language.
std::wstring errorReportText(const PlatformError& error, const Intent& intent, const Texts& texts);

// The process exit code after the report: a Win32 error code (1 to 0xFFFF) for a failure of the
// launcher's own; the launcher with rights' own code where that one ended without saying why.
unsigned errorExitCode(const PlatformError& error);

} // namespace nimbora
