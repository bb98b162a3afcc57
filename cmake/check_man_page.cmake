# Fails when a manual page gives any warning, from groff's formatter or from mandoc's checker.
#   cmake -DPAGE=page.1 -P check_man_page.cmake
foreach(checker "groff;-ww;-z;-man" "mandoc;-T;lint;-W;warning")
  list(GET checker 0 program)
  find_program(${program}_PROGRAM ${program} REQUIRED)
  list(POP_FRONT checker)
  execute_process(COMMAND ${${program}_PROGRAM} ${checker} ${PAGE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${program} finds fault with ${PAGE} (status ${status}):\n${out}")
  endif()
endforeach()
