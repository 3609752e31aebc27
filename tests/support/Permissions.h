#pragma once

#include <windows.h>

#include <string_view>

namespace nimbora::test {

// What Everyone may do with the file: Wine keeps a file's permissions as its Unix mode bits and shows
// them as an access list, whose entry for Everyone is the "others" bits.
ACCESS_MASK everyonesAccessTo(std::wstring_view file);

// An installer's grant on the settings, so that the game may save them: Everyone may change the file.
// A fatal failure of the test where it does not take.
void letEveryoneChange(std::wstring_view file);

} // namespace nimbora::test
