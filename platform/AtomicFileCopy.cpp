#include "platform/AtomicFileCopy.h"

#include "platform/SystemError.h"
#include "platform/UniqueHandle.h"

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

// The new copy while it is being written: deleted again unless it was put in place.
class PendingCopy {
public:
    static PendingCopy createBeside(const CopyNames& names)
    {
        // The name only has to be unique in the folder for the moment the copy exists.
        const std::wstring stem = names.destinationPath + L"." + decimalText(::GetCurrentProcessId()) + L"-";
        for (unsigned attempt = 0;; ++attempt) {
            std::wstring path = stem + decimalText(::GetTickCount() + attempt) + L".tmp";
            UniqueFile file{::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                          nullptr)};
            if (file) return PendingCopy{std::move(path), std::move(file)};
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS || attempt == 100) names.failOnDestination(Operation::WriteDestination, error);
        }
    }

    // The moved-from copy must forget its path, or its destructor would delete the file.
    PendingCopy(PendingCopy&& other) noexcept
        : path_(std::exchange(other.path_, std::wstring{})), file_(std::move(other.file_))
    {
    }
    PendingCopy& operator=(PendingCopy&&) = delete;
    ~PendingCopy()
    {
        file_.reset();
        if (!path_.empty()) ::DeleteFileW(path_.c_str());
    }

    HANDLE handle() const noexcept { return file_.get(); }

    // Closes the file, then moves it over the destination; the rename can only happen once no
    // handle is open on the file.
    void putInPlace(const CopyNames& names)
    {
        file_.reset();
        for (int attempt = 1;; ++attempt) {
            if (::MoveFileExW(path_.c_str(), names.destinationPath.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                break;
            const DWORD error = ::GetLastError();
            if (!mayPassSoon(error) || attempt == ReplaceAttempts)
                names.failOnDestination(Operation::ReplaceDestination, error);
            ::Sleep(ReplaceRetryDelayMs);
        }
        path_.clear();
    }

private:
    PendingCopy(std::wstring path, UniqueFile file) : path_(std::move(path)), file_(std::move(file)) {}

    std::wstring path_;
    UniqueFile file_;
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
