// Keeps the parts of GCC's C++ runtime out of the program that it never needs. Linked
// statically, the runtime brings in everything its error paths might call: a symbol demangler
// for the message std::terminate prints on a console that a windowed program does not have,
// and the standard exception classes with a second string implementation, for failures that
// only a programming error could cause. Together that is about 170 KiB, more than all of the
// program's own code. Defining the few entry points the program's code reaches keeps the
// runtime's versions, and all they pull in, out of the link.
//
// Only for GCC's library, and only in the launcher itself (the tests use the real ones).

#include <cstdlib>
#include <exception>
#include <new>

#if defined(__GLIBCXX__)

namespace __gnu_cxx {

// An uncaught exception ends the program; there is no console to explain it on.
void __verbose_terminate_handler() { std::abort(); }

} // namespace __gnu_cxx

namespace std {

// A container asked for more than memory can hold: reported like any failed allocation.
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_length_error(const char*) { throw std::bad_alloc(); }

// Out-of-range indexes and empty function calls cannot happen in correct code.
void __throw_logic_error(const char*) { std::terminate(); }
void __throw_out_of_range_fmt(const char*, ...) { std::terminate(); }
void __throw_bad_function_call() { std::terminate(); }

} // namespace std

#endif
