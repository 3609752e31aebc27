#include "platform/ErrorReport.h"

#include "platform/SystemError.h"

#include <windows.h>

#include <algorithm>
#include <initializer_list>

namespace nimbora {
namespace {

struct Explanation {
    std::wstring reason;  // completes "Can't ... because "
    std::wstring advice;  // may be empty
};

std::wstring quoted(std::wstring_view file) { return L"\"" + std::wstring{file} + L"\""; }

// "0xC0000005", as Windows' own tools write a status.
std::wstring hexadecimalText(std::uint32_t number)
{
    std::wstring digits = L"0x";
    for (int shift = 28; shift >= 0; shift -= 4) digits += L"0123456789ABCDEF"[(number >> shift) & 0xF];
    return digits;
}

bool isAnyOf(DWORD code, std::initializer_list<DWORD> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

bool isNotFound(DWORD code) { return isAnyOf(code, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME}); }
bool isInUse(DWORD code) { return isAnyOf(code, {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}); }
bool isDiskFull(DWORD code) { return isAnyOf(code, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}); }

Explanation explainRead(DWORD code, const std::wstring& file)
{
    // The presets are opened in the current folder: they are missing where the launcher is not in
    // the game's folder, or was started with another current folder (a shortcut's "Start in").
    if (isNotFound(code))
        return {file + L" was not found.",
                L"Place the launcher in the game's folder, beside fine.weather, rain.weather and snow.weather, "
                L"and start it there."};
    if (isInUse(code)) return {file + L" is in use by another program.", L"Close that program and try again."};
    return {file + L" can't be read.", L""};
}

const std::wstring OwnFolderAdvice = L"Move the game to a folder of your own, such as one in Documents";

// Where rights could not open the folder, the player is told why, and what can help instead: never
// "Run as administrator", which asks Windows the same question the launcher asked, or could not.
std::wstring adviceForAProtectedFolder(const std::optional<AdministratorRights>& rights)
{
    if (!rights) return OwnFolderAdvice + L".";
    switch (*rights) {
    case AdministratorRights::Askable: break;
    case AdministratorRights::Held:
        return L"Not even an administrator may change files in it. " + OwnFolderAdvice + L".";
    case AdministratorRights::NoConsentPrompts:
        return L"Windows asks no one for administrator rights on this computer. " + OwnFolderAdvice +
               L", or ask an administrator to let you change the files in the game's folder.";
    case AdministratorRights::ForbiddenByPolicy:
        return L"This computer's settings do not let Windows ask for administrator rights. " + OwnFolderAdvice +
               L", or ask the computer's administrator to let you change the files in the game's folder.";
    case AdministratorRights::NetworkFolder:
        return L"It is on a network, where administrator rights do not help. Copy the game to a folder of your own, "
               L"such as one in Documents.";
    case AdministratorRights::ReadOnlyDisc:
        return L"It is on a disc. Copy the game to a folder of your own, such as one in Documents.";
    }
    return OwnFolderAdvice + L".";
}

Explanation explainWrite(DWORD code, const std::wstring& file, const std::optional<AdministratorRights>& rights)
{
    if (code == ERROR_FILE_READ_ONLY)
        return {file + L" is read-only.", L"Clear the file's Read-only attribute in its Properties and try again."};
    if (code == ErrorDirectoryNotSupported)
        return {file + L" is a folder, not a file.", L"Rename or remove that folder and try again."};
    if (isDiskFull(code)) return {L"the disk is full.", L"Free some space on the disk and try again."};
    if (code == ERROR_WRITE_PROTECT)
        return {L"the game's disk can't be written.", L"Copy the game to a folder of your own, such as one in Documents."};
    if (code == ERROR_ACCESS_DENIED) return {L"the game folder is not writable.", adviceForAProtectedFolder(rights)};
    if (isNotFound(code)) return {L"the folder of " + file + L" was not found.", L""};
    return {file + L" can't be written.", L""};
}

Explanation explainReplace(DWORD code, const std::wstring& file)
{
    if (isInUse(code) || code == ERROR_ACCESS_DENIED)
        return {file + L" is in use or protected.", L"Close the game and try again."};
    return {file + L" can't be replaced.", L""};
}

Explanation explainFolder(DWORD code)
{
    if (isNotFound(code)) return {L"the game's folder was not found.", L""};
    // Only a launcher started with administrator rights refuses one: the folder it was handed changed
    // into a link (a junction or a symbolic link) after the player chose the weather.
    if (code == errors::LinkRefused)
        return {L"the game's folder is a link to another folder.", L"Start the launcher in the folder it leads to."};
    return {L"the game's folder can't be opened.", L""};
}

Explanation explainStart(DWORD code)
{
    if (isNotFound(code)) return {L"it was not found.", L"Place the launcher in the game's folder and start it there."};
    // The game needs administrator rights; Windows asked the user, who did not give them.
    if (code == ERROR_CANCELLED)
        return {L"it needs administrator rights, which were not given.",
                L"The weather is set all the same. Start the game yourself, or choose the weather again and allow "
                L"the game to run as administrator."};
    if (isAnyOf(code, {ERROR_BAD_EXE_FORMAT, ERROR_EXE_MACHINE_TYPE_MISMATCH}))
        return {L"it is not a program this computer can run.", L""};
    if (code == ERROR_ACCESS_DENIED) return {L"access to it was denied.", L""};
    return {L"it could not be started.", L""};
}

// A code that is no Win32 error is how the launcher with rights ended: it crashed, or was ended from
// outside, before it could say why. A Win32 error is why its end is not known.
Explanation explainWait(DWORD code)
{
    const std::wstring advice = L"The game was not started. Choose the weather again.";
    if (code > errors::GreatestWin32Error)
        return {L"the launcher started with administrator rights ended unexpectedly, with exit code " +
                    hexadecimalText(code) + L".",
                advice};
    return {L"Windows did not say whether the launcher started with administrator rights put the game's settings in "
            L"place.",
            advice};
}

} // namespace

