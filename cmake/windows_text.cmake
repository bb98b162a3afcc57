# Writes a text file as Notepad reads it: UTF-8 with CR LF line ends. A manual page (MAN_PAGE set)
# is rendered by groff first, as plain text without the terminal's bold and underline.
#   cmake -DIN=file -DOUT=file.txt [-DGROFF=groff -DMAN_PAGE=ON] -P windows_text.cmake
if(MAN_PAGE)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbu ${IN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff cannot render ${IN}:\n${errors}")
  endif()
else()
  file(READ ${IN} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
