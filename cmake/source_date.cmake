# The one time that every file of a package carries, so that two builds of the same source give
# the same bytes: SOURCE_DATE_EPOCH when the builder sets it, else the time of the last commit,
# else the date of the release, written here.
set(v2tools_release_epoch 1797940800) # 2026-12-22 12:00 UTC

function(v2tools_source_date_epoch result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(epoch $ENV{SOURCE_DATE_EPOCH})
    set(source "SOURCE_DATE_EPOCH")
  else()
    find_package(Git QUIET)
    if(GIT_FOUND)
      # safe.directory: root building a checkout that another user owns still reads its history.
      execute_process(COMMAND ${GIT_EXECUTABLE} -c safe.directory=${PROJECT_SOURCE_DIR}
                              -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                      RESULT_VARIABLE status OUTPUT_VARIABLE epoch ERROR_QUIET
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(GIT_FOUND AND status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
      set(source "the last commit")
    else()
      set(epoch ${v2tools_release_epoch})
      set(source "the release date in cmake/source_date.cmake")
      message(WARNING "No git history here: the packages carry the release date, not the commit's, "
                      "and differ from a build of the same commit in a clone. Set "
                      "SOURCE_DATE_EPOCH to the commit's time (git log -1 --format=%ct) to match.")
    endif()
  endif()
  message(STATUS "The packages' files carry the time ${epoch}, from ${source}")
  set(${result} ${epoch} PARENT_SCOPE)
endfunction()