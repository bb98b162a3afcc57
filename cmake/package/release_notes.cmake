# Writes the notes of a tag's release to OUT: the changelog's entry for its version (v0.4-rc1 is
# Debian's 0.4~rc1), unindented, without its heading and trailer. Fails when there is none.
#   cmake -DTAG=v0.4-rc1 -DOUT=notes.md -P cmake/package/release_notes.cmake
string(REGEX REPLACE "^v(.*)" "\\1" version "${TAG}")
string(REPLACE "-" "~" version "${version}")
file(READ ${CMAKE_CURRENT_LIST_DIR}/changelog changelog)
string(FIND "\n${changelog}" "\nv2tools (${version}) " start)
if(start EQUAL -1)
  message(FATAL_ERROR "cmake/package/changelog has no entry for ${version}")
endif()
string(SUBSTRING "${changelog}" ${start} -1 entry)
string(FIND "${entry}" "\n -- " end)
string(SUBSTRING "${entry}" 0 ${end} entry)
string(FIND "${entry}" "\n\n" body)
math(EXPR body "${body} + 2")
string(SUBSTRING "${entry}" ${body} -1 entry)
string(REPLACE "\n  " "\n" entry "\n${entry}")
string(SUBSTRING "${entry}" 1 -1 entry)
file(WRITE ${OUT} "${entry}\n")
