# The 64-bit build of the tests by clang (see clang-mingw.cmake), for machines that run only
# 64-bit Windows programs, as mingw-x86_64.cmake is for GCC.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
