#include "platform/AdministratorRights.h"

namespace nimbora {
namespace {

AdministratorRights administratorRightsFrom(const RightsAnswers& answers)
{
    if (answers.elevated) return AdministratorRights::Held;
    if (!answers.elevationKnown) return AdministratorRights::NoConsentPrompts;
    // From a consent prompt, not even the player's mapped drives are seen; on a share or a disc no one
    // writes more than the player.
    if (answers.drive == DriveKind::Network) return AdministratorRights::NetworkFolder;
    if (answers.drive == DriveKind::ReadOnlyDisc) return AdministratorRights::ReadOnlyDisc;
    // An administrator's limited token comes with consent prompts (or, by policy, with none: then
    // Windows gives the rights without asking).
    if (answers.limitedToken) return AdministratorRights::Askable;
    // A user who is no administrator is asked for an administrator's password, where prompts are on
    // and the policy does not refuse such users outright.
    if (!answers.consentPromptsOn) return AdministratorRights::NoConsentPrompts;
    if (answers.standardUserPrompt == DenyStandardUsers) return AdministratorRights::ForbiddenByPolicy;
    return AdministratorRights::Askable;
}

} // namespace

std::wstring withoutFinalPathPrefix(std::wstring_view finalPath)
{
    constexpr std::wstring_view Share = L"\\\\?\\UNC\\";
    constexpr std::wstring_view Local = L"\\\\?\\";
    if (finalPath.starts_with(Share)) return L"\\\\" + std::wstring{finalPath.substr(Share.size())};
    if (finalPath.starts_with(Local)) return std::wstring{finalPath.substr(Local.size())};
    return std::wstring{finalPath};
}

RightsInFolder rightsInFolder(const RightsAnswers& answers, std::wstring_view folder)
{
    const std::wstring reached = withoutFinalPathPrefix(answers.finalPath);
    return {administratorRightsFrom(answers), reached.empty() ? std::wstring{folder} : reached};
}

} // namespace nimbora
