#include "platform/Win32Platform.h"

#include "platform/AtomicFileCopy.h"
#include "platform/BaselineJpegDecoder.h"
#include "platform/CurrentLook.h"
#include "platform/Elevation.h"
#include "platform/ErrorReport.h"
#include "platform/PictureScaling.h"
#include "platform/SystemError.h"
#include "platform/UniqueHandle.h"
#include "platform/VirtualStore.h"

namespace nimbora {

Win32Platform::Win32Platform(std::wstring applicationTitle)
    : Win32Platform(std::move(applicationTitle), playersTexts(::GetModuleHandleW(nullptr)))
{
}

Win32Platform::Win32Platform(std::wstring applicationTitle, const StringTables& texts)
    : applicationTitle_(std::move(applicationTitle)), texts_(texts), shell_(windowsShell_)
{
}

Win32Platform::Win32Platform(std::wstring applicationTitle, Shell& shell)
    : applicationTitle_(std::move(applicationTitle)), texts_(playersTexts(::GetModuleHandleW(nullptr))), shell_(shell)
{
}

std::wstring Win32Platform::copyFile(std::wstring_view source, std::wstring_view destination)
{
    return copyFileAtomically(source, destination);
}

void Win32Platform::copyFileInFolder(std::wstring_view folder, std::wstring_view source, std::wstring_view destination)
{
    copyFileAtomicallyInFolder(folder, source, destination);
}

std::uint32_t Win32Platform::startProgram(std::wstring_view program, int windowMode)
{
    // The program is the file of that name in the current directory and nothing else: handing
    // CreateProcessW the full path as the application name stops it from searching the
    // launcher's folder, the system folders and PATH for a program of the same name.
    const std::wstring path = fullPathOf(program);
    std::wstring commandLine{program};  // CreateProcessW may write into its command line

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(windowMode);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started)) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::StartProgram, program, path, {std::wstring{program}});
    }
    // The launcher keeps no link to the game.
    const UniqueKernelHandle process{started.hProcess};
    const UniqueKernelHandle thread{started.hThread};
    return started.dwProcessId;
}

std::uint32_t Win32Platform::startProgramThroughShell(std::wstring_view program, int windowMode)
{
    // From a command line, a prompt for the game comes up over the window made for the launcher's own,
    // where there was one, as that did: one with no window in front shows as a flashing taskbar button.
    const HWND owner = owner_ ? owner_ : madeForThePrompt_ ? madeForThePrompt_->window() : nullptr;
    return startThroughShell(shell_, program, fullPathOf(program), workingFolder(), windowMode, owner);
}

std::wstring Win32Platform::workingFolder()
{
    auto folder = textGrownToFit([](DWORD size, wchar_t* buffer) { return ::GetCurrentDirectoryW(size, buffer); });
    if (!folder) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::RunCommand, L"", L"");
    }
    return std::move(*folder);
}

void Win32Platform::enterFolder(std::wstring_view folder)
{
    const std::wstring path{folder};
    if (!::SetCurrentDirectoryW(path.c_str())) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::EnterFolder, folder, fullPathOf(folder), {path});
    }
}

std::optional<std::wstring> Win32Platform::redirectedCopyOf(std::wstring_view folder, std::wstring_view file)
{
    std::wstring path{folder};
    if (!path.ends_with(L'\\')) path += L'\\';
    return virtualStoreCopyOf(shell_, path + std::wstring{file});
}

RightsInFolder Win32Platform::administratorRightsIn(std::wstring_view folder)
{
    return rightsInFolder(rightsAnswersFor(folder), folder);
}

std::optional<std::uint32_t> Win32Platform::runWithAdministratorRights(std::wstring_view arguments,
                                                                       std::wstring_view folder)
{
    // Started from a drive letter of this logon session only, the launcher is found by the other too.
    const std::wstring program = pathForAdministrators(thisProgramPath());
    if (owner_) return runAsAdministrator(shell_, program, arguments, folder, owner_);
    // From a command line the window made for the prompt stays until the process ends, once the game
    // has been started.
    if (!madeForThePrompt_) madeForThePrompt_.emplace();
    return runAsAdministrator(shell_, program, arguments, folder, madeForThePrompt_->window(), PromptOver::AWindowMadeForIt);
}

int Win32Platform::showMessage(std::wstring_view text, unsigned style, std::optional<std::wstring_view> title)
{
    const std::wstring body{text};
    const std::wstring caption{title.value_or(applicationTitle_)};
    const CurrentLook look;
    const int button = ::MessageBoxW(owner_, body.c_str(), caption.c_str(), style);
    if (button == 0) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::ShowMessage, L"", L"");
    }
    return button;
}

// Our own decoder rather than the system's imaging component: loading that and COM took most of
// the launcher's start-up time and several MiB of memory.
Picture Win32Platform::decodePicture(std::span<const std::uint8_t> jpeg) { return decodeBaselineJpeg(jpeg); }

Picture Win32Platform::decodePicture(std::span<const std::uint8_t> jpeg, const Resampling& resampling)
{
    ScaledPicture scaled{resampling};
    decodeBaselineJpeg(jpeg, scaled);
    return scaled.take();
}

void Win32Platform::decodePicture(std::span<const std::uint8_t> jpeg, const Resampling& resampling, PictureRowSink& rows)
{
    ScaledRows scaled{resampling, rows};
    decodeBaselineJpeg(jpeg, scaled);
    if (!scaled.complete()) throw makePlatformError(ERROR_INVALID_DATA, Operation::DecodePicture, L"", L"");
}

void Win32Platform::failWith(const PlatformError& error, const Intent& intent)
{
    const std::wstring text = errorReportText(error, intent, texts_);
    {
        const CurrentLook look;
        ::MessageBoxW(owner_, text.c_str(), applicationTitle_.c_str(), MB_OK | MB_ICONERROR);
    }
    ::ExitProcess(errorExitCode(error));
}

} // namespace nimbora
