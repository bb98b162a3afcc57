# Release packages: a .zip of the Windows programs, and a .tar.gz and a .deb of the Linux programs,
# each with the user guides, the licence and the manuals, for 64-bit and 32-bit Windows and for
# x86_64, arm64 and armhf Linux. `sh build.sh package` makes them all and SHA256SUMS beside
# them; the programs of the other targets come from cross builds inside the x86_64 one.
# CPack stages what `cmake --install` puts in place; the .deb is CPack's own, the .zip and the
# .tar.gz are packed by make_archive.cmake, so that every byte of them comes from the files alone:
# names in order, owner root, modes normalised and every time the source's.

# The one time that every file of a package carries, so that two builds of the same source give
# the same bytes: SOURCE_DATE_EPOCH when the builder sets it, else the time of the last commit,
# else the date of the release, written here.
set(v2tools_source_date "$ENV{SOURCE_DATE_EPOCH}")
if(NOT v2tools_source_date MATCHES "^[0-9]+$")
  find_package(Git QUIET)
  if(GIT_FOUND)
    # safe.directory: root building a checkout that another user owns still reads its history.
    execute_process(COMMAND ${GIT_EXECUTABLE} -c safe.directory=${PROJECT_SOURCE_DIR}
                            -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE v2tools_source_date ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT v2tools_source_date MATCHES "^[0-9]+$")
    set(v2tools_source_date 1797940800) # 2026-12-22 12:00 UTC
    message(WARNING "No git history here: the packages carry the release date, not the commit's, "
                    "and differ from a build of the same commit in a clone. Set "
                    "SOURCE_DATE_EPOCH to the commit's time (git log -1 --format=%ct) to match.")
  endif()
endif()
message(STATUS "The packages' files carry the time ${v2tools_source_date}")

set(CPACK_PACKAGE_NAME v2tools)
set(CPACK_PACKAGE_VENDOR "the v2tools authors")
set(CPACK_PACKAGE_CONTACT "v2tools maintainers <maintainers@v2tools.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "V2 image set generator and dummy file maker")
# Debian's extended description, in lines that fit a terminal.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "v2gen turns the ROM image files of version 1 of the Korvel emulator into
the image set that version 2 needs. dummygen creates a file of a given
hexadecimal number of zero bytes.")
set(CPACK_STRIP_FILES ON)
# Modes that do not follow the builder's umask: the staged files before any package is made
# (folders and programs 0755, the rest 0644), the .deb's control files, and its ar members
# (make_archive.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package/normal_modes.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/package/make_archive.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
# Read by CPack for each package: the time that every file of every package carries.
set(ENV{SOURCE_DATE_EPOCH} @v2tools_source_date@)
]] @ONLY)

if(WIN32)
  set(CPACK_GENERATOR External)
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win${bits})
  set(CPACK_V2TOOLS_ARCHIVE_FORMAT zip)
else()
  # The .tar.gz is packed last, and brings the .deb beside it.
  set(CPACK_GENERATOR DEB External)
  string(TOLOWER ${CMAKE_SYSTEM_NAME} system)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${system}-${CMAKE_SYSTEM_PROCESSOR})
  if(V2TOOLS_DEBIAN_ARCHITECTURE)
    # A cross build's: dpkg would name the builder's own.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${V2TOOLS_DEBIAN_ARCHITECTURE})
  endif()
  set(CPACK_V2TOOLS_ARCHIVE_FORMAT tar.gz)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The programs need the system's C library; dpkg-shlibdeps says which version.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_V2TOOLS_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Where the packages go, and nothing else: CPack works in build/package/cpack beside it.
set(CPACK_V2TOOLS_PACKAGES_DIRECTORY ${PROJECT_SOURCE_DIR}/build/packages)
include(CPack)

option(V2TOOLS_PACKAGE_CROSS "Cross-build the Windows and ARM programs for their packages too" OFF)
if(V2TOOLS_PACKAGE_CROSS)
  include(ExternalProject)
  # Each other target's programs and packages in a folder of its own: the 64-bit zip's in
  # windows/, the 32-bit one's in windows32/, the ARM Linux ones' in arm64/ and armhf/.
  foreach(build mingw-w64-x86_64:windows mingw-w64-i686:windows32 linux-aarch64:arm64
                linux-armhf:armhf)
    string(REPLACE ":" ";" build ${build})
    list(GET build 0 toolchain)
    list(GET build 1 folder)
    ExternalProject_Add(${folder}_programs
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${CMAKE_BINARY_DIR}/${folder}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}.cmake
                 -DCMAKE_BUILD_TYPE=Release -DV2TOOLS_BUILD_TESTS=OFF -DV2TOOLS_HARDEN=ON
                 -DV2TOOLS_STATIC_RUNTIME=ON -DV2TOOLS_MINGW_THREADS=win32 --no-warn-unused-cli
                 -DV2TOOLS_SOURCE_DATE_EPOCH=${v2tools_source_date}
                 -DV2TOOLS_WARNINGS_AS_ERRORS=${V2TOOLS_WARNINGS_AS_ERRORS}
      INSTALL_COMMAND "" BUILD_ALWAYS ON USES_TERMINAL_CONFIGURE ON USES_TERMINAL_BUILD ON)
  endforeach()
endif()
