# GoogleTest, and how a test program becomes CTest tests, natively and in a cross build.

if(CMAKE_CROSSCOMPILING)
  # The system's GoogleTest libraries are built for the host, so a cross build compiles its own
  # from the sources that Debian's googletest package installs.
  set(V2TOOLS_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${V2TOOLS_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  # One Wine session for the whole run: see wine-run.
  add_test(NAME emulator_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
  add_test(NAME emulator_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
  set_tests_properties(emulator_start PROPERTIES FIXTURES_SETUP emulator)
  set_tests_properties(emulator_stop PROPERTIES FIXTURES_CLEANUP emulator)
endif()

# A test that hangs (a loop that never ends at a write error, say) fails instead of stopping the
# run.
set(v2tools_test_timeout 300)

# Adds each test of a GoogleTest program to CTest. A cross build can't run the program while it
# builds, so there the tests are found in its sources instead of by asking the program.
function(v2tools_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    # A test passes on what it printed, not on its status alone: a Wine that cannot run the
    # program (a 32-bit one without wine32) prints nothing and ends with 0.
    gtest_add_tests(TARGET ${target} TEST_LIST tests)
    set_tests_properties(${tests} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                                             PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test"
                                             TIMEOUT ${v2tools_test_timeout})
    if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
      set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED emulator)
    endif()
  else()
    gtest_discover_tests(${target} PROPERTIES TIMEOUT ${v2tools_test_timeout})
  endif()
endfunction()
