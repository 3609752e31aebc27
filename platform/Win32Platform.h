#pragma once

#include "platform/Elevation.h"
#include "platform/PlatformServices.h"
#include "platform/Shell.h"
#include "platform/StringTables.h"

#include <windows.h>

#include <optional>
#include <string>

namespace nimbora {

// The platform services carried out with the Win32 API.
class Win32Platform : public PlatformServices {
public:
    // Speaks the player's language, in the texts of this program's own resources.
    explicit Win32Platform(std::wstring applicationTitle);
    Win32Platform(std::wstring applicationTitle, const StringTables& texts);
    // With a shell of a test's, which may answer as Windows would where Wine does not.
    Win32Platform(std::wstring applicationTitle, Shell& shell);

    // Message boxes are owned by this window, so that it takes no input while one is open.
    void setOwnerWindow(HWND owner) noexcept { owner_ = owner; }

    std::wstring copyFile(std::wstring_view source, std::wstring_view destination) override;
    void copyFileInFolder(std::wstring_view folder, std::wstring_view source, std::wstring_view destination) override;
    std::uint32_t startProgram(std::wstring_view program, int windowMode) override;
    std::uint32_t startProgramThroughShell(std::wstring_view program, int windowMode) override;
    std::wstring workingFolder() override;
    void enterFolder(std::wstring_view folder) override;
    std::optional<std::wstring> redirectedCopyOf(std::wstring_view folder, std::wstring_view file) override;
    RightsInFolder administratorRightsIn(std::wstring_view folder) override;
    std::optional<std::uint32_t> runWithAdministratorRights(std::wstring_view arguments, std::wstring_view folder) override;
    int showMessage(std::wstring_view text, unsigned style, std::optional<std::wstring_view> title) override;
    using PlatformServices::showMessage;
    Picture decodePicture(std::span<const std::uint8_t> jpeg) override;
    Picture decodePicture(std::span<const std::uint8_t> jpeg, const Resampling& resampling) override;
    void decodePicture(std::span<const std::uint8_t> jpeg, const Resampling& resampling, PictureRowSink& rows) override;
    [[noreturn]] void failWith(const PlatformError& error, const Intent& intent) override;
    const Texts& texts() const override { return texts_; }

private:
    std::wstring applicationTitle_;
    StringTables texts_;
    HWND owner_ = nullptr;
    Shell windowsShell_;
    Shell& shell_;
    std::optional<PromptOwner> madeForThePrompt_;  // from a command line, once Windows is asked: kept to the end
};

} // namespace nimbora
