# The documents of a release, which name the project's address, and those of a build from the
# sources, which leave its line out: the zip's guides as the check of the zip takes them, the
# manuals with no warning and with the address in their SEE ALSO.
#   cmake -DSOURCE=sources -DFOLDER=folder -P homepage_test.cmake
find_program(GROFF groff REQUIRED)
set(release_address https://example.invalid/v2tools)
foreach(address IN ITEMS ${release_address} "")
  set(folder ${FOLDER}/local)
  if(address)
    set(folder ${FOLDER}/release)
  endif()
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  foreach(document IN ITEMS cmake/package/windows/README.txt cmake/package/windows/README.ja.txt
                            v2gen/v2gen.1 dummygen/dummygen.1)
    get_filename_component(name ${document} NAME)
    set(shipped ${folder}/${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -DIN=${SOURCE}/${document} -DOUT=${shipped}.in
                            -DHOMEPAGE=${address} -P ${SOURCE}/cmake/with_homepage.cmake
                    COMMAND_ERROR_IS_FATAL ANY)
    if(name MATCHES "\\.txt$")
      execute_process(COMMAND ${CMAKE_COMMAND} -DIN=${shipped}.in -DOUT=${shipped}
                              -P ${SOURCE}/cmake/windows_text.cmake COMMAND_ERROR_IS_FATAL ANY)
      file(READ ${shipped} shown)
    else()
      execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE=${shipped}.in
                              -P ${SOURCE}/cmake/check_man_page.cmake COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rHY=0 ${shipped}.in
                      OUTPUT_VARIABLE shown COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE ${shipped}.in)
    string(FIND "${shown}" "@V2TOOLS_HOMEPAGE@" marker)
    string(FIND "${shown}" "${release_address}" named)
    if(NOT marker EQUAL -1 OR (address AND named EQUAL -1) OR (NOT address AND NOT named EQUAL -1))
      message(FATAL_ERROR "${document} with the address '${address}' reads:\n${shown}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder}
                          -P ${SOURCE}/cmake/check_windows_texts.cmake COMMAND_ERROR_IS_FATAL ANY)
endforeach()
