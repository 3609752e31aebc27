#pragma once

#include "platform/Picture.h"

#include <windows.h>

#include <optional>
#include <string>

// The X display that Wine shows its windows on, as the X server itself sees it: what a player
// sees, whatever Wine tells its programs. Read with the X tools (xdotool, xprop, xwininfo, import),
// which a program under Wine can start like any other Unix program.
namespace nimbora::test::xdisplay {

// Runs a shell command on the Unix side and returns what it printed; throws if it does not end in time.
std::string run(const std::string& shellCommand);

// The whole X screen.
RECT screen();
// What a window manager leaves to programs (_NET_WORKAREA), or the whole screen where none says.
RECT workArea();
// Where the visible X window whose title matches the pattern (a regular expression) lies on the
// X screen, frame included; nullopt when there is none.
std::optional<RECT> windowTitled(const std::string& titlePattern);
// What the X screen shows now, all of it.
Picture screenshot();

} // namespace nimbora::test::xdisplay
