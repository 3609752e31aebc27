// Which files Windows redirects for an old program that may not write there: those inside its
// protected folders, named in any case. The launcher keeps the redirected copy of the settings only
// for those.

#include "platform/VirtualStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbora::test {
namespace {

const std::vector<std::wstring> Protected{L"C:\\Program Files", L"C:\\Program Files (x86)", L"C:\\ProgramData",
                                          L"C:\\Windows", L""};

struct PlaceCase {
    const char* name;
    const wchar_t* file;
    bool redirected;
};

class RedirectedFolders : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(RedirectedFolders, TakeTheFilesInsideThemOnly)
{
    EXPECT_EQ(liesInside(GetParam().file, Protected), GetParam().redirected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RedirectedFolders,
    ::testing::Values(PlaceCase{"UnderProgramFiles", L"C:\\Program Files\\FIFA 11 Demo\\rna.ini", true},
                      PlaceCase{"UnderProgramFilesX86", L"C:\\Program Files (x86)\\EA\\FIFA 11 Demo\\rna.ini", true},
                      PlaceCase{"InAnyCase", L"c:\\PROGRAM FILES\\FIFA 11 Demo\\rna.ini", true},
                      PlaceCase{"UnderProgramData", L"C:\\ProgramData\\Demo\\rna.ini", true},
                      PlaceCase{"AFolderWhoseNameOnlyBeginsAlike", L"C:\\Program Files Extra\\Demo\\rna.ini", false},
                      PlaceCase{"ElsewhereOnTheSystemsDrive", L"C:\\Games\\FIFA 11 Demo\\rna.ini", false},
                      PlaceCase{"TheSamePathOnAnotherDrive", L"D:\\Program Files\\FIFA 11 Demo\\rna.ini", false},
                      PlaceCase{"TheFolderItself", L"C:\\Program Files", false}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

} // namespace
} // namespace nimbora::test
