# Writes a text file as Windows software reads it: UTF-8 with a byte-order mark (which programs
# that would otherwise take code page 932 or 1252 look for) and CR LF line ends. A manual page
# (MAN_PAGE set) is rendered by groff first, in its Windows text (register windows set), as plain
# text without bold and underline, left-aligned, with no word hyphenated or split at a hyphen, and
# headed by the program's file name and the release in place of the man page's title and section.
# A pre-release's guide names its packages: v2tools-0.4-rc1-win64.zip for v2tools-0.4-win64.zip.
#   cmake -DIN=file -DOUT=file.txt [-DGROFF=groff -DMAN_PAGE=ON] [-DVERSION=0.4 -DRELEASE=0.4-rc1]
#         -P windows_text.cmake
if(MAN_PAGE)
  get_filename_component(program ${IN} NAME_WE)
  file(WRITE ${OUT}.roff ".ad l\n.cflags 0 -\\(hy\\(en\\(em\n")
  execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rwindows=1 -rHY=0 ${OUT}.roff ${IN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  file(REMOVE ${OUT}.roff)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff cannot render ${IN}:\n${errors}")
  endif()
  # The page's header and footer as one title line: "v2gen.exe (v2tools 0.3, 2026-12-22)".
  string(REGEX MATCH "\n([^ \n]+ [^ \n]+) +([^ \n]+) +[^\n]+\n$" footer "${text}")
  string(REGEX REPLACE "^[^\n]*\n+(.*[^\n])\n+[^\n]*\n$"
         "${program}.exe (${CMAKE_MATCH_1}, ${CMAKE_MATCH_2})\n\n\\1\n" text "${text}")
else()
  file(READ ${IN} text)
  if(RELEASE)
    string(REPLACE "v2tools-${VERSION}-" "v2tools-${RELEASE}-" text "${text}")
  endif()
endif()
string(ASCII 239 187 191 byte_order_mark)
string(REGEX REPLACE "^${byte_order_mark}" "" text "${text}")
string(REGEX REPLACE "\r?\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${byte_order_mark}${text}")
