// The copy where Windows answers as Wine never does, its answers faked over Wine's real files: a
// network share checks the access asked for against the share's own permission as a file is opened
// (its common "Change" gives neither the right to set permissions nor the owner), and a reparse point
// may be a link or a file that Windows compresses, deduplicates or keeps in the cloud. Wine makes no
// reparse point but its own view of a Unix symbolic link.

#include "platform/AtomicFileCopy.h"
#include "platform/PlatformError.h"
#include "tests/support/Files.h"
#include "tests/support/Permissions.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace nimbora::test {
namespace {

const std::wstring Settings = L"rna.ini";
const std::wstring Preset = L"rain.weather";
constexpr NTSTATUS StatusAccessDenied = static_cast<NTSTATUS>(0xC0000022);

struct FileIdentity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

// What the faked Windows answers, and what it was asked.
struct FakedWindows {
    ACCESS_MASK refused = 0;        // every open asking for any of it is refused, as by a share
    bool refusesNewFiles = false;   // as Program Files refuses a player
    std::vector<ACCESS_MASK> newFilesAsked;  // the access each new file was asked with
    std::optional<FileIdentity> reparsePoint;  // the one file or folder that is one, with this tag
    DWORD tag = 0;
    std::wstring reparsePointName;  // its name in the folder, for a file whose data only its filter gives
    std::wstring leadsTo;           // where that name leads when opened again, if not to itself
};
FakedWindows faked;

// Whether an open is refused, and notes a new file's.
bool refuses(ACCESS_MASK access, bool newFile)
{
    if (newFile) faked.newFilesAsked.push_back(access & ~SYNCHRONIZE);
    return (access & faked.refused) || (newFile && faked.refusesNewFiles);
}

HANDLE WINAPI createFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                         DWORD flags, HANDLE model)
{
    if (refuses(access, disposition == CREATE_NEW)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(name, access, share, security, disposition, flags, model);
}

NTSTATUS NTAPI createFileInFolder(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK status,
                                  PLARGE_INTEGER size, ULONG fileAttributes, ULONG share, ULONG disposition, ULONG options,
                                  PVOID extended, ULONG extendedLength)
{
    if (refuses(access, disposition == FILE_CREATE)) return StatusAccessDenied;
    const std::wstring_view name{attributes->ObjectName->Buffer, attributes->ObjectName->Length / sizeof(wchar_t)};
    // Opened as the reparse point itself, a file that Windows compresses or deduplicates gives none of
    // its data: only its filter does, to an ordinary open.
    const bool theReparsePoint = !faked.reparsePointName.empty() && name == faked.reparsePointName;
    if (theReparsePoint && (options & FILE_OPEN_REPARSE_POINT)) access = FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
    // Opened again, the name leads to another file, as a link put in its place would.
    std::wstring elsewhere = faked.leadsTo;
    UNICODE_STRING elsewhereName{static_cast<USHORT>(elsewhere.size() * sizeof(wchar_t)),
                                 static_cast<USHORT>(elsewhere.size() * sizeof(wchar_t)), elsewhere.data()};
    OBJECT_ATTRIBUTES redirected = *attributes;
    if (theReparsePoint && !(options & FILE_OPEN_REPARSE_POINT) && !elsewhere.empty()) {
        redirected.ObjectName = &elsewhereName;
        attributes = &redirected;
    }
    return systemFileCopyCalls().createFileInFolder(file, access, attributes, status, size, fileAttributes, share,
                                                    disposition, options, extended, extendedLength);
}

BOOL WINAPI fileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID answer, DWORD size)
{
    if (!::GetFileInformationByHandleEx(file, kind, answer, size)) return FALSE;
    if (kind == FileAttributeTagInfo && faked.reparsePoint && identityOf(file) == faked.reparsePoint) {
        auto* tagged = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(answer);
        tagged->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        tagged->ReparseTag = faked.tag;
    }
    return TRUE;
}

constexpr FileCopyCalls FakedCalls{createFile, createFileInFolder, fileInformation};

std::optional<FileIdentity> identityOfPath(const fs::path& path)
{
    constexpr DWORD Everything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, Everything, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = identityOf(file);
    ::CloseHandle(file);
    return identity;
}

enum class Way { ByNames, InTheFolderOpenedOnce };

void copyThrough(Way way, const fs::path& folder)
{
    if (way == Way::ByNames)
        copyFileAtomically(Preset, Settings, FakedCalls);
    else
        copyFileAtomicallyInFolder(folder.wstring(), Preset, Settings, FakedCalls);
}

class FakedFileCopy : public InFreshFolder {
protected:
    FakedFileCopy() { faked = {}; }
    ~FakedFileCopy() override { faked = {}; }

