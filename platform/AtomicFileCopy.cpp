#include "platform/AtomicFileCopy.h"

#include "platform/AdministratorRights.h"
#include "platform/SystemError.h"
#include "platform/UniqueHandle.h"

#include <aclapi.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbora {
namespace {

// Another program may hold the destination open for a moment: a virus scanner or the search
// indexer looking at the file, or the game reading its settings. Windows then refuses to
// replace it, so the replace is tried again for up to a second before it counts as failed.
constexpr int ReplaceAttempts = 20;
constexpr DWORD ReplaceRetryDelayMs = 50;

bool mayPassSoon(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

struct CopyNames {
    std::wstring_view source;
    std::wstring_view destination;
    std::wstring sourcePath;
    std::wstring destinationPath;

    [[noreturn]] void failOnSource(Operation operation, DWORD code) const
    {
        throw makePlatformError(code, operation, source, sourcePath, operands());
    }
    [[noreturn]] void failOnDestination(Operation operation, DWORD code) const
    {
        throw makePlatformError(code, operation, destination, destinationPath, operands());
    }
    std::vector<std::wstring> operands() const { return {std::wstring{source}, std::wstring{destination}}; }
};

// The name of the new copy beside the destination (a name or a full path), for one attempt: it only
// has to be unique in the folder for the moment the copy exists.
std::wstring newCopyName(std::wstring_view destination, unsigned attempt)
{
    return std::wstring{destination} + L"." + decimalText(::GetCurrentProcessId()) + L"-" +
           decimalText(::GetTickCount() + attempt) + L".tmp";
}

// Sets or lifts the delete disposition: while it is set, the system removes the file as its last
// handle closes, whoever or whatever closes it.
bool markForDeletion(HANDLE file, bool deleteOnClose)
{
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleteOnClose)};
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// FILE_RENAME_INFO ends in the name; it is allocated as an array of itself, large enough for the name
// and its terminating null, so that it is suitably aligned. Windows' native call takes the same
// structure (FILE_RENAME_INFORMATION).
std::vector<FILE_RENAME_INFO> renameInfo(const std::wstring& newName, HANDLE folder)
{
    const std::size_t nameBytes = newName.size() * sizeof(wchar_t);
    const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::vector<FILE_RENAME_INFO> buffer((bytes + sizeof(FILE_RENAME_INFO) - 1) / sizeof(FILE_RENAME_INFO));
    FILE_RENAME_INFO& info = buffer.front();
    info.ReplaceIfExists = TRUE;
    info.RootDirectory = folder;
    info.FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info.FileName, newName.c_str(), nameBytes + sizeof(wchar_t));
    return buffer;
}

std::size_t renameInfoBytes(const std::wstring& newName)
{
    return offsetof(FILE_RENAME_INFO, FileName) + newName.size() * sizeof(wchar_t) + sizeof(wchar_t);
}

// The destination as it was before the copy: whether it is there, what it is, and its permissions.
struct ExistingDestination {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    UniqueLocalMemory descriptor;  // holds owner and dacl
    PSID owner = nullptr;
    PACL dacl = nullptr;
    bool hasDacl = false;          // a null dacl with it present grants everyone everything
    bool daclProtected = false;    // not inheriting from the folder

    bool exists() const { return attributes != INVALID_FILE_ATTRIBUTES; }

    // What GetSecurityInfo or GetNamedSecurityInfoW answered, where it answered.
    void takeSecurity(DWORD answered, PSECURITY_DESCRIPTOR taken, PSID takenOwner)
    {
        if (answered != ERROR_SUCCESS) return;
        descriptor.reset(taken);
        owner = takenOwner;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        if (::GetSecurityDescriptorDacl(taken, &present, &dacl, &defaulted)) hasDacl = present != FALSE;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        daclProtected = ::GetSecurityDescriptorControl(taken, &control, &revision) && (control & SE_DACL_PROTECTED);
    }
};

// The access the new copy asks for beyond writing it and renaming it: that to set the old file's
// permissions on it, and only where there are some to set. A network share checks every access asked
// for against its own permissions as the file is opened, and its common "Change" gives neither.
ACCESS_MASK accessToKeepPermissions(const ExistingDestination& old)
{
    return (old.hasDacl ? WRITE_DAC : 0) | (old.owner ? WRITE_OWNER : 0);
}

