#pragma once

#include "platform/UniqueHandle.h"

#include <windows.h>

namespace nimbora {

// While it lasts, the message boxes this thread opens show the system's current look: their buttons
// come from common controls 6, which a second manifest of the program names (resources/). The
// program's own manifest leaves them out, so that the window's own buttons stay the system's classic
// ones, whose pixels the window paints itself, and the start-up does not load the common controls.
// Where the look cannot be had (no such manifest, as in the tests' programs), boxes look as before.
class CurrentLook {
public:
    CurrentLook();
    CurrentLook(const CurrentLook&) = delete;
    CurrentLook& operator=(const CurrentLook&) = delete;
    ~CurrentLook();

private:
    UniqueActivationContext context_;
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

} // namespace nimbora
