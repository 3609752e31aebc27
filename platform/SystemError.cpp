#include "platform/SystemError.h"

#include "platform/StringTables.h"

#include <array>

namespace nimbora {

std::wstring systemErrorText(DWORD code)
{
    std::array<wchar_t, 512> buffer{};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          code, 0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    std::wstring text(buffer.data(), length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    // Where the system has no words for its code, the launcher names it in the player's language, the
    // same the platform speaks in, as the reason is read now, when the error is raised.
    if (text.empty())
        text = playersTexts(::GetModuleHandleW(nullptr)).text(TextId::SystemErrorCode, {decimalText(code)});
    // A program without the launcher's texts still names the code.
    if (text.empty()) text = decimalText(code);
    return text;
}

std::wstring decimalText(std::uint32_t number)
{
    std::wstring digits;
    // Digits come off lowest first, so each goes in at the front: 336 builds 6, 36, 336. Testing
    // at the end gives 0 its one digit.
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + number % 10));
        number /= 10;
    } while (number != 0);
    return digits;
}

std::optional<std::wstring> textGrownToFit(const std::function<DWORD(DWORD size, wchar_t* buffer)>& call)
{
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = call(static_cast<DWORD>(text.size()), text.data());
        if (length == 0) return std::nullopt;
        // A length that leaves out the null is below the size; otherwise it is the size needed. A
        // 300-character path answers 301 to the first 260, then 300.
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(length);
    }
}

std::wstring fullPathOf(std::wstring_view name)
{
    const std::wstring relative{name};
    // Where it cannot be resolved there is nothing better to show; the call that uses it will fail.
    return textGrownToFit([&](DWORD size, wchar_t* buffer) {
               return ::GetFullPathNameW(relative.c_str(), size, buffer, nullptr);
           }).value_or(relative);
}

std::optional<std::wstring> finalPathOf(HANDLE opened)
{
    return textGrownToFit([&](DWORD size, wchar_t* buffer) {
        return ::GetFinalPathNameByHandleW(opened, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
}

PlatformError makePlatformError(DWORD code, Operation operation, std::wstring_view file, std::wstring fullPath,
                                std::vector<std::wstring> operands)
{
    return PlatformError{code, operation, std::wstring{file}, std::move(fullPath), std::move(operands),
                         systemErrorText(code)};
}

} // namespace nimbora
