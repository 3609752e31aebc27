# The product built by clang instead of GCC (see clang-mingw.cmake), with the win32-thread runtime.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
