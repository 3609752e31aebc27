#include "platform/ErrorReport.h"

#include "platform/SystemError.h"

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace nimbora {
namespace {

// Why a command failed, in the launcher's words: the report's first sentence and what to do.
struct Explanation {
    TextId reason;                  // places: the weather's name (a switch), then the file or code
    std::optional<TextId> advice;
};

// "0xC0000005", as Windows' own tools write a status.
std::wstring hexadecimalText(std::uint32_t number)
{
    std::wstring digits = L"0x";
    for (int shift = 28; shift >= 0; shift -= 4) digits += L"0123456789ABCDEF"[(number >> shift) & 0xF];
    return digits;
}

bool isAnyOf(DWORD code, std::initializer_list<DWORD> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

// A name that Windows rejects as malformed counts as not found too, since no file can bear it.
bool isNotFound(DWORD code) { return isAnyOf(code, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME}); }
bool isInUse(DWORD code) { return isAnyOf(code, {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}); }
bool isDiskFull(DWORD code) { return isAnyOf(code, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}); }

Explanation explainRead(DWORD code)
{
    // The presets are opened in the current folder: they are missing where the launcher is not in
    // the game's folder, or was started with another current folder (a shortcut's "Start in").
    if (isNotFound(code)) return {TextId::SwitchPresetNotFound, TextId::AdvicePlaceBesidePresets};
    if (isInUse(code)) return {TextId::SwitchPresetInUse, TextId::AdviceCloseThatProgram};
    return {TextId::SwitchPresetUnreadable, std::nullopt};
}

// Where rights could not open the folder, the player is told why, and what can help instead: never
// "Run as administrator", which asks Windows the same question the launcher asked, or could not.
TextId adviceForAProtectedFolder(const std::optional<AdministratorRights>& rights)
{
    if (!rights) return TextId::AdviceOwnFolder;
    switch (*rights) {
    case AdministratorRights::Askable: break;
    case AdministratorRights::Held: return TextId::AdviceAdministratorHeld;
    case AdministratorRights::NoConsentPrompts: return TextId::AdviceNoConsentPrompts;
    case AdministratorRights::ForbiddenByPolicy: return TextId::AdviceForbiddenByPolicy;
    case AdministratorRights::NetworkFolder: return TextId::AdviceNetworkFolder;
    case AdministratorRights::ReadOnlyDisc: return TextId::AdviceReadOnlyDisc;
    }
    return TextId::AdviceOwnFolder;
}

Explanation explainWrite(DWORD code, const std::optional<AdministratorRights>& rights)
{
    if (code == ERROR_FILE_READ_ONLY) return {TextId::SwitchSettingsReadOnly, TextId::AdviceClearReadOnly};
    if (code == ErrorDirectoryNotSupported) return {TextId::SwitchSettingsAreAFolder, TextId::AdviceRenameFolder};
    if (isDiskFull(code)) return {TextId::SwitchDiskFull, TextId::AdviceFreeSpace};
    if (code == ERROR_WRITE_PROTECT) return {TextId::SwitchDiskWriteProtected, TextId::AdviceCopyToOwnFolder};
    if (code == ERROR_ACCESS_DENIED) return {TextId::SwitchFolderNotWritable, adviceForAProtectedFolder(rights)};
    if (isNotFound(code)) return {TextId::SwitchSettingsFolderNotFound, std::nullopt};
    return {TextId::SwitchSettingsUnwritable, std::nullopt};
}

Explanation explainReplace(DWORD code)
{
    if (isInUse(code) || code == ERROR_ACCESS_DENIED) return {TextId::SwitchSettingsInUse, TextId::AdviceCloseTheGame};
    return {TextId::SwitchSettingsNotReplaced, std::nullopt};
}

Explanation explainFolder(DWORD code)
{
    if (isNotFound(code)) return {TextId::SwitchGameFolderNotFound, std::nullopt};
    // Only a launcher started with administrator rights refuses one: the folder it was handed changed
    // into a link (a junction or a symbolic link) after the player chose the weather.
    if (code == errors::LinkRefused) return {TextId::SwitchGameFolderIsALink, TextId::AdviceFolderLink};
    return {TextId::SwitchGameFolderNotOpened, std::nullopt};
}

// By now the settings were switched; only the start failed.
Explanation explainStart(DWORD code)
{
    if (isNotFound(code)) return {TextId::StartNotFound, TextId::AdvicePlaceInGameFolder};
    // The game needs administrator rights; Windows asked the user, who did not give them.
    if (code == ERROR_CANCELLED) return {TextId::StartRightsDeclined, TextId::AdviceStartGameYourself};
    if (isAnyOf(code, {ERROR_BAD_EXE_FORMAT, ERROR_EXE_MACHINE_TYPE_MISMATCH}))
        return {TextId::StartNotAProgram, std::nullopt};
    if (code == ERROR_ACCESS_DENIED) return {TextId::StartAccessDenied, std::nullopt};
    return {TextId::StartFailed, std::nullopt};
}

// A code that is no Win32 error is how the launcher with rights ended: it crashed, or was ended from
// outside, before it could say why. A Win32 error is why its end is not known.
bool isHowItEnded(const PlatformError& error)
{
    return error.operation() == Operation::WaitForLauncherWithRights && error.code() > errors::GreatestWin32Error;
}

Explanation explainWait(const PlatformError& error)
{
    const TextId reason = isHowItEnded(error) ? TextId::SwitchWriterCrashed : TextId::SwitchWriterEndUnknown;
    return {reason, TextId::AdviceChooseAgain};
}

Explanation explain(const PlatformError& error)
{
    switch (error.operation()) {
    case Operation::ReadSource: return explainRead(error.code());
    case Operation::WriteDestination: return explainWrite(error.code(), error.rights());
    case Operation::ReplaceDestination: return explainReplace(error.code());
    case Operation::StartProgram: return explainStart(error.code());
    case Operation::EnterFolder: return explainFolder(error.code());
    case Operation::AskForRights: return {TextId::SwitchRightsNotAsked, TextId::AdviceOwnFolder};
    case Operation::WaitForLauncherWithRights: return explainWait(error);
    case Operation::UpdateRedirectedCopy: return {TextId::SwitchRedirectedCopy, TextId::AdviceRedirectedCopy};
    case Operation::ShowMessage:
    case Operation::DecodePicture:
    case Operation::RunCommand: break;
    }
    return {TextId::SwitchSystemError, std::nullopt};
}

// The first sentence. A start names the game alone; a switch names its weather, then the file or
// the code; any other command has but the one sentence of its own, for any reason.
std::wstring openingSentence(const PlatformError& error, const Explanation& explanation, const Intent& intent,
                             const Texts& texts)
{
    if (error.operation() == Operation::StartProgram) return texts.text(explanation.reason, {error.file()});
    if (!intent.weather) return texts.text(intent.failed);
    const std::wstring weather = texts.text(*intent.weather);
    const std::wstring fileOrCode = isHowItEnded(error) ? hexadecimalText(error.code()) : error.file();
    return texts.text(explanation.reason, {weather, fileOrCode});
}

} // namespace

