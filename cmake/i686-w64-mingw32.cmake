# Cross-compiles for 32-bit Windows with Debian's mingw-w64. The -posix threading variant has the
# std::mutex and std::condition_variable that GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# Named by path, as in the clang toolchain file.
set(CMAKE_C_COMPILER /usr/bin/i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/i686-w64-mingw32-windres)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-sysroot.cmake)
