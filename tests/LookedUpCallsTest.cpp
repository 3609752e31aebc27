// The calls the launcher looks up by name as it starts, found in their library's own table of exports
// exactly as the launcher names them. GetProcAddress under Wine finds a name whatever the case of its
// letters, Windows only letter for letter: a launcher run here would find a misspelt name and never show it.
// Wine's imm32 exports the input method's call in two cases of its letters, of which Windows' headers
// and import library name one: the name this program is linked to by them is the one the launcher
// must write.

#include "window/LookedUpCalls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <imm.h>

#include <cstring>
#include <string>
#include <vector>

namespace nimbora::test {
namespace {

// The names a loaded library exports, from its export directory.
std::vector<std::string> exportedNames(HMODULE library)
{
    const auto* base = reinterpret_cast<const BYTE*>(library);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    if (directory.VirtualAddress == 0) return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* nameAddresses = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD index = 0; index < exports->NumberOfNames; ++index)
        names.emplace_back(reinterpret_cast<const char*>(base + nameAddresses[index]));
    return names;
}

// The names this program imports from a library, as the import library it was linked with names them.
std::vector<std::string> importedNames(const char* libraryName)
{
    const auto* base = reinterpret_cast<const BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    for (const auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         library->Name != 0; ++library) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), libraryName) != 0) continue;
        for (const auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
             thunk->u1.AddressOfData != 0; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) continue;
            names.emplace_back(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData)->Name);
        }
    }
    return names;
}

TEST(TheInputMethodsCall, IsNamedAsWindowsOwnImportLibraryLinksIt)
{
    // The call this program makes binds it to imm32 by the import library's name for it.
    volatile auto linked = &::ImmDisableIME;
    ASSERT_TRUE(linked);
    const std::vector<std::string> imported = importedNames("imm32.dll");
    ASSERT_EQ(imported.size(), 1u) << "this program imports other calls of imm32, or none";
    EXPECT_EQ(imported.front(), LeaveOutTheInputMethod.name);
}

class TheLibrarysExports : public ::testing::TestWithParam<LookedUpCall> {};

TEST_P(TheLibrarysExports, NameTheCallLetterForLetterAsTheLauncherDoes)
{
    const LookedUpCall& call = GetParam();
    const HMODULE library = ::LoadLibraryExW(call.library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_TRUE(library) << "the system has no " << std::string(call.library, call.library + std::wcslen(call.library));
    const std::vector<std::string> names = exportedNames(library);
    ::FreeLibrary(library);
    ASSERT_FALSE(names.empty()) << "no export table was read";
    std::vector<std::string> alike;  // the same name in other letters' cases
    for (const std::string& name : names) {
        if (name == call.name) return;
        if (::lstrcmpiA(name.c_str(), call.name) == 0) alike.push_back(name);
    }
    ADD_FAILURE() << call.name << " is not exported" << (alike.empty() ? "" : "; it is as " + alike.front());
}

INSTANTIATE_TEST_SUITE_P(Calls, TheLibrarysExports, ::testing::Values(RestrictDllSearch, LeaveOutTheInputMethod),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

} // namespace
} // namespace nimbora::test