std::wstring errorReportText(const PlatformError& error, std::wstring_view intent)
{
    const std::wstring file = quoted(error.file());
    std::wstring opening;
    Explanation explanation;
    switch (error.operation()) {
    case Operation::ReadSource: explanation = explainRead(error.code(), file); break;
    case Operation::WriteDestination: explanation = explainWrite(error.code(), file, error.rights()); break;
    case Operation::ReplaceDestination: explanation = explainReplace(error.code(), file); break;
    case Operation::StartProgram:
        // By now the settings were switched; only the start failed.
        opening = L"Can't start " + file + L" because ";
        explanation = explainStart(error.code());
        break;
    case Operation::EnterFolder: explanation = explainFolder(error.code()); break;
    case Operation::AskForRights:
        explanation = {L"Windows could not ask for the administrator rights that writing the game's settings needs.",
                       OwnFolderAdvice + L"."};
        break;
    case Operation::WaitForLauncherWithRights: explanation = explainWait(error.code()); break;
    case Operation::UpdateRedirectedCopy:
        explanation = {L"the copy of the game's settings that Windows keeps for it can't be replaced.",
                       L"The game's own settings were switched, but it reads that copy. Close the game, and any "
                       L"program that has the copy open, and try again."};
        break;
    case Operation::ShowMessage:
    case Operation::DecodePicture:
    case Operation::RunCommand: explanation = {L"of a system error.", L""}; break;
    }
    if (opening.empty()) opening = L"Can't " + std::wstring{intent} + L" because ";

    std::wstring text = opening + explanation.reason;
    if (!error.fullPath().empty()) text += L"\n\n" + error.fullPath();
    // None for how another program ended: its code is in the reason.
    if (!error.systemText().empty()) text += L"\n\n" + error.systemText();
    if (!explanation.advice.empty()) text += L"\n\n" + explanation.advice;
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
