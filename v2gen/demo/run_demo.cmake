# The demo's steps around the run of v2gen, which the demo target starts itself in FOLDER so that
# it writes to the terminal as it will when you run it there (CMake's execute_process would hand
# it a pipe). STEP=before makes the sample V1 files in a fresh FOLDER; STEP=after says why the
# Japanese lines may not be readable here and shows the files that are there afterwards.
if(STEP STREQUAL "before")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
  execute_process(COMMAND "${MAKE_SAMPLES}" WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "could not write the sample files")
  endif()
  message("\n$ cd build/demo && v2gen")
  return()
endif()

# v2gen's Japanese lines are UTF-8 only on a terminal whose locale, as v2gen reads it from the
# first of these variables that is set, names UTF-8; anywhere else they are Shift-JIS bytes. This
# script's standard output is the one that v2gen had.
set(locale "")
foreach(variable LC_ALL LC_CTYPE LANG)
  if(locale STREQUAL "" AND NOT "$ENV{${variable}}" STREQUAL "")
    set(locale "${variable}=$ENV{${variable}}")
  endif()
endforeach()
string(TOLOWER "${locale}" spelled)
string(REGEX REPLACE "[-_]" "" spelled "${spelled}")
set(output "")
if(EXISTS /proc/self/fd/1)
  file(READ_SYMLINK /proc/self/fd/1 output)
endif()
if(output AND NOT output MATCHES "^/dev/(pts/|tty)")
  set(why "this output is no terminal")
elseif(locale STREQUAL "")
  set(why "no locale is set (LC_ALL, LC_CTYPE and LANG are empty)")
elseif(NOT spelled MATCHES "\\.utf8(@|$)")
  set(why "the locale, ${locale}, is not UTF-8")
endif()
if(why)
  message("\nThe two Japanese lines above are Shift-JIS bytes, as v2gen writes them here: ${why}.\n"
          "In a terminal whose locale uses UTF-8 (LANG=C.UTF-8, say) they show as Japanese.")
endif()

file(GLOB files RELATIVE "${FOLDER}" "${FOLDER}/*")
list(SORT files)
message("\nFiles in build/demo/ afterwards:")
foreach(name IN LISTS files)
  file(SIZE "${FOLDER}/${name}" size)
  string(LENGTH "${size}" digits)
  math(EXPR padding "6 - ${digits}")
  string(REPEAT " " ${padding} pad)
  message("  ${name}  ${pad}${size} bytes")
endforeach()
message("\nInputs: SUBSYS_C.ROM, INITIATE.BIN, BOOT_BAS.ROM, BOOT_DOS.ROM (synthetic: every 16 bytes"
        " name their file and offset).\nLook inside: od -A x -t x1z build/demo/INITIATE.ROM")