    const std::string presetBytes = patternBytes(300 * 1024 + 7, 5);
};

// --- the access asked for, and a folder that refuses some of it ------------------------------------

constexpr ACCESS_MASK Needed = GENERIC_WRITE | DELETE;
constexpr ACCESS_MASK ToSetPermissions = WRITE_DAC;
constexpr ACCESS_MASK ToSetTheOwner = WRITE_OWNER;

enum class Folder {
    Writable,
    ShareGivingChange,  // a network share whose permission for the player is "Change"
    Protected,          // Program Files, to a player
};

enum class Permissions {
    Kept,       // the old settings' grant
    Folders,    // those the folder gives a new file
    Unchanged,  // the copy failed
};

struct AccessCase {
    const char* name;
    Way way;
    bool oldSettings;  // with a grant an installer gave them
    Folder folder;
    std::vector<ACCESS_MASK> asked;  // for the new copy, each try
    Permissions permissions;
};

class CopyAccess : public FakedFileCopy, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(CopyAccess, AsksOnlyForWhatItKeepsAndGoesThroughWholeWhereTheFolderRefusesMore)
{
    const AccessCase& given = GetParam();
    writeBytes(Preset, presetBytes);
    if (given.oldSettings) {
        writeBytes(Settings, "fine");
        ASSERT_NO_FATAL_FAILURE(letEveryoneChange(Settings));
    }
    writeBytes(L"another.new", "x");
    const ACCESS_MASK newFilesAccess = everyonesAccessTo(L"another.new");
    const auto entriesBefore = entriesOf(folder());
    if (given.folder == Folder::ShareGivingChange) faked.refused = WRITE_DAC | WRITE_OWNER;
    faked.refusesNewFiles = given.folder == Folder::Protected;

