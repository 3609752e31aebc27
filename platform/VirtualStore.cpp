/*
 * Finds the user's copy of a protected file: the path is tested against the protected folders,
 * rebuilt under the local application data folder, and looked up on disk. A folder that cannot be
 * found out comes through as an empty string, which the containment test skips, so a failed lookup
 * only shortens the list.
 */
#include "platform/VirtualStore.h"

#include "platform/SystemError.h"

namespace nimbora {
namespace {

// Known folders by their ids, written out here, which would otherwise take a library of GUIDs into the link.
constexpr GUID LocalAppDataFolder{0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
constexpr GUID ProgramFilesFolder{0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};
constexpr GUID ProgramFilesX86Folder{0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}};
constexpr GUID ProgramDataFolder{0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
constexpr GUID WindowsFolder{0xF38BF404, 0x1D43, 0x42F2, {0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23}};

// 64-bit Windows' own Program Files, which a 32-bit program's known folders do not name.
std::wstring nativeProgramFiles()
{
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                        KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return {};
    const UniqueRegistryKey key{opened};
    return textGrownToFit([&](DWORD size, wchar_t* buffer) -> DWORD {
               DWORD bytes = size * sizeof(wchar_t);
               const LSTATUS read = ::RegGetValueW(key.get(), nullptr, L"ProgramW6432Dir", RRF_RT_REG_SZ, nullptr,
                                                   buffer, &bytes);
               // The needed size counts the terminating null, so the next round ends the loop: 600
               // bytes grow the buffer to 300 characters, and the text then read is 299 long, less
               // than the buffer.
               if (read == ERROR_MORE_DATA) return bytes / sizeof(wchar_t);
               // To textGrownToFit 0 means failure, so a missing value ends as an empty folder.
               if (read != ERROR_SUCCESS || bytes < sizeof(wchar_t)) return 0;
               return bytes / sizeof(wchar_t) - 1;  // without the terminating null
           }).value_or(std::wstring{});
}

std::vector<std::wstring> redirectedFolders(Shell& shell)
{
    std::vector<std::wstring> folders;
    for (const GUID& folder : {ProgramFilesFolder, ProgramFilesX86Folder, ProgramDataFolder, WindowsFolder})
        folders.push_back(shell.knownFolder(folder));
    folders.push_back(nativeProgramFiles());
    return folders;
}

} // namespace

bool liesInside(std::wstring_view file, const std::vector<std::wstring>& folders)
{
    for (const std::wstring& folder : folders) {
        // The length test also keeps file[folder.size()] in range below, and means a folder does
        // not lie inside itself.
        if (folder.empty() || file.size() <= folder.size()) continue;
        // A match must end at a separator: "C:\Program Files" is 16 characters long, and in
        // "C:\Program Files (x86)\Game" the character at 16 is a space, so that path is not inside
        // it.
        const bool separated = folder.back() == L'\\' || file[folder.size()] == L'\\';
        if (separated && ::CompareStringOrdinal(file.data(), static_cast<int>(folder.size()), folder.data(),
                                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

std::optional<std::wstring> virtualStoreCopyOf(Shell& shell, std::wstring_view reachedPath)
{
    const std::wstring path{reachedPath};
    if (!liesInside(path, redirectedFolders(shell))) return std::nullopt;
    // The copy's path is the file's without its drive.
    if (path.size() < 4 || path[1] != L':' || path[2] != L'\\') return std::nullopt;
    const std::wstring localAppData = shell.knownFolder(LocalAppDataFolder);
    if (localAppData.empty()) return std::nullopt;
    // Dropping three characters takes off "C:\", which the check above has made sure is there.
    std::wstring copy = localAppData + L"\\VirtualStore\\" + path.substr(3);
    const DWORD attributes = ::GetFileAttributesW(copy.c_str());
    // A folder of that name is not a copy of the file.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return copy;
}

} // namespace nimbora
