# Refuses a Linux program that needs a newer C library than Debian 12's (2.36): a package made of
# it would not install there. Run on the programs of every build that ships them.
#   cmake -DOBJDUMP=objdump -DPROGRAM=program -P check_c_library.cmake
set(ENV{LC_ALL} C) # objdump's words in English, whatever the caller's locale
set(oldest_supported 2.36)
execute_process(COMMAND ${OBJDUMP} -T ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE symbols)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the dynamic symbols of ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(GLIBC_[0-9.]+\\) +[^\r\n]+" needs "${symbols}")
foreach(need IN LISTS needs)
  string(REGEX MATCH "^\\(GLIBC_([0-9.]+)\\) +(.+)$" need "${need}")
  if(CMAKE_MATCH_1 VERSION_GREATER oldest_supported)
    get_filename_component(name ${PROGRAM} NAME)
    message(FATAL_ERROR "${name} needs ${CMAKE_MATCH_2} of C library ${CMAKE_MATCH_1}, newer than "
                        "Debian 12's ${oldest_supported}: its package would not install there")
  endif()
endforeach()