    std::optional<PlatformError> failure;
    try {
        copyThrough(given.way, folder());
    } catch (const PlatformError& error) {
        failure = error;
    }
    EXPECT_EQ(faked.newFilesAsked, given.asked);
    if (given.permissions == Permissions::Unchanged) {
        ASSERT_TRUE(failure) << "the copy went through a folder that refuses new files";
        // Refused as before: the launcher asks for rights on this.
        EXPECT_EQ(failure->operation(), Operation::WriteDestination);
        EXPECT_EQ(failure->code(), errors::AccessDenied);
        EXPECT_EQ(fileContent(Settings), given.oldSettings ? "fine" : "<rna.ini is missing>");
        EXPECT_EQ(entriesOf(folder()), entriesBefore) << "a file was left behind or removed";
        return;
    }
    ASSERT_FALSE(failure) << "reported: " << failure->what();
    EXPECT_EQ(fileContent(Settings), presetBytes) << "not the whole preset";
    EXPECT_EQ(entriesOf(folder()), (std::set<std::wstring>{L"another.new", L"rain.weather", L"rna.ini"}));
    if (given.permissions == Permissions::Kept) {
        EXPECT_TRUE(everyonesAccessTo(Settings) & FILE_WRITE_DATA) << "the grant on the old settings was lost";
    } else {
        EXPECT_EQ(everyonesAccessTo(Settings), newFilesAccess) << "not the folder's permissions for a new file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CopyAccess,
    ::testing::Values(
        // A plain click in a writable folder: one try, no more asked than ever.
        AccessCase{"NoSettingsYet", Way::ByNames, false, Folder::Writable, {Needed}, Permissions::Folders},
        AccessCase{"SettingsWithAGrant", Way::ByNames, true, Folder::Writable, {Needed | ToSetPermissions},
                   Permissions::Kept},
        // The launcher with rights may give the old owner back; the player's launcher could only name itself.
        AccessCase{"WithRightsNoSettingsYet", Way::InTheFolderOpenedOnce, false, Folder::Writable, {Needed},
                   Permissions::Folders},
        AccessCase{"WithRightsSettingsWithAGrant", Way::InTheFolderOpenedOnce, true, Folder::Writable,
                   {Needed | ToSetPermissions | ToSetTheOwner}, Permissions::Kept},
        // The share refuses the right to set permissions: the copy is made without it, with the folder's.
        AccessCase{"OnAShareNoSettingsYet", Way::ByNames, false, Folder::ShareGivingChange, {Needed},
                   Permissions::Folders},
        AccessCase{"OnAShareSettingsWithAGrant", Way::ByNames, true, Folder::ShareGivingChange,
                   {Needed | ToSetPermissions, Needed}, Permissions::Folders},
        AccessCase{"WithRightsOnAShare", Way::InTheFolderOpenedOnce, true, Folder::ShareGivingChange,
                   {Needed | ToSetPermissions | ToSetTheOwner, Needed}, Permissions::Folders},
        // A folder that refuses the file itself still refuses it, for the launcher to ask for rights.
        AccessCase{"ProtectedSettingsWithAGrant", Way::ByNames, true, Folder::Protected,
                   {Needed | ToSetPermissions, Needed}, Permissions::Unchanged},
        AccessCase{"ProtectedNoSettingsYet", Way::ByNames, false, Folder::Protected, {Needed}, Permissions::Unchanged}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// --- reparse points, for the launcher with rights ---------------------------------------------------

// IO_REPARSE_TAG_LX_SYMLINK, which not every SDK's headers define.
constexpr DWORD WslSymbolicLinkTag = 0xA000001D;

struct TagCase {
    const char* name;
    DWORD tag;
    bool link;  // a name surrogate: it stands for another file or folder
};

const std::vector<TagCase> Tags{
    {"SymbolicLink", IO_REPARSE_TAG_SYMLINK, true},
    // A junction and a volume's mount point have the one tag.
    {"JunctionOrMountPoint", IO_REPARSE_TAG_MOUNT_POINT, true},
    {"WslSymbolicLink", WslSymbolicLinkTag, true},
    {"CompressedByWindows", IO_REPARSE_TAG_WOF, false},
    {"Deduplicated", IO_REPARSE_TAG_DEDUP, false},
    {"CloudPlaceholder", IO_REPARSE_TAG_CLOUD, false},
    {"OneDrivePlaceholder", IO_REPARSE_TAG_CLOUD_3, false},
};

enum class Tagged { TheFolder, ThePreset };

class ReparsePoint : public FakedFileCopy, public ::testing::WithParamInterface<std::tuple<TagCase, Tagged>> {};

TEST_P(ReparsePoint, OnlyANameSurrogateIsALinkEveryOtherIsTheFileItself)
{
    const auto& [given, tagged] = GetParam();
    writeBytes(Preset, presetBytes);
    writeBytes(Settings, "fine");
    faked.tag = given.tag;
    faked.reparsePoint = identityOfPath(tagged == Tagged::TheFolder ? folder() : folder() / Preset);
    ASSERT_TRUE(faked.reparsePoint) << "no identity to tag";
    if (tagged == Tagged::ThePreset) faked.reparsePointName = Preset;
    try {
        copyFileAtomicallyInFolder(folder().wstring(), Preset, Settings, FakedCalls);
        EXPECT_FALSE(given.link) << "the copy went through a link";
    } catch (const PlatformError& error) {
        ASSERT_TRUE(given.link) << "refused: " << error.what();
        EXPECT_EQ(error.operation(), tagged == Tagged::TheFolder ? Operation::EnterFolder : Operation::ReadSource);
        EXPECT_EQ(error.code(), errors::LinkRefused);
    }
    EXPECT_EQ(fileContent(Settings), given.link ? std::string{"fine"} : presetBytes);
    EXPECT_EQ(entriesOf(folder()), (std::set<std::wstring>{L"rain.weather", L"rna.ini"}));
}

// Opened again for its data, a preset that Windows compresses leads to another file: the copy is
// refused as through a link, and reads nothing of the other file.
TEST_F(FakedFileCopy, APresetWhoseNameLeadsElsewhereWhenOpenedAgainIsRefused)
{
    writeBytes(Preset, presetBytes);
    writeBytes(L"elsewhere.weather", "someone else's");
    writeBytes(Settings, "fine");
    faked.tag = IO_REPARSE_TAG_WOF;
    faked.reparsePoint = identityOfPath(folder() / Preset);
    faked.reparsePointName = Preset;
    faked.leadsTo = L"elsewhere.weather";
    try {
        copyFileAtomicallyInFolder(folder().wstring(), Preset, Settings, FakedCalls);
        ADD_FAILURE() << "the copy read another file";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.operation(), Operation::ReadSource);
        EXPECT_EQ(error.code(), errors::LinkRefused);
    }
    EXPECT_EQ(fileContent(Settings), "fine");
    EXPECT_EQ(entriesOf(folder()), (std::set<std::wstring>{L"elsewhere.weather", L"rain.weather", L"rna.ini"}));
}

std::string reparsePointCaseName(const ::testing::TestParamInfo<std::tuple<TagCase, Tagged>>& info)
{
    const TagCase& given = std::get<0>(info.param);
    return std::string{std::get<1>(info.param) == Tagged::TheFolder ? "Folder" : "Preset"} + given.name;
}

INSTANTIATE_TEST_SUITE_P(Tags, ReparsePoint,
                         ::testing::Combine(::testing::ValuesIn(Tags), ::testing::Values(Tagged::TheFolder, Tagged::ThePreset)),
                         reparsePointCaseName);

} // namespace
} // namespace nimbora::test
