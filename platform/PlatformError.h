#pragma once

#include "platform/AdministratorRights.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nimbora {

// What the program was asking of the system when a call failed.
enum class Operation {
    ReadSource,          // opening or reading the file that is copied
    WriteDestination,    // creating or writing the new copy beside its destination
    ReplaceDestination,  // putting the new copy in place of the destination
    StartProgram,
    ShowMessage,
    DecodePicture,
    EnterFolder,         // opening the game's folder named on the command line, or making it the working folder
    AskForRights,        // asking Windows to start the launcher with administrator rights
    WaitForLauncherWithRights,  // waiting for the launcher started with those rights, and learning how it ended;
                                // or its crash, the code its exit code
    UpdateRedirectedCopy,  // putting the preset in place of the settings' redirected copy too
    RunCommand,          // anything else that stopped a command of the user's
};

// The system's error codes that the launch logic decides on, for code that sees no Windows header.
namespace errors {
inline constexpr std::uint32_t AccessDenied = 5;          // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t BadArguments = 160;        // ERROR_BAD_ARGUMENTS
inline constexpr std::uint32_t ElevationRequired = 740;   // ERROR_ELEVATION_REQUIRED
inline constexpr std::uint32_t Cancelled = 1223;          // ERROR_CANCELLED: the user declined
inline constexpr std::uint32_t LinkRefused = 4395;        // ERROR_REPARSE_POINT_ENCOUNTERED
// The greatest Win32 error code. The launcher with rights ends with one of them (or 0) for every
// failure of its own, which it reports; any greater exit code is an end it did not choose: a crash
// (0xC0000005, an access violation), a breakpoint (0x80000003), an end from outside.
inline constexpr std::uint32_t GreatestWin32Error = 0xFFFF;
} // namespace errors

// The one error type of the program: a failed system call, with the Win32 error code, the
// operation, the file it concerns (as the caller named it and where that name led) and every
// file name the operation was given. The system's own wording of the code is captured when the
// error is raised, because the reason has to be read before any further call replaces it.
class PlatformError : public std::exception {
public:
    PlatformError(std::uint32_t code, Operation operation, std::wstring file, std::wstring fullPath,
                  std::vector<std::wstring> operands, std::wstring systemText);

    std::uint32_t code() const noexcept { return code_; }
    Operation operation() const noexcept { return operation_; }
    const std::wstring& file() const noexcept { return file_; }
    const std::wstring& fullPath() const noexcept { return fullPath_; }
    const std::vector<std::wstring>& operands() const noexcept { return operands_; }
    const std::wstring& systemText() const noexcept { return systemText_; }
    // Where a write was refused: what administrator rights would have brought, as the launch found it.
    const std::optional<AdministratorRights>& rights() const noexcept { return rights_; }

    // The same error, with what administrator rights would have brought, for the report's advice.
    PlatformError withRights(AdministratorRights rights) const;
    // The same error, from another operation: the failure of a step made of other calls.
    PlatformError during(Operation operation) const;

    const char* what() const noexcept override;

private:
    std::uint32_t code_;
    Operation operation_;
    std::wstring file_;
    std::wstring fullPath_;
    std::vector<std::wstring> operands_;
    std::wstring systemText_;
    std::optional<AdministratorRights> rights_;
};

} // namespace nimbora
