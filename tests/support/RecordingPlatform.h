#pragma once

#include "platform/PlatformServices.h"

#include <optional>
#include <string>
#include <vector>

namespace nimbora::test {

// A platform that writes down every call and everything it was given, in order, as one line each;
// it can be told to fail one operation. Holds no system code, so that the launch logic can be
// tested with it from a header that must not see Windows.
class RecordingPlatform : public PlatformServices {
public:
    std::vector<std::wstring> calls;
    std::optional<Operation> failing;
    int pressedButton = 1;  // what a message box answers

    void copyFile(std::wstring_view source, std::wstring_view destination) override
    {
        calls.push_back(L"copy " + std::wstring{source} + L" -> " + std::wstring{destination});
        if (failing == Operation::WriteDestination) throw errorFor(Operation::WriteDestination, destination);
    }
    std::uint32_t startProgram(std::wstring_view program, int windowMode) override
    {
        calls.push_back(L"start " + std::wstring{program} + L" mode " + std::to_wstring(windowMode));
        if (failing == Operation::StartProgram) throw errorFor(Operation::StartProgram, program);
        return 1234;
    }
    int showMessage(std::wstring_view text, unsigned style, std::optional<std::wstring_view> title) override
    {
        calls.push_back(L"message \"" + std::wstring{text} + L"\" style " + std::to_wstring(style) + L" title " +
                        (title ? L"\"" + std::wstring{*title} + L"\"" : std::wstring{L"(default)"}));
        if (failing == Operation::ShowMessage) throw errorFor(Operation::ShowMessage, L"");
        return pressedButton;
    }
    Picture decodePicture(std::span<const std::uint8_t> jpeg) override
    {
        calls.push_back(L"decode " + std::to_wstring(jpeg.size()) + L" bytes");
        return {};
    }
    Picture decodePicture(std::span<const std::uint8_t> jpeg, const Resampling& resampling) override
    {
        calls.push_back(L"decode " + std::to_wstring(jpeg.size()) + L" bytes at " + std::to_wstring(resampling.width) +
                        L"x" + std::to_wstring(resampling.height));
        return {};
    }
    void decodePicture(std::span<const std::uint8_t> jpeg, const Resampling& resampling, PictureRowSink&) override
    {
        calls.push_back(L"decode " + std::to_wstring(jpeg.size()) + L" bytes row by row at " +
                        std::to_wstring(resampling.width) + L"x" + std::to_wstring(resampling.height));
    }
    [[noreturn]] void failWith(const PlatformError& error, std::wstring_view intent) override
    {
        calls.push_back(L"fail \"" + std::wstring{intent} + L"\"");
        throw error;
    }

private:
    static PlatformError errorFor(Operation operation, std::wstring_view file)
    {
        return PlatformError{5, operation, std::wstring{file}, L"C:\\game\\" + std::wstring{file}, {}, L"Access denied."};
    }
};

} // namespace nimbora::test
