#pragma once

#include "platform/AdministratorRights.h"
#include "platform/Intent.h"
#include "platform/Picture.h"
#include "platform/PictureRowSink.h"
#include "platform/PlatformError.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nimbora {

// Everything the program needs from the operating system, behind one interface, so that the
// launch logic holds no system code and can be exercised against a recording stand-in.
// Every operation reports failure by throwing PlatformError.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Puts a byte-for-byte copy of source in place of destination, creating or replacing it; a
    // replaced destination keeps its permissions. Relative names are resolved in the current
    // directory. On failure the destination is as it was before the call. Returns the folder the
    // destination lies in as the file system reaches it (its final path: through a link, a short
    // name or a drive letter of this logon session, the folder they lead to), or as named where the
    // system gives none.
    virtual std::wstring copyFile(std::wstring_view source, std::wstring_view destination) = 0;

    // The same, with both names in `folder`, which is opened once: a folder that is a link is refused,
    // and every file is opened, made and renamed inside the folder opened, never through a link, so
    // that no one who may change the tree around it can steer a launcher with administrator rights
    // to another. The replaced destination keeps its permissions, as with copyFile.
    virtual void copyFileInFolder(std::wstring_view folder, std::wstring_view source, std::wstring_view destination) = 0;

    // Starts the program file of that name in the current directory with the given show mode
    // and returns at once with its process id. Its command line is the name as given.
    virtual std::uint32_t startProgram(std::wstring_view program, int windowMode) = 0;

    // Starts the program file of that name in the current directory through the shell, as the file
    // manager does: where it needs administrator rights, Windows asks the user for them. Returns its
    // process id; a user who declines is an error, errors::Cancelled.
    virtual std::uint32_t startProgramThroughShell(std::wstring_view program, int windowMode) = 0;

    // The full path of the current directory, and making another folder the current directory.
    virtual std::wstring workingFolder() = 0;
    virtual void enterFolder(std::wstring_view folder) = 0;

    // The copy of a file in the folder that Windows keeps for the programs whose writes it redirects
    // away from the protected folders of the system's drive (this user's VirtualStore copy), where
    // there is one. The folder is given as the file system reaches it (its final path), as Windows
    // redirects by where a file really is, not by the name it was reached by.
    virtual std::optional<std::wstring> redirectedCopyOf(std::wstring_view folder, std::wstring_view file) = 0;

    // What administrator rights would bring this process for writing in the folder.
    virtual RightsInFolder administratorRightsIn(std::wstring_view folder) = 0;
    // Starts this program again with administrator rights, which Windows asks the user for first (the
    // prompt in front, over the window or a window of its own), with the arguments, working in
    // `folder`, and waits for it to end; a window stays responsive meanwhile and takes no input.
    // Nothing where the user declined; otherwise its exit code. Where how it ended is unknown, an
    // error (Operation::WaitForLauncherWithRights).
    virtual std::optional<std::uint32_t> runWithAdministratorRights(std::wstring_view arguments,
                                                                    std::wstring_view folder) = 0;

    // Shows a modal message box and returns the id of the button that closed it. Without a
    // title, the application's title is used.
    virtual int showMessage(std::wstring_view text, unsigned style,
                            std::optional<std::wstring_view> title) = 0;
    int showMessage(std::wstring_view text, unsigned style) { return showMessage(text, style, std::nullopt); }

    // Decodes a baseline JPEG stream.
    virtual Picture decodePicture(std::span<const std::uint8_t> jpeg) = 0;
    // Decodes a baseline JPEG stream into a picture derived from it as the resampling says, each
    // pixel the average of the part of the original it covers; the original is never held whole.
    virtual Picture decodePicture(std::span<const std::uint8_t> jpeg, const Resampling& resampling) = 0;
    // The same, handing the derived picture's rows to `rows` as they are done, so that neither picture
    // is ever held whole. Sampled one to one, the rows are the original's.
    virtual void decodePicture(std::span<const std::uint8_t> jpeg, const Resampling& resampling, PictureRowSink& rows) = 0;

    // The default handling of an error that ended a user's command: tells the user what could
    // not be done and why, then ends the process.
    [[noreturn]] virtual void failWith(const PlatformError& error, const Intent& intent) = 0;

    // The launcher's own texts in the player's language, chosen once, when the platform was made.
    virtual const Texts& texts() const = 0;
};

} // namespace nimbora
