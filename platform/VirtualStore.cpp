#include "platform/VirtualStore.h"

#include "platform/SystemError.h"

namespace nimbora {
namespace {

// FOLDERID_LocalAppData, which would otherwise take a library of GUIDs into the link.
constexpr GUID LocalAppDataFolder{0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

} // namespace

std::optional<std::wstring> virtualStoreCopyOf(Shell& shell, std::wstring_view file)
{
    const std::wstring path = fullPathOf(file);
    // Only files on a drive with a letter are redirected: the copy's path is theirs without the drive.
    if (path.size() < 4 || path[1] != L':' || path[2] != L'\\') return std::nullopt;
    const std::wstring localAppData = shell.knownFolder(LocalAppDataFolder);
    if (localAppData.empty()) return std::nullopt;
    std::wstring copy = localAppData + L"\\VirtualStore\\" + path.substr(3);
    const DWORD attributes = ::GetFileAttributesW(copy.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return copy;
}

} // namespace nimbora
