#include "platform/PlatformError.h"

namespace nimbora {
namespace {

const char* operationName(Operation operation)
{
    switch (operation) {
    case Operation::ReadSource: return "read file";
    case Operation::WriteDestination: return "write file";
    case Operation::ReplaceDestination: return "replace file";
    case Operation::StartProgram: return "start program";
    case Operation::ShowMessage: return "show message";
    case Operation::DecodePicture: return "decode picture";
    case Operation::RunCommand: return "run command";
    }
    return "operation";
}

// what() is narrow text for diagnostics only; the user sees the report built from the fields.
std::string narrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t c : text) result += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return result;
}

} // namespace

PlatformError::PlatformError(std::uint32_t code, Operation operation, std::wstring file, std::wstring fullPath,
                             std::vector<std::wstring> operands, std::wstring systemText)
    : code_(code), operation_(operation), file_(std::move(file)), fullPath_(std::move(fullPath)),
      operands_(std::move(operands)), systemText_(std::move(systemText))
{
    what_ = std::string{operationName(operation_)} + " failed (error " + std::to_string(code_) + ")";
    if (!file_.empty()) what_ += ": " + narrow(fullPath_.empty() ? file_ : fullPath_);
}

const char* PlatformError::what() const noexcept { return what_.c_str(); }

} // namespace nimbora
