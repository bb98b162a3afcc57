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

# One Wine session for a whole run (see wine-run): the fixture NAME, which starts and stops it.
function(v2tools_wine_session name)
  add_test(NAME ${name}_start COMMAND ${ARGN} --start)
  add_test(NAME ${name}_stop COMMAND ${ARGN} --stop)
  set_tests_properties(${name}_start PROPERTIES FIXTURES_SETUP ${name})
  set_tests_properties(${name}_stop PROPERTIES FIXTURES_CLEANUP ${name})
endfunction()
if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  v2tools_wine_session(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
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

# A GoogleTest program of one source, NAME.cpp, linked with the given libraries, and its tests.
function(v2tools_gtest name)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
  v2tools_add_gtest(${name})
endfunction()
