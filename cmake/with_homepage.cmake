# Writes IN to OUT with the project's address, HOMEPAGE, in place of its line @V2TOOLS_HOMEPAGE@
# (in a manual page, of its comment .\" @V2TOOLS_HOMEPAGE@), or without that line when HOMEPAGE is
# empty: a release's packages name the address, a build from the sources elsewhere names none.
#   cmake -DIN=file -DOUT=file [-DHOMEPAGE=https://...] -P with_homepage.cmake
file(READ ${IN} text)
set(address "")
set(roff_address "")
if(HOMEPAGE)
  set(address "\n  ${HOMEPAGE}\n")
  set(roff_address ".PP\n\\%${HOMEPAGE}\n")
endif()
# A text's line and the empty line before it.
string(REPLACE "\n\n  @V2TOOLS_HOMEPAGE@\n" "\n${address}" text "${text}")
string(REPLACE "\n.\\\" @V2TOOLS_HOMEPAGE@\n" "\n${roff_address}" text "${text}")
file(WRITE ${OUT} "${text}")