std::wstring errorReportText(const PlatformError& error, const Intent& intent, const Texts& texts)
{
    const Explanation explanation = explain(error);
    std::wstring text = openingSentence(error, explanation, intent, texts);
    if (!error.fullPath().empty()) text += L"\n\n" + error.fullPath();
    // None for how another program ended: its code is in the reason.
    if (!error.systemText().empty()) text += L"\n\n" + error.systemText();
    // Another command's one sentence gives no reason that the advice would answer.
    const bool reasonGiven = intent.weather || error.operation() == Operation::StartProgram;
    if (explanation.advice && reasonGiven) text += L"\n\n" + texts.text(*explanation.advice);
    return text;
}

unsigned errorExitCode(const PlatformError& error)
{
    const std::uint32_t code = error.code();
    // How the launcher with rights ended, passed on as it was.
    if (error.operation() == Operation::WaitForLauncherWithRights && code > errors::GreatestWin32Error) return code;
    if (code == 0) return 1;
    if (code <= errors::GreatestWin32Error) return code;
    // A failure of its own ends with a Win32 error code, which the launcher that asked with rights, if
    // any, reads as "it said why": an HRESULT that carries one ends with it.
    if (HRESULT_FACILITY(code) == FACILITY_WIN32) return HRESULT_CODE(code);
    return ERROR_INTERNAL_ERROR;
}

} // namespace nimbora