// Gives the new copy the permissions of the file it replaces, before it takes that file's place, as
// far as its handle may (`granted`): the maker of a file gets the access it asked for, where the
// folder lets it ask.
void keepPermissions(HANDLE copy, const ExistingDestination& old, ACCESS_MASK granted, const CopyNames& names)
{
    if (!old.hasDacl || !(granted & WRITE_DAC)) return;  // none, none read, or none to be set: the folder's
    const SECURITY_INFORMATION dacl =
        DACL_SECURITY_INFORMATION | (old.daclProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD set = ::SetSecurityInfo(copy, SE_FILE_OBJECT, dacl, nullptr, nullptr, old.dacl, nullptr);
    // A file system without permissions (FAT) has none to keep.
    const bool keepsNone = set == ERROR_NOT_SUPPORTED || set == ERROR_INVALID_FUNCTION;
    if (set != ERROR_SUCCESS && !keepsNone) names.failOnDestination(Operation::WriteDestination, set);
    // Only an owner this process may name (itself, or a group it may give files to, such as
    // Administrators from a launcher with their rights); any other stays the maker.
    if (old.owner && (granted & WRITE_OWNER))
        ::SetSecurityInfo(copy, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, old.owner, nullptr, nullptr, nullptr);
}

// A destination that must not be replaced is refused: Windows refuses to replace a read-only file,
// but Wine running as root does not, so the attribute is checked here to behave the same everywhere.
// A folder of that name would also be replaced by some file systems' rename.
void refuseUnreplaceable(const ExistingDestination& old, const CopyNames& names)
{
    if (!old.exists()) return;  // absent: the copy creates it
    if (old.attributes & FILE_ATTRIBUTE_DIRECTORY) names.failOnDestination(Operation::WriteDestination, ErrorDirectoryNotSupported);
    if (old.attributes & FILE_ATTRIBUTE_READONLY) names.failOnDestination(Operation::WriteDestination, ERROR_FILE_READ_ONLY);
}

// --- the files by their full paths -----------------------------------------------------------------

struct ByFullPath {
    const FileCopyCalls& calls;

    UniqueFile openSource(const CopyNames& names) const
    {
        UniqueFile file{calls.createFile(names.sourcePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
        if (!file) {
            const DWORD error = ::GetLastError();
            names.failOnSource(Operation::ReadSource, error);
        }
        return file;
    }

    ExistingDestination existingDestination(const CopyNames& names) const
    {
        ExistingDestination old;
        old.attributes = ::GetFileAttributesW(names.destinationPath.c_str());
        if (!old.exists()) return old;
        // The access list only: an owner other than the maker is one only a launcher with rights may give.
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        PACL dacl = nullptr;
        const DWORD answered = ::GetNamedSecurityInfoW(names.destinationPath.c_str(), SE_FILE_OBJECT,
                                                       DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                                       &descriptor);
        old.takeSecurity(answered, descriptor, nullptr);
        return old;
    }

    void remove(const std::wstring& path) const { ::DeleteFileW(path.c_str()); }

    // Nothing where a file of that name is there already, or where the file could not be made, with
    // the reason in GetLastError.
    UniqueFile createNew(const std::wstring& path, ACCESS_MASK access) const
    {
        return UniqueFile{calls.createFile(path.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    }
    std::wstring newCopyFor(const CopyNames& names, unsigned attempt) const
    {
        return newCopyName(names.destinationPath, attempt);
    }

    // Through the handle, not by name, so that the file renamed is the one that was written, still
    // open and never without an owner.
    bool renameOver(HANDLE file, const CopyNames& names) const
    {
        auto info = renameInfo(names.destinationPath, nullptr);
        return ::SetFileInformationByHandle(file, FileRenameInfo, info.data(),
                                            static_cast<DWORD>(renameInfoBytes(names.destinationPath)));
    }
};

// --- the files inside an open folder ---------------------------------------------------------------

// The calls of Windows' own layer beneath the documented ones, which name a file inside an open
// folder. ntdll.dll is loaded in every process.
class NativeFiles {
public:
    static const NativeFiles& get()
    {
        static const NativeFiles calls;
        return calls;
    }

    bool available() const { return createFile_ && setInformation_ && statusToError_; }
    FileCopyCalls::CreateFileInFolder systemCreateFile() const { return createFile_; }

    // A file inside the folder, or nothing with the reason in GetLastError.
    UniqueFile open(FileCopyCalls::CreateFileInFolder create, HANDLE folder, const std::wstring& name,
                    ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options) const
    {
        UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)), static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                            const_cast<wchar_t*>(name.c_str())};
        OBJECT_ATTRIBUTES attributes{};
        InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
        IO_STATUS_BLOCK status{};
        HANDLE file = INVALID_HANDLE_VALUE;
        const NTSTATUS result = create(&file, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
                                       share, disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
        if (result < 0) {
            ::SetLastError(statusToError_(result));
            return UniqueFile{};
        }
        return UniqueFile{file};
    }

    // Renames the open file to a name inside the folder, replacing what has that name; false with the
    // reason in GetLastError.
    bool renameInFolder(HANDLE file, HANDLE folder, const std::wstring& name) const
    {
        auto info = renameInfo(name, folder);
        IO_STATUS_BLOCK status{};
        const NTSTATUS result =
            setInformation_(file, &status, info.data(), static_cast<ULONG>(renameInfoBytes(name)), RenameInformation);
        if (result < 0) ::SetLastError(statusToError_(result));
        return result >= 0;
    }

private:
    // FileRenameInformation, as Windows' own headers number it.
    static constexpr FILE_INFORMATION_CLASS RenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);

    NativeFiles()
    {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        if (!ntdll) return;
        lookUp(ntdll, "NtCreateFile", createFile_);
        lookUp(ntdll, "NtSetInformationFile", setInformation_);
        lookUp(ntdll, "RtlNtStatusToDosError", statusToError_);
    }
    template <typename Function>
    static void lookUp(HMODULE module, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
    }

    NTSTATUS(NTAPI* createFile_)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG,
                                 ULONG, ULONG, PVOID, ULONG) = nullptr;
    NTSTATUS(NTAPI* setInformation_)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS) = nullptr;
    ULONG(NTAPI* statusToError_)(NTSTATUS) = nullptr;
};

