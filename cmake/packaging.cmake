# Release packages: a .zip of the Windows programs, and a .tar.gz and a .deb of the Linux programs,
# each with the user guides, the licence and the manuals, for 64-bit and 32-bit Windows and for
# x86_64, arm64 and armhf Linux. `sh build.sh package` makes them all and SHA256SUMS beside
# them; the programs of the other targets come from cross builds inside the x86_64 one. CPack
# stages what `cmake --install` puts in place, and make_archive.cmake packs it.

# A pre-release (CMakeLists.txt, V2TOOLS_VERSION_SUFFIX) in the packages' names, and as ~rc1 in the
# Debian version, which sorts before 0.4.
set(version ${v2tools_release})
string(REPLACE "-" "~" CPACK_V2TOOLS_DEBIAN_VERSION ${version})

# The one time that every file of a package carries, so that two builds of the same source give
# the same bytes: SOURCE_DATE_EPOCH when the builder sets it (the cross builds get the package
# build's), else the last commit's time in this project's own repository (never in one that holds
# it), else the time that `git archive` wrote into commit-time (export-subst), else the date of
# the changelog's latest entry.
set(v2tools_source_date "$ENV{SOURCE_DATE_EPOCH}")
if(V2TOOLS_SOURCE_DATE_EPOCH)
  set(v2tools_source_date ${V2TOOLS_SOURCE_DATE_EPOCH})
endif()
set(source "the builder's SOURCE_DATE_EPOCH")
if(NOT v2tools_source_date MATCHES "^[0-9]+$")
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/package/commit-time v2tools_source_date)
  set(source "the commit's, from the export")
  # safe.directory: root building a checkout that another user owns still reads its history.
  set(git git -c safe.directory=${PROJECT_SOURCE_DIR} -C ${PROJECT_SOURCE_DIR})
  execute_process(COMMAND ${git} rev-parse --show-prefix OUTPUT_VARIABLE prefix ERROR_QUIET)
  if(prefix STREQUAL "\n") # the sources are the top of a repository, not a folder inside one
    # A repository with no commit yet (an export put under git init) leaves the export's time.
    execute_process(COMMAND ${git} log -1 --format=%ct OUTPUT_VARIABLE commit_time ERROR_QUIET)
    if(commit_time MATCHES "^[0-9]+\n?$")
      set(v2tools_source_date ${commit_time})
      set(source "the last commit's")
    endif()
  endif()
  if(NOT v2tools_source_date MATCHES "^[0-9]+\n?$")
    file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/package/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE ".*>  " "" released "${trailer}")
    execute_process(COMMAND date -d "${released}" +%s OUTPUT_VARIABLE v2tools_source_date)
    set(source "the changelog's latest entry's, as no git history of this project is here")
    message(WARNING "No git history of this project here, and no commit time from git archive: "
                    "the packages carry the date of the changelog's latest entry and differ from "
                    "a build of the same commit. Set SOURCE_DATE_EPOCH to its time to match.")
  endif()
  string(STRIP "${v2tools_source_date}" v2tools_source_date)
endif()
if(V2TOOLS_PACKAGE_CROSS)
  set(ENV{SOURCE_DATE_EPOCH} ${v2tools_source_date}) # the time that string(TIMESTAMP) gives
  string(TIMESTAMP when "%Y-%m-%d %H:%M:%S UTC" UTC)
  message(STATUS "Every file of the packages carries the time ${when}, ${source}")
endif()

set(CPACK_PACKAGE_CONTACT ${v2tools_contact})
set(CPACK_V2TOOLS_HOMEPAGE ${V2TOOLS_HOMEPAGE})
set(CPACK_V2TOOLS_STRIP ${CMAKE_STRIP})
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/package/make_archive.cmake)
set(CPACK_V2TOOLS_SOURCE_DATE_EPOCH ${v2tools_source_date})
if(WIN32)
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${version}-win${bits})
else()
  string(TOLOWER ${CMAKE_SYSTEM_NAME} system)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${version}-${system}-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_V2TOOLS_DEBIAN_ARCHITECTURE ${V2TOOLS_DEBIAN_ARCHITECTURE}) # a cross build's
  if(NOT V2TOOLS_DEBIAN_ARCHITECTURE)
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE
                    CPACK_V2TOOLS_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
set(CPACK_V2TOOLS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)

option(V2TOOLS_PACKAGE_CROSS "Cross-build the Windows and ARM programs for their packages too" OFF)
if(V2TOOLS_PACKAGE_CROSS)
  include(ExternalProject)
  # Each other target's programs and packages in a folder of its own: the 64-bit zip's in
  # windows/, the 32-bit one's in windows32/, the ARM Linux ones' in arm64/ and armhf/.
  set(toolchains mingw-w64-x86_64 mingw-w64-i686 linux-aarch64 linux-armhf)
  set(folders windows windows32 arm64 armhf)
  foreach(toolchain folder IN ZIP_LISTS toolchains folders)
    ExternalProject_Add(${folder}_programs
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${CMAKE_BINARY_DIR}/${folder}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}.cmake
                 -DCMAKE_BUILD_TYPE=Release -DV2TOOLS_BUILD_TESTS=OFF -DV2TOOLS_HARDEN=ON
                 -DV2TOOLS_STATIC_RUNTIME=ON -DV2TOOLS_MINGW_THREADS=win32 --no-warn-unused-cli
                 -DV2TOOLS_SOURCE_DATE_EPOCH=${v2tools_source_date}
                 -DV2TOOLS_VERSION_SUFFIX=${V2TOOLS_VERSION_SUFFIX}
                 -DV2TOOLS_HOMEPAGE=${V2TOOLS_HOMEPAGE}
                 -DV2TOOLS_WARNINGS_AS_ERRORS=${V2TOOLS_WARNINGS_AS_ERRORS}
      INSTALL_COMMAND "" BUILD_ALWAYS ON USES_TERMINAL_CONFIGURE ON USES_TERMINAL_BUILD ON)
  endforeach()
endif()
