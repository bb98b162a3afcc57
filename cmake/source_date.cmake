# The one time that every file of a package carries, so that two builds of the same source give
# the same bytes: SOURCE_DATE_EPOCH when the builder sets it, else the time of the last commit,
# else the date of the release, written here.
set(v2tools_release_epoch 1797940800) # 2026-12-22 12:00 UTC

function(v2tools_source_date_epoch result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(${result} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    return()
  endif()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    RESULT_VARIABLE status OUTPUT_VARIABLE epoch ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
      set(${result} ${epoch} PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${result} ${v2tools_release_epoch} PARENT_SCOPE)
endfunction()