// A file's attributes and, where it is a reparse point, its tag; nothing where the system does not
// say, with the reason in GetLastError.
std::optional<FILE_ATTRIBUTE_TAG_INFO> kindOf(HANDLE file, const FileCopyCalls& calls)
{
    FILE_ATTRIBUTE_TAG_INFO kind{};
    if (!calls.fileInformation(file, FileAttributeTagInfo, &kind, sizeof kind)) return std::nullopt;
    return kind;
}

bool isReparsePoint(const FILE_ATTRIBUTE_TAG_INFO& kind) { return kind.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT; }

// Only a name surrogate stands for another file or folder: a symbolic link, a junction, a mount point.
// A file that Windows compresses (compact /exe, WOF), deduplicates, or keeps in the cloud is a
// reparse point too, and the file itself.
bool isLink(const FILE_ATTRIBUTE_TAG_INFO& kind)
{
    return isReparsePoint(kind) && IsReparseTagNameSurrogate(kind.ReparseTag);
}

// Whether two handles are to one file: its volume and its number on it.
bool sameFile(HANDLE one, HANDLE other)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return ::GetFileInformationByHandle(one, &first) && ::GetFileInformationByHandle(other, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

struct InOpenFolder {
    HANDLE folder;
    const FileCopyCalls& calls;
    const NativeFiles& native = NativeFiles::get();

    UniqueFile open(const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options) const
    {
        return native.open(calls.createFileInFolder, folder, name, access, share, disposition, options);
    }

    UniqueFile openSource(const CopyNames& names) const
    {
        const std::wstring name{names.source};
        constexpr ULONG Options = FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY;
        UniqueFile file = open(name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN, Options | FILE_OPEN_REPARSE_POINT);
        const std::optional<FILE_ATTRIBUTE_TAG_INFO> kind = file ? kindOf(file.get(), calls) : std::nullopt;
        if (!kind) {
            const DWORD error = ::GetLastError();
            names.failOnSource(Operation::ReadSource, error);
        }
        // A link could hand another file, one the player may not read, to a launcher with rights.
        if (isLink(*kind)) names.failOnSource(Operation::ReadSource, errors::LinkRefused);
        if (!isReparsePoint(*kind)) return file;
        // Opened as the reparse point, such a file passes by its filter (Windows' compression,
        // deduplication, the cloud's), which alone gives its data, to an ordinary open. The first
        // handle, held without leave to delete, keeps the name on this file meanwhile; should the name
        // lead elsewhere all the same, the copy is refused as through a link.
        UniqueFile data = open(name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN, Options);
        if (!data) {
            const DWORD error = ::GetLastError();
            names.failOnSource(Operation::ReadSource, error);
        }
        if (!sameFile(file.get(), data.get())) names.failOnSource(Operation::ReadSource, errors::LinkRefused);
        return data;
    }

    ExistingDestination existingDestination(const CopyNames& names) const
    {
        ExistingDestination old;
        const UniqueFile file = open(std::wstring{names.destination}, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, FILE_OPEN_REPARSE_POINT);
        if (!file) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return old;
            names.failOnDestination(Operation::WriteDestination, error);
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(file.get(), &information)) {
            const DWORD error = ::GetLastError();
            names.failOnDestination(Operation::WriteDestination, error);
        }
        // A destination that is a link is itself replaced, as any file: nothing is written where it leads.
        old.attributes = information.dwFileAttributes;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        PSID owner = nullptr;
        PACL dacl = nullptr;
        const DWORD answered = ::GetSecurityInfo(file.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                 &owner, nullptr, &dacl, nullptr, &descriptor);
        old.takeSecurity(answered, descriptor, owner);
        return old;
    }

    UniqueFile createNew(const std::wstring& name, ACCESS_MASK access) const
    {
        return open(name, access, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE);
    }
    void remove(const std::wstring& name) const
    {
        open(name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                    FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_DELETE_ON_CLOSE);
    }
    std::wstring newCopyFor(const CopyNames& names, unsigned attempt) const { return newCopyName(names.destination, attempt); }

    bool renameOver(HANDLE file, const CopyNames& names) const
    {
        return native.renameInFolder(file, folder, std::wstring{names.destination});
    }
};

