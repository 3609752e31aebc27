/*
 * Reads and replaces a file's access list (DACL) through the Windows security API. One function
 * adds up what the list grants to Everyone; the other writes a new list, then calls the first to
 * confirm that the grant took effect.
 */
#include "tests/support/Permissions.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <stdexcept>
#include <string>

namespace nimbora::test {

ACCESS_MASK everyonesAccessTo(std::wstring_view file)
{
    // Points into the descriptor, so it is valid only until that is freed and is not freed itself.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(std::wstring{file}.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        throw std::runtime_error("cannot read the file's permissions");
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    ACCESS_MASK allowed = 0;
    for (DWORD index = 0; dacl && index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!::GetAce(dacl, index, &entry)) continue;
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // Only plain allow entries that name Everyone itself count; deny entries and grants to
        // other groups are passed over. One entry for reading and another for writing combine to
        // both.
        if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && ::EqualSid(const_cast<DWORD*>(&ace->SidStart), everyone))
            allowed |= ace->Mask;
    }
    ::FreeSid(everyone);
    ::LocalFree(descriptor);
    return allowed;
}

void letEveryoneChange(std::wstring_view file)
{
    PACL dacl = nullptr;
    ULONG size = 0;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Full file access (FA) for Everyone (WD) and the built-in administrators (BA).
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;FA;;;WD)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                                       &descriptor, &size));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const DWORD set = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(std::wstring{file}.c_str()), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    // Checked after the descriptor is freed, because a failed ASSERT returns at once.
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(everyonesAccessTo(file) & FILE_WRITE_DATA) << "the grant did not take";
}

} // namespace nimbora::test
