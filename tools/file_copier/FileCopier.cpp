// A program of the tests': one copy made with the launcher's own copy and nothing else, so that a
// test can end it from outside in the middle of the copy, and start the next one at once (the
// launcher's window takes far longer to start, most of all in the emulated machine).
//
//     file-copier SOURCE DESTINATION
//
// Ends with 0 once the copy is in place, else with the system's error code.

#include "platform/AtomicFileCopy.h"
#include "platform/PlatformError.h"

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) return ERROR_BAD_ARGUMENTS;
    try {
        nimbora::copyFileAtomically(argv[1], argv[2]);
        return 0;
    } catch (const nimbora::PlatformError& error) {
        return static_cast<int>(error.code());
    }
}