std::wstring_view withoutTrailingSeparators(std::wstring_view path)
{
    while (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
    return path;
}

// The opened folder's final path against the path it was opened by: a link anywhere on the way, a
// folder above it swapped for a junction, makes them differ, where the link itself is seen only at
// the path's end. The launcher that asked hands the folder over as its final path. The error, or
// ERROR_SUCCESS where they are the same.
DWORD linkOnTheWay(HANDLE opened, const std::wstring& path)
{
    const std::optional<std::wstring> reached = finalPathOf(opened);
    if (!reached) return ::GetLastError();
    const std::wstring reachedPath = withoutFinalPathPrefix(*reached);
    const std::wstring named = fullPathOf(path);  // its separators and dots as the final path has them
    const std::wstring_view one = withoutTrailingSeparators(reachedPath);
    const std::wstring_view other = withoutTrailingSeparators(named);
    // File names are compared as the file system does: without regard to case, letter by letter.
    const bool same = ::CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                                             static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
    return same ? ERROR_SUCCESS : errors::LinkRefused;
}

// The folder, open for as long as the copy takes: not a link, nor reached through one, and, held
// without leave to delete, not to be renamed or replaced by one meanwhile. The reparse point itself is
// opened, not where it leads, and its handle says what it is; Wine opens where a link leads, but
// tells it by its name: a name that is a reparse point where what was opened is none went elsewhere.
UniqueFile openFolder(std::wstring_view folder, const FileCopyCalls& calls)
{
    const std::wstring path{folder};
    const DWORD named = ::GetFileAttributesW(path.c_str());
    UniqueFile opened{calls.createFile(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    const std::optional<FILE_ATTRIBUTE_TAG_INFO> kind = opened ? kindOf(opened.get(), calls) : std::nullopt;
    const bool namedAReparsePoint = named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT);
    DWORD error = ERROR_SUCCESS;
    if (!kind)
        error = ::GetLastError();
    else if (isLink(*kind) || (namedAReparsePoint && !isReparsePoint(*kind)))
        error = errors::LinkRefused;
    else if (!(kind->FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        error = ERROR_DIRECTORY;
    else
        error = linkOnTheWay(opened.get(), path);
    if (error != ERROR_SUCCESS) throw makePlatformError(error, Operation::EnterFolder, folder, path, {path});
    return opened;
}

// --- the copy --------------------------------------------------------------------------------------

// The new copy while it is being written. From just after it is made until just before it is
// renamed, it is marked for deletion, so that it cannot outlive this process: should the launcher
// be ended from outside or crash mid-copy, the system closes the handle and the file goes with it.
// Two instants of one system call each remain, in which an ended process leaves the file: between
// making it and marking it (an empty file), and between lifting the mark and the rename (the whole
// copy). No order of calls closes them: a file made already marked (FILE_FLAG_DELETE_ON_CLOSE)
// cannot be unmarked before Windows 10, and one renamed while marked would take the settings with it.
template <typename Place>
class PendingCopy {
public:
    // DELETE access is what lets the handle set the delete disposition and rename the file; `extra`,
    // what it asks for beyond: where the folder refuses that (a share), the copy is made without it.
    static PendingCopy createBeside(const Place& place, const CopyNames& names, ACCESS_MASK extra)
    {
        constexpr ACCESS_MASK Needed = GENERIC_WRITE | DELETE;
        for (unsigned attempt = 0;; ++attempt) {
            std::wstring name = place.newCopyFor(names, attempt);
            UniqueFile file = place.createNew(name, Needed | extra);
            if (!file && extra != 0 && ::GetLastError() == ERROR_ACCESS_DENIED) {
                extra = 0;
                file = place.createNew(name, Needed);
            }
            if (file) {
                PendingCopy copy{place, std::move(name), std::move(file), Needed | extra};
                if (!markForDeletion(copy.handle(), true)) {
                    // A file system that cannot delete on close: the copy is not made at all.
                    const DWORD error = ::GetLastError();
                    names.failOnDestination(Operation::WriteDestination, error);
                }
                copy.marked_ = true;
                return copy;
            }
            const DWORD error = ::GetLastError();
            const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
            if (!taken || attempt == 100) names.failOnDestination(Operation::WriteDestination, error);
        }
    }

    PendingCopy(PendingCopy&& other) noexcept
        : place_(other.place_), name_(std::move(other.name_)), file_(std::move(other.file_)), granted_(other.granted_),
          marked_(other.marked_)
    {
    }
    PendingCopy& operator=(PendingCopy&&) = delete;
    // Not put in place: closing the marked handle deletes the file. Should the mark be missing (it
    // could not be set, or set again after a refused rename), the file is deleted by name.
    ~PendingCopy()
    {
        if (!file_) return;
        const bool deletedOnClose = marked_ || markForDeletion(file_.get(), true);
        file_.reset();
        if (!deletedOnClose) place_.remove(name_);
    }

    HANDLE handle() const noexcept { return file_.get(); }
    ACCESS_MASK granted() const noexcept { return granted_; }

    // Renames the complete, flushed copy over the destination, the mark lifted just for the rename.
    void putInPlace(const CopyNames& names)
    {
        for (int attempt = 1;; ++attempt) {
            if (marked_) {
                if (!markForDeletion(file_.get(), false)) {
                    const DWORD error = ::GetLastError();
                    names.failOnDestination(Operation::ReplaceDestination, error);
                }
                marked_ = false;
            }
            if (place_.renameOver(file_.get(), names)) break;
            const DWORD error = ::GetLastError();
            // Marked again while it waits, so that a process ended during the wait leaves nothing.
            marked_ = markForDeletion(file_.get(), true);
            if (!mayPassSoon(error) || attempt == ReplaceAttempts)
                names.failOnDestination(Operation::ReplaceDestination, error);
            ::Sleep(ReplaceRetryDelayMs);
        }
        // The handle now stands for the destination itself, unmarked: closing it keeps the file.
        file_.reset();
    }

private:
    PendingCopy(const Place& place, std::wstring name, UniqueFile file, ACCESS_MASK granted)
        : place_(place), name_(std::move(name)), file_(std::move(file)), granted_(granted)
    {
    }

    const Place& place_;
    std::wstring name_;
    UniqueFile file_;
    ACCESS_MASK granted_;
    bool marked_ = false;
};

void copyContents(const CopyNames& names, HANDLE input, HANDLE output)
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            const DWORD error = ::GetLastError();
            names.failOnSource(Operation::ReadSource, error);
        }
        if (read == 0) break;
        for (DWORD written = 0; written < read;) {
            DWORD chunk = 0;
            if (!::WriteFile(output, buffer.data() + written, read - written, &chunk, nullptr)) {
                const DWORD error = ::GetLastError();
                names.failOnDestination(Operation::WriteDestination, error);
            }
            if (chunk == 0) names.failOnDestination(Operation::WriteDestination, ERROR_WRITE_FAULT);
            written += chunk;
        }
    }
    // The data must be on the disk before the new file takes the old one's name; otherwise a
    // power cut could leave an empty settings file behind.
    if (!::FlushFileBuffers(output)) {
        const DWORD error = ::GetLastError();
        names.failOnDestination(Operation::WriteDestination, error);
    }
}

// The folder the new copy was made in, as its handle, already open, says it is reached: one call.
std::wstring folderReachedBy(HANDLE copy, const CopyNames& names)
{
    const std::wstring reached = withoutFinalPathPrefix(finalPathOf(copy).value_or(std::wstring{}));
    const std::wstring& path = reached.empty() ? names.destinationPath : reached;
    const std::size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos) return path;
    // A drive's root keeps its separator: C:\ for C:\rna.ini.
    return path.substr(0, separator == 2 && path[1] == L':' ? separator + 1 : separator);
}

