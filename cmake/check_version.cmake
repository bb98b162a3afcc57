# Fails unless every place that names the release names the project's version: the changelog's
# latest entry (or one of its pre-releases, X.Y~rcN), the manual pages' headers and the package
# names in the user guides.
#   cmake -DVERSION=0.3 -DSOURCE=dir -P check_version.cmake
set(failures "")
file(STRINGS ${SOURCE}/cmake/package/changelog latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^v2tools \\(${VERSION}(~rc[1-9][0-9]*)?\\) ")
  list(APPEND failures "changelog: '${latest}'")
endif()
foreach(page v2gen/v2gen.1 dummygen/dummygen.1)
  file(STRINGS ${SOURCE}/${page} header REGEX "^\\.TH ")
  if(NOT header MATCHES "\"v2tools ${VERSION}\"")
    list(APPEND failures "${page}: '${header}'")
  endif()
endforeach()
foreach(guide README.md README.ja.md HACKING.md cmake/package/windows/README.txt
              cmake/package/windows/README.ja.txt)
  file(READ ${SOURCE}/${guide} text)
  string(REGEX MATCHALL "v2tools[-_][0-9]+(\\.[0-9]+)+" names "${text}")
  foreach(name IN LISTS names)
    if(NOT name MATCHES "^v2tools[-_]${VERSION}$")
      list(APPEND failures "${guide}: ${name}")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "not version ${VERSION}:\n  ${failures}")
endif()
