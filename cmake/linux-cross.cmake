# Cross build for Linux on another processor with Debian's cross compilers, for the triplet that
# the toolchain file of each target sets before it includes this one (linux-aarch64.cmake,
# linux-armhf.cmake). Programs of the target run under qemu-user: the tests through CMake's
# emulator, which finds the target's C library and C++ runtime where Debian installs them for
# another architecture (libc6:arm64 and the like), with the character set converters that the
# cross C library lacks.
set(CMAKE_SYSTEM_NAME Linux)
find_program(CMAKE_C_COMPILER ${triplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER ${triplet}-g++ REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only the tests need it: a package build has none.
find_program(V2TOOLS_QEMU qemu-${qemu_processor})
if(V2TOOLS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${V2TOOLS_QEMU})
endif()