// With `reachedFolder`, where the destination's folder really is.
template <typename Place>
void copyAtomically(const Place& place, const CopyNames& names, std::wstring* reachedFolder = nullptr)
{
    const UniqueFile input = place.openSource(names);
    const ExistingDestination old = place.existingDestination(names);
    refuseUnreplaceable(old, names);
    PendingCopy<Place> copy = PendingCopy<Place>::createBeside(place, names, accessToKeepPermissions(old));
    if (reachedFolder) *reachedFolder = folderReachedBy(copy.handle(), names);
    copyContents(names, input.get(), copy.handle());
    keepPermissions(copy.handle(), old, copy.granted(), names);
    copy.putInPlace(names);
}

} // namespace

const FileCopyCalls& systemFileCopyCalls()
{
    static const FileCopyCalls calls{::CreateFileW, NativeFiles::get().systemCreateFile(), ::GetFileInformationByHandleEx};
    return calls;
}

std::wstring copyFileAtomically(std::wstring_view source, std::wstring_view destination, const FileCopyCalls& calls)
{
    const CopyNames names{source, destination, fullPathOf(source), fullPathOf(destination)};
    std::wstring reachedFolder;
    copyAtomically(ByFullPath{calls}, names, &reachedFolder);
    return reachedFolder;
}

void copyFileAtomicallyInFolder(std::wstring_view folder, std::wstring_view source, std::wstring_view destination,
                                const FileCopyCalls& calls)
{
    const UniqueFile opened = openFolder(folder, calls);
    const std::wstring inFolder = std::wstring{folder} + (folder.ends_with(L'\\') ? L"" : L"\\");
    const CopyNames names{source, destination, inFolder + std::wstring{source}, inFolder + std::wstring{destination}};
    const InOpenFolder place{opened.get(), calls};
    if (!place.native.available() || !calls.createFileInFolder)
        names.failOnDestination(Operation::WriteDestination, ERROR_PROC_NOT_FOUND);
    copyAtomically(place, names);
}

} // namespace nimbora
