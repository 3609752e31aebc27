#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbora {

// What administrator rights would bring this process where it may not write in the game's folder,
// and, where they would bring nothing, why: the player is told what can help instead.
enum class AdministratorRights {
    Askable,            // Windows may ask the player for them, and they open the folder
    Held,               // this process has them already: the folder refuses even administrators
    NoConsentPrompts,   // Windows asks no one on this computer (User Account Control is off)
    ForbiddenByPolicy,  // this computer's settings refuse every request for them, asking no one
    NetworkFolder,      // an administrator has no more rights than the player on a network share (or on a
                        // drive Windows cannot tell the kind of)
    ReadOnlyDisc,       // nor on a disc
};

// The kind of drive a folder lies on, as GetDriveTypeW tells it.
enum class DriveKind { Local, Network, ReadOnlyDisc };

// What Windows answers about this process and the game's folder.
struct RightsAnswers {
    // The folder's final path, as GetFinalPathNameByHandleW gives it ("\\?\C:\Games\Demo"), or
    // empty where it gives none: through the drive letters of every logon session, and the links.
    std::wstring finalPath;
    bool elevationKnown = true;  // false before Vista, which has no such thing
    bool elevated = false;       // the token's TokenIsElevated
    bool limitedToken = false;   // TokenElevationTypeLimited: an administrator whose rights wait for consent
    bool consentPromptsOn = true;  // EnableLUA under HKLM\...\Policies\System
    // ConsentPromptBehaviorUser there: what Windows does when a user who is no administrator asks.
    std::optional<std::uint32_t> standardUserPrompt;
    DriveKind drive = DriveKind::Local;
};

// ConsentPromptBehaviorUser's "automatically deny elevation requests".
inline constexpr std::uint32_t DenyStandardUsers = 0;

// Where the game's folder refuses this process: what administrator rights would bring, and the
// folder as a launcher started with them would reach it. A drive letter of this logon session only
// (subst) is not seen from another session, and a consent starts the launcher in another.
struct RightsInFolder {
    AdministratorRights rights = AdministratorRights::Held;
    std::wstring folderForAdministrators;
};

RightsInFolder rightsInFolder(const RightsAnswers& answers, std::wstring_view folder);

// A final path as other programs take it: "C:\Games" for "\\?\C:\Games", "\\server\share" for
// "\\?\UNC\server\share"; empty for an empty one.
std::wstring withoutFinalPathPrefix(std::wstring_view finalPath);

} // namespace nimbora
