# Cross build for 32-bit Windows (x86) with MinGW-w64: see mingw-w64.cmake.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(V2TOOLS_WINDOWS_ARCHITECTURE x86) # as the programs' manifests name it
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
