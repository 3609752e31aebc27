#pragma once

#include "platform/PlatformServices.h"
#include "tests/support/LauncherTexts.h"

#include <optional>
#include <string>
#include <vector>

namespace nimbora::test {

// A platform that writes down every call that does something and everything it was given, in order,
// as one line each; it can be told to fail one operation, and what Windows answers about rights.
// Holds no system code, so that the launch logic can be tested with it from a header that must not
// see Windows.
class RecordingPlatform : public PlatformServices {
public:
    std::vector<std::wstring> calls;
    std::optional<Operation> failing;
    std::uint32_t failingCode = errors::AccessDenied;  // the error of the failing operation
    int pressedButton = 1;                              // what a message box answers

    std::wstring folder = L"C:\\Program Files\\FIFA 11 Demo";
    // Where the file system says the folder of a copy's destination is (its final path): empty, the
    // folder as named.
    std::wstring reachedFolder;
    std::optional<std::wstring> redirected;  // where the settings' redirected copy is, if anywhere
    std::optional<std::uint32_t> redirectedCopyFailsWith;
    AdministratorRights rights = AdministratorRights::Held;
    std::wstring folderForAdministrators;  // empty: the folder as it is
    // What asking for administrator rights gives: the user's answer (nothing: declined) and how the
    // launcher with rights ended; or an error of Windows's own.
    std::optional<std::uint32_t> launcherWithRightsEnds = 0;
    std::optional<std::uint32_t> askingFailsWith;
    std::optional<std::uint32_t> waitingFailsWith;  // asked, but how the launcher with rights ended is unknown
    std::optional<std::uint32_t> shellStartFailsWith;
    int redirectedCopyLookups = 0;  // looks into the user's profile for the settings' redirected copy
    std::vector<std::wstring> redirectedCopyLookedUpFor;  // the folder of each look

    std::wstring copyFile(std::wstring_view source, std::wstring_view destination) override
    {
        calls.push_back(L"copy " + std::wstring{source} + L" -> " + std::wstring{destination});
        if (redirectedCopyFailsWith && redirected == destination)
            throw PlatformError{*redirectedCopyFailsWith, Operation::WriteDestination, std::wstring{destination},
                                std::wstring{destination}, {}, L"No."};
        if ((failing == Operation::WriteDestination || failing == Operation::ReplaceDestination) && redirected != destination)
            throw errorFor(*failing, destination);
        return reachedFolder.empty() ? folder : reachedFolder;
    }
    void copyFileInFolder(std::wstring_view in, std::wstring_view source, std::wstring_view destination) override
    {
        calls.push_back(L"copy " + std::wstring{source} + L" -> " + std::wstring{destination} + L" in " + std::wstring{in});
        if (failing == Operation::WriteDestination || failing == Operation::ReplaceDestination)
            throw errorFor(*failing, destination);
    }
    std::uint32_t startProgram(std::wstring_view program, int windowMode) override
    {
        calls.push_back(L"start " + std::wstring{program} + L" mode " + std::to_wstring(windowMode));
        if (failing == Operation::StartProgram) throw errorFor(Operation::StartProgram, program);
        return 1234;
    }
    std::uint32_t startProgramThroughShell(std::wstring_view program, int windowMode) override
    {
        calls.push_back(L"shell start " + std::wstring{program} + L" mode " + std::to_wstring(windowMode));
        if (shellStartFailsWith) throw PlatformError{*shellStartFailsWith, Operation::StartProgram, std::wstring{program},
                                                     folder + L"\\" + std::wstring{program}, {}, L"Shell."};
        return 1235;
    }
    std::wstring workingFolder() override { return folder; }
    void enterFolder(std::wstring_view entered) override
    {
        calls.push_back(L"enter " + std::wstring{entered});
        if (failing == Operation::EnterFolder) throw errorFor(Operation::EnterFolder, entered);
        folder = entered;
    }
    std::optional<std::wstring> redirectedCopyOf(std::wstring_view in, std::wstring_view) override
    {
        ++redirectedCopyLookups;
        redirectedCopyLookedUpFor.emplace_back(in);
        return redirected;
    }
    RightsInFolder administratorRightsIn(std::wstring_view in) override
    {
        return {rights, folderForAdministrators.empty() ? std::wstring{in} : folderForAdministrators};
    }
    std::optional<std::uint32_t> runWithAdministratorRights(std::wstring_view arguments, std::wstring_view in) override
    {
        calls.push_back(L"run with rights: " + std::wstring{arguments} + L" in " + std::wstring{in});
        if (askingFailsWith) throw PlatformError{*askingFailsWith, Operation::AskForRights, L"launcher", L"", {}, L"No."};
        if (waitingFailsWith)
            throw PlatformError{*waitingFailsWith, Operation::WaitForLauncherWithRights, L"launcher", L"", {}, L"No."};
        return launcherWithRightsEnds;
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
    [[noreturn]] void failWith(const PlatformError& error, const Intent& intent) override
    {
        const std::wstring weather = intent.weather ? texts().text(*intent.weather) : L"";
        calls.push_back(L"fail \"" + texts().text(intent.failed, {weather}) + L"\"");
        throw error;
    }
    // English, as the launcher speaks to a player whose language has no table.
    const Texts& texts() const override { return englishTexts(); }

private:
    PlatformError errorFor(Operation operation, std::wstring_view file) const
    {
        return PlatformError{failingCode, operation, std::wstring{file}, L"C:\\game\\" + std::wstring{file}, {},
                             L"Access denied."};
    }
};

} // namespace nimbora::test
