#pragma once

namespace nimbora {

// The calls the launcher looks up by name as it starts, which older versions of Windows lack, or which
// a program may do without: where a call were bound when the program is loaded, a Windows without it
// would not start the launcher at all. GetProcAddress finds a name only as the library exports it,
// letter for letter; Wine finds it whatever the case of its letters, so that a name misspelt so would
// be found here and never on Windows.
struct LookedUpCall {
    const wchar_t* library;
    const char* name;
};

inline constexpr LookedUpCall RestrictDllSearch{L"kernel32.dll", "SetDefaultDllDirectories"};
inline constexpr LookedUpCall LeaveOutTheInputMethod{L"imm32.dll", "ImmDisableIME"};

} // namespace nimbora
