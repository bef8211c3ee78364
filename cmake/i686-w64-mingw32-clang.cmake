# Cross-compiles for 32-bit Windows with clang 19 and lld 19, against Debian's mingw-w64 headers and
# import libraries, and LLVM's resource compiler. clang does not find the mingw gcc's own folder by
# itself: the C++ runtime the hosts and tests link (never the plug-in) is taken from where the
# -posix gcc driver says it is, whatever its version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(triple i686-w64-mingw32)
# Named by path: CMake compares the compiler again on every configure, and a name could then
# resolve to another program first on PATH and make it throw the cache away.
set(CMAKE_C_COMPILER /usr/bin/clang-19)
set(CMAKE_CXX_COMPILER /usr/bin/clang++-19)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})

set(SLEWLINE_RC_TOOL llvm-rc)

execute_process(COMMAND ${triple}-g++-posix -print-libgcc-file-name OUTPUT_VARIABLE libgcc
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${libgcc}")
    message(FATAL_ERROR "${triple}-g++-posix -print-libgcc-file-name failed: the C++ runtime cannot be found")
endif()
get_filename_component(gcc_dir "${libgcc}" DIRECTORY)
set(cxx_include "${gcc_dir}/include/c++")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${cxx_include} ${cxx_include}/${triple} ${cxx_include}/backward)
# The mingw-w64 headers and libraries under /usr/i686-w64-mingw32: named, since clang would otherwise
# look for them beside the first i686-w64-mingw32-gcc on PATH.
set(CMAKE_C_FLAGS_INIT "--sysroot=/usr -fuse-ld=lld")
# gcc's libstdc++ keeps its thread-local variables emulated; clang's code must reach them the same way.
set(CMAKE_CXX_FLAGS_INIT "--sysroot=/usr -fuse-ld=lld -femulated-tls")
# Programs link gcc's start and end files (-B), which register the tables exceptions unwind by, and
# its threads library, which the -posix gcc driver adds by itself (lld takes archives in any order).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${gcc_dir} -L${gcc_dir} -lpthread")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-B${gcc_dir} -L${gcc_dir}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-B${gcc_dir} -L${gcc_dir}")

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-sysroot.cmake)
