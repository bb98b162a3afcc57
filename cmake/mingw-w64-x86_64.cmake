# Cross build for 64-bit Windows (x64) with MinGW-w64: see mingw-w64.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(V2TOOLS_WINDOWS_ARCHITECTURE amd64) # as the programs' manifests name it
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
