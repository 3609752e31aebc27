#pragma once

#include <cstdint>
#include <exception>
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
    EnterFolder,         // making the game's folder, named on the command line, the working folder
    RunCommand,          // anything else that stopped a command of the user's
};

// The system's error codes that the launch logic decides on, for code that sees no Windows header.
namespace errors {
inline constexpr std::uint32_t AccessDenied = 5;          // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t BadArguments = 160;        // ERROR_BAD_ARGUMENTS
inline constexpr std::uint32_t ElevationRequired = 740;   // ERROR_ELEVATION_REQUIRED
inline constexpr std::uint32_t Cancelled = 1223;          // ERROR_CANCELLED: the user declined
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

    const char* what() const noexcept override;

private:
    std::uint32_t code_;
    Operation operation_;
    std::wstring file_;
    std::wstring fullPath_;
    std::vector<std::wstring> operands_;
    std::wstring systemText_;
};

} // namespace nimbora
