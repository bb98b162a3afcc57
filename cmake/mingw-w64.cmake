# Cross build for Windows with MinGW-w64, for the CMAKE_SYSTEM_PROCESSOR that the toolchain file of
# each target sets before it includes this one (mingw-w64-x86_64.cmake, mingw-w64-i686.cmake). The
# programs are linked statically, so that they import nothing but Windows' own DLLs. Tests run
# under Wine, through wine-run.
#
# V2TOOLS_MINGW_THREADS picks the thread model of the C++ runtime: posix (the default) for builds
# with tests, as GoogleTest needs std::mutex, which the win32 model of older compilers lacks;
# win32 for the shipped programs, which start no thread, so that no threads library (with a
# licence of its own) ends up inside them.
set(CMAKE_SYSTEM_NAME Windows)

set(V2TOOLS_MINGW_THREADS posix CACHE STRING "Thread model of the MinGW-w64 C++ runtime")
set_property(CACHE V2TOOLS_MINGW_THREADS PROPERTY STRINGS posix win32)
set(triplet ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
# The names with the thread model are Debian's alternatives; other systems have the plain ones.
find_program(CMAKE_C_COMPILER NAMES ${triplet}-gcc-${V2TOOLS_MINGW_THREADS} ${triplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${triplet}-g++-${V2TOOLS_MINGW_THREADS} ${triplet}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triplet}-windres REQUIRED)

# The target's headers and libraries, wherever this system keeps them.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-sysroot OUTPUT_VARIABLE sysroot
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
if(sysroot)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${sysroot})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Each build folder has a Wine prefix of its own, made on first use.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine)
