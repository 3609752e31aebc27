#pragma once

#include "platform/Picture.h"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

// The X display that Wine shows its windows on, as the X server itself sees it: what a player
// sees, whatever Wine tells its programs. Read with the X tools (xdotool, xprop, xwininfo, import),
// which a program under Wine can start like any other Unix program.
namespace nimbora::test::xdisplay {

// Runs a shell command on the Unix side and returns what it printed; throws if it does not end in time.
std::string run(const std::string& shellCommand);

// The Unix path of a file under Z:, the Unix root as Wine names it; throws for any other.
std::string unixPathOf(const std::filesystem::path& file);

// A Unix symbolic link, both paths under Z:, for a scope. Wine makes none itself (its
// CreateSymbolicLinkW makes nothing), shows one to a folder as a reparse point, and removes the
// content of a folder through one rather than the link: it is removed on the Unix side.
class SymbolicLink {
public:
    SymbolicLink(const std::filesystem::path& target, std::filesystem::path link);
    SymbolicLink(const SymbolicLink&) = delete;
    SymbolicLink& operator=(const SymbolicLink&) = delete;
    ~SymbolicLink();

private:
    std::filesystem::path link_;
};

// A drive letter of the Wine prefix that leads to a folder under Z:, for a scope: a drive of its own,
// as a second disk is.
class DriveLetter {
public:
    DriveLetter(wchar_t letter, const std::filesystem::path& folder);
    DriveLetter(const DriveLetter&) = delete;
    DriveLetter& operator=(const DriveLetter&) = delete;
    ~DriveLetter();

    std::filesystem::path root() const { return std::wstring{letter_, L':', L'\\'}; }

private:
    wchar_t letter_;
    std::string device_;  // its entry in the prefix's dosdevices folder
};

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
