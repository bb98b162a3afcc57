# Release packages, made with CPack: a .zip of the Windows programs with the README, and a .tar.gz
# and a .deb of the Linux programs with the manual pages. `cmake --workflow --preset package`
# makes all three; the Windows programs come from a cross build inside the Linux one.
set(CPACK_PACKAGE_NAME v2tools)
set(CPACK_PACKAGE_VENDOR "v2tools developers")
set(CPACK_PACKAGE_CONTACT "v2tools maintainers <maintainers@v2tools.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "V2 image set generator and dummy file maker")
set(CPACK_PACKAGE_DESCRIPTION
    "v2gen turns the ROM image files of version 1 of the Korvel emulator into the image set that \
version 2 needs. dummygen creates a file of a given hexadecimal number of zero bytes.")
# Debian's extended description, in lines that fit a terminal.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "v2gen turns the ROM image files of version 1 of the Korvel emulator into
the image set that version 2 needs. dummygen creates a file of a given
hexadecimal number of zero bytes.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The programs need the system's C library; dpkg-shlibdeps says which version.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

option(V2TOOLS_PACKAGE_WINDOWS "Cross-build the Windows programs for the .zip package as well" OFF)
if(V2TOOLS_PACKAGE_WINDOWS)
  include(ExternalProject)
  ExternalProject_Add(windows_programs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
               -DCMAKE_BUILD_TYPE=Release
               -DV2TOOLS_BUILD_TESTS=OFF
               -DV2TOOLS_WARNINGS_AS_ERRORS=${V2TOOLS_WARNINGS_AS_ERRORS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
endif()
