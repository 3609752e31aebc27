# A second compiler for the same Windows programs: clang and lld from LLVM, with the C and C++
# libraries of Debian's MinGW-w64, and LLVM's resource compiler. Nothing is released from it; it
# keeps the sources plain C++ that more than one compiler takes. Included by the clang-*.cmake
# toolchain files, which set CMAKE_SYSTEM_PROCESSOR (i686 or x86_64) and MINGW_THREADS (win32
# or posix, the two variants of the MinGW-w64 C++ library).
set(CMAKE_SYSTEM_NAME Windows)
set(MINGW_PREFIX ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})
find_program(CMAKE_RC_COMPILER NAMES llvm-windres llvm-windres-14 REQUIRED)

# The MinGW-w64 headers and libraries are the only system ones: no header of the Linux host.
set(CMAKE_SYSROOT /usr/${MINGW_PREFIX})
# Clang does not take Debian's "12-win32" or "12-posix" folder for a GCC installation, so the C++
# library of that GCC is named here.
file(GLOB MINGW_GCC_DIRS /usr/lib/gcc/${MINGW_PREFIX}/*-${MINGW_THREADS})
list(SORT MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET MINGW_GCC_DIRS 0 MINGW_GCC_DIR)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${MINGW_GCC_DIR}/include/c++ ${MINGW_GCC_DIR}/include/c++/${MINGW_PREFIX})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${MINGW_GCC_DIR}")
# GCC's driver adds the posix variant's threads library by itself; clang's does not.
if(MINGW_THREADS STREQUAL "posix")
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -lwinpthread")
endif()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(CMAKE_RC_FLAGS_INIT "--target=pe-x86-64")
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
else()
    set(CMAKE_RC_FLAGS_INIT "--target=pe-i386")
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
