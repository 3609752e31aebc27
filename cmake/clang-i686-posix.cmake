# The 32-bit tests built by clang (see clang-mingw.cmake): GoogleTest needs std::mutex, which only
# the posix-thread runtime has.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
