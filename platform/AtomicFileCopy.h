#pragma once

#include <windows.h>

#include <winternl.h>

#include <string>
#include <string_view>

namespace nimbora {

// The system's calls through which the copy meets what Wine never shows: a network share checks the
// access asked for against the share's own permissions as a file is opened, and a reparse point may be
// a link or a file Windows compresses, deduplicates or keeps in the cloud. The program uses the
// system's own; the tests answer as Windows would.
struct FileCopyCalls {
    using CreateFile = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    using CreateFileInFolder = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                                ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using FileInformation = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

    CreateFile createFile = nullptr;                  // CreateFileW
    CreateFileInFolder createFileInFolder = nullptr;  // ntdll's NtCreateFile, which names a file inside an open folder
    FileInformation fileInformation = nullptr;        // GetFileInformationByHandleEx
};

const FileCopyCalls& systemFileCopyCalls();

// Replaces destination with a byte-for-byte copy of source in one step: the copy is written to
// a new file beside the destination, flushed to disk and then moved over it, so that a full disk,
// a locked file or a crash never leaves a half-written destination; should the process end before
// the new file is in place, the system deletes it. The new file has ordinary attributes whatever
// the source's (a read-only source must not make the destination read-only), and the permissions
// of the file it replaces: its access list (a permission that an installer gave the game on its
// settings outlives a change of weather); where there was none, or where the folder refuses the right
// to set permissions (a network share whose permission is "Change"), those the folder gives. A
// read-only destination is refused, not silently overwritten. Returns the folder the destination
// lies in as the file system reaches it: its final path (every link, short name and drive letter of
// this logon session on the way followed), or, where Windows gives none, the folder as named.
// Throws PlatformError.
std::wstring copyFileAtomically(std::wstring_view source, std::wstring_view destination,
                                const FileCopyCalls& calls = systemFileCopyCalls());

// The same, with source and destination names in `folder`, which is opened once and held, as the
// launcher with administrator rights copies: a folder that is a link (a name surrogate: a symbolic
// link, a junction, a mount point) is refused (errors::LinkRefused), so is a source that is one, a
// destination that is one is replaced itself, and every file is opened, made and renamed through the
// folder's handle. Whoever may change the folders around it cannot steer the copy elsewhere, as they
// could a copy by full paths made with administrator rights. Any other reparse point (a file
// compressed by Windows, deduplicated, or a cloud placeholder) is an ordinary file or folder. The
// replaced file keeps its owner too, where the folder lets it be set and this process may name it.
void copyFileAtomicallyInFolder(std::wstring_view folder, std::wstring_view source, std::wstring_view destination,
                                const FileCopyCalls& calls = systemFileCopyCalls());

} // namespace nimbora
