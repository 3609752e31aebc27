#include "platform/AtomicFileCopy.h"

#include "platform/SystemError.h"
#include "platform/UniqueHandle.h"

#include <cstddef>
#include <cstring>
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
    std::wstring sourcePath = fullPathOf(source);
    std::wstring destinationPath = fullPathOf(destination);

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

// Sets or lifts the delete disposition: while it is set, the system removes the file as its last
// handle closes, whoever or whatever closes it.
bool markForDeletion(HANDLE file, bool deleteOnClose)
{
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleteOnClose)};
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Renames the open file, replacing whatever has the new name. Through the handle, not by name, so
// that the file renamed is the one that was written, still open and never without an owner.
bool renameReplacing(HANDLE file, const std::wstring& newPath)
{
    // FILE_RENAME_INFO ends in the name; it is allocated as an array of itself, large enough for
    // the name and its terminating null, so that it is suitably aligned.
    const std::size_t nameBytes = newPath.size() * sizeof(wchar_t);
    const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::vector<FILE_RENAME_INFO> buffer((bytes + sizeof(FILE_RENAME_INFO) - 1) / sizeof(FILE_RENAME_INFO));
    FILE_RENAME_INFO& info = buffer.front();
    info.ReplaceIfExists = TRUE;
    info.RootDirectory = nullptr;
    info.FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info.FileName, newPath.c_str(), nameBytes + sizeof(wchar_t));
    return ::SetFileInformationByHandle(file, FileRenameInfo, &info, static_cast<DWORD>(bytes));
}

// The new copy while it is being written. From just after it is made until just before it is
// renamed, it is marked for deletion, so that it cannot outlive this process: should the launcher
// be ended from outside or crash mid-copy, the system closes the handle and the file goes with it.
// Two instants of one system call each remain, in which an ended process leaves the file: between
// making it and marking it (an empty file), and between lifting the mark and the rename (the whole
// copy). No order of calls closes them: a file made already marked (FILE_FLAG_DELETE_ON_CLOSE)
// cannot be unmarked before Windows 10, and one renamed while marked would take the settings with it.
class PendingCopy {
public:
    static PendingCopy createBeside(const CopyNames& names)
    {
        // The name only has to be unique in the folder for the moment the copy exists.
        const std::wstring stem = names.destinationPath + L"." + decimalText(::GetCurrentProcessId()) + L"-";
        for (unsigned attempt = 0;; ++attempt) {
            std::wstring path = stem + decimalText(::GetTickCount() + attempt) + L".tmp";
            // DELETE access is what lets the handle set the delete disposition and rename the file.
            UniqueFile file{::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr)};
            if (file) {
                PendingCopy copy{std::move(path), std::move(file)};
                if (!markForDeletion(copy.handle(), true)) {
                    // A file system that cannot delete on close: the copy is not made at all.
                    const DWORD error = ::GetLastError();
                    names.failOnDestination(Operation::WriteDestination, error);
                }
                copy.marked_ = true;
                return copy;
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS || attempt == 100) names.failOnDestination(Operation::WriteDestination, error);
        }
    }

    PendingCopy(PendingCopy&& other) noexcept
        : path_(std::move(other.path_)), file_(std::move(other.file_)), marked_(other.marked_)
    {
    }
    PendingCopy& operator=(PendingCopy&&) = delete;
    // Not put in place: closing the marked handle deletes the file. Should the mark be missing
    // (it could not be set, or set again after a refused rename), the file is deleted by name.
    ~PendingCopy()
    {
        if (!file_) return;
        const bool deletedOnClose = marked_ || markForDeletion(file_.get(), true);
        file_.reset();
        if (!deletedOnClose) ::DeleteFileW(path_.c_str());
    }

    HANDLE handle() const noexcept { return file_.get(); }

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
            if (renameReplacing(file_.get(), names.destinationPath)) break;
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
    PendingCopy(std::wstring path, UniqueFile file) : path_(std::move(path)), file_(std::move(file)) {}

    std::wstring path_;
    UniqueFile file_;
    bool marked_ = false;
};

UniqueFile openSource(const CopyNames& names)
{
    UniqueFile file{::CreateFileW(names.sourcePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (!file) {
        const DWORD error = ::GetLastError();
        names.failOnSource(Operation::ReadSource, error);
    }
    return file;
}

// Windows refuses to replace a read-only file, but Wine running as root does not, so the
// attribute is checked here to behave the same everywhere. A folder of that name would also be
// replaced by some file systems' rename.
void refuseUnreplaceableDestination(const CopyNames& names)
{
    const DWORD attributes = ::GetFileAttributesW(names.destinationPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;  // absent: the copy creates it
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) names.failOnDestination(Operation::WriteDestination, ErrorDirectoryNotSupported);
    if (attributes & FILE_ATTRIBUTE_READONLY) names.failOnDestination(Operation::WriteDestination, ERROR_FILE_READ_ONLY);
}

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

} // namespace

void copyFileAtomically(std::wstring_view source, std::wstring_view destination)
{
    const CopyNames names{source, destination};
    const UniqueFile input = openSource(names);
    refuseUnreplaceableDestination(names);
    PendingCopy copy = PendingCopy::createBeside(names);
    copyContents(names, input.get(), copy.handle());
    copy.putInPlace(names);
}

} // namespace nimbora
