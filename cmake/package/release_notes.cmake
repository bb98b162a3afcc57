# Writes the notes of a tag's release to OUT: the changelog's entry for its version (v0.4-rc1 is
# Debian's 0.4~rc1), unindented, without its heading and trailer. Fails when there is none.
#   cmake -DTAG=v0.4-rc1 -DOUT=notes.md -P cmake/package/release_notes.cmake
string(REGEX REPLACE "^v" "" version "${TAG}")
string(REPLACE "-" "~" version "${version}")
string(REPLACE "." "\\." version "${version}")
file(READ ${CMAKE_CURRENT_LIST_DIR}/changelog changelog)
if(NOT "\n${changelog}" MATCHES "\nv2tools \\(${version}\\) [^\n]*\n\n(([^\n]|\n[^\n])*)\n\n -- ")
  message(FATAL_ERROR "cmake/package/changelog has no entry for ${TAG}")
endif()
string(REPLACE "\n  " "\n" notes "\n${CMAKE_MATCH_1}")
string(SUBSTRING "${notes}" 1 -1 notes)
file(WRITE ${OUT} "${notes}\n")
