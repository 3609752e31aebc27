# 32-bit Windows with the posix-thread variant of MinGW-w64, for the tests: GoogleTest needs
# std::mutex, which the win32-thread variant lacks. They run under 32-bit Wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
