# Prints each test that CTest's last run skipped, with the reason that GoogleTest gave for it,
# which CTest keeps in its log and does not show:
#   cmake -DLOG=build/PRESET/Testing/Temporary/LastTest.log -P show_skipped_tests.cmake
if(NOT EXISTS "${LOG}")
  return()
endif()
file(READ "${LOG}" log)
string(REPLACE ";" "," log "${log}")
# Each test's name, and each reason: the line after GoogleTest's "FILE:LINE: Skipped".
string(REGEX MATCHALL "\n[0-9]+/[0-9]+ Test: [^\n]*|: Skipped\n[^\n]*" found "${log}")
set(test "")
set(shown "")
foreach(item IN LISTS found)
  if(item MATCHES "^\n[0-9]+/[0-9]+ Test: (.*)")
    set(test "${CMAKE_MATCH_1}")
  elseif(item MATCHES "^: Skipped\n(.*)" AND NOT test STREQUAL "")
    string(APPEND shown "\n  ${test}: ${CMAKE_MATCH_1}")
    set(test "")
  endif()
endforeach()
if(shown)
  message("Skipped, and why:${shown}")
endif()
