# Makes the sample V1 files in a fresh FOLDER, runs V2GEN there, and shows what it printed and
# the files that are there afterwards.
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND "${MAKE_SAMPLES}" WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "could not write the sample files")
endif()

execute_process(COMMAND "${V2GEN}" WORKING_DIRECTORY "${FOLDER}"
                OUTPUT_FILE "${CONSOLE}" RESULT_VARIABLE status)

# The banner's Japanese lines are Shift-JIS bytes; shown converted where iconv is at hand.
find_program(ICONV iconv)
if(ICONV)
  execute_process(COMMAND "${ICONV}" -f CP932 -t UTF-8 "${CONSOLE}" OUTPUT_VARIABLE console)
else()
  file(READ "${CONSOLE}" console)
endif()
message("\n$ cd build/demo && v2gen\n${console}(exit status ${status})\n")

file(GLOB files RELATIVE "${FOLDER}" "${FOLDER}/*")
list(SORT files)
message("Files in build/demo/ afterwards:")
foreach(name IN LISTS files)
  file(SIZE "${FOLDER}/${name}" size)
  string(LENGTH "${size}" digits)
  math(EXPR padding "6 - ${digits}")
  string(REPEAT " " ${padding} pad)
  message("  ${name}  ${pad}${size} bytes")
endforeach()
message("\nInputs: SUBSYS_C.ROM, INITIATE.BIN, BOOT_BAS.ROM, BOOT_DOS.ROM (synthetic: every 16 bytes"
        " name their file and offset).\nLook inside: od -A x -t x1z build/demo/INITIATE.ROM")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "v2gen ended with status ${status}")
endif()
