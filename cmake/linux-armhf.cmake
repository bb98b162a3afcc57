# Cross build for 32-bit ARM Linux, hardware floating point (Debian's armhf): see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR armhf)
set(triplet arm-linux-gnueabihf)
set(qemu_processor arm)
set(V2TOOLS_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
