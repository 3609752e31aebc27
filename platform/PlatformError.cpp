#include "platform/PlatformError.h"

namespace nimbora {

// Strings and operands come by value and are moved in; rights_ starts empty, and withRights alone
// sets it.
PlatformError::PlatformError(std::uint32_t code, Operation operation, std::wstring file, std::wstring fullPath,
                             std::vector<std::wstring> operands, std::wstring systemText)
    : code_(code), operation_(operation), file_(std::move(file)), fullPath_(std::move(fullPath)),
      operands_(std::move(operands)), systemText_(std::move(systemText))
{
}

PlatformError PlatformError::withRights(AdministratorRights rights) const
{
    PlatformError error{*this};
    error.rights_ = rights;
    return error;
}

// A code 5 raised under ReadSource stays 5 after during(Operation::RunCommand), while what()
// changes to "a command failed".
PlatformError PlatformError::during(Operation operation) const
{
    PlatformError error{*this};
    error.operation_ = operation;
    return error;
}

// For diagnostics only: the user sees the report built from the fields.
const char* PlatformError::what() const noexcept
{
    switch (operation_) {
    case Operation::ReadSource: return "reading the source of a copy failed";
    case Operation::WriteDestination: return "writing a copy failed";
    case Operation::ReplaceDestination: return "replacing the destination of a copy failed";
    case Operation::StartProgram: return "starting a program failed";
    case Operation::ShowMessage: return "showing a message failed";
    case Operation::DecodePicture: return "decoding a picture failed";
    case Operation::EnterFolder: return "entering a folder failed";
    case Operation::AskForRights: return "asking for administrator rights failed";
    case Operation::WaitForLauncherWithRights: return "how the launcher with administrator rights ended is unknown";
    case Operation::UpdateRedirectedCopy: return "replacing the settings' redirected copy failed";
    case Operation::RunCommand: return "a command failed";
    }
    return "a platform call failed";
}

} // namespace nimbora
