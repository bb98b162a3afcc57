# CPack's External generator, run by `cpack` for each build: packs the files that CPack staged into
# that build's packages, whatever the other builds have done: a Windows build's
# CPACK_PACKAGE_FILE_NAME.zip, a Linux build's .tar.gz and its .deb, made by dpkg-deb. Their bytes
# depend on the files alone: the modes that umask 022 gives and the time SOURCE_DATE_EPOCH, both
# set once here, owner and group root, names in order. They go to build/packages, and nothing
# else: CPack works in build/package/cpack beside it.
set(top ${CPACK_PACKAGE_FILE_NAME})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/archive)
set(packages ${CPACK_V2TOOLS_SOURCE_DIR}/build/packages)
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_V2TOOLS_SOURCE_DATE_EPOCH})
set(ENV{LC_ALL} C)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work} ${packages})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "packing ${top} failed: ${ARGN}")
  endif()
endfunction()

file(COPY ${CPACK_TEMPORARY_DIRECTORY}/ DESTINATION ${work}/${top})
# The programs without their symbols, and a Linux one without the compilers' names and versions
# (.comment), as in Debian's own. A Windows program keeps them: MinGW-w64 writes each object's,
# those of its C and C++ runtimes included, into the read-only data (.rdata), which stays. A
# Windows program's header gets the time SOURCE_DATE_EPOCH.
file(GLOB programs ${work}/${top}/bin/* ${work}/${top}/*.exe)
run(${CPACK_V2TOOLS_STRIP} --strip-all --remove-section=.comment ${programs})
if(EXISTS ${work}/${top}/bin)
  # The same files under /usr for the .deb, and the licence at the top of the .tar.gz, where
  # whoever unpacks it looks (the .zip has it there already).
  file(COPY ${work}/${top}/ DESTINATION ${work}/deb/usr)
  file(COPY ${CPACK_V2TOOLS_SOURCE_DIR}/LICENSE DESTINATION ${work}/${top})
  # The control files: the C library that the programs need, as dpkg-shlibdeps says (it wants a
  # debian/control to stand in, and the package's DEBIAN folder), the size in KiB, every file's MD5.
  file(WRITE ${work}/shlibdeps/debian/control "")
  file(MAKE_DIRECTORY ${work}/deb/DEBIAN)
  list(TRANSFORM programs REPLACE "/${top}/" "/deb/usr/")
  execute_process(COMMAND dpkg-shlibdeps -O ${programs} WORKING_DIRECTORY ${work}/shlibdeps
                  OUTPUT_VARIABLE depends)
  if(NOT depends MATCHES "^shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps names no dependency of ${programs}")
  endif()
  set(depends ${CMAKE_MATCH_1})
  file(GLOB_RECURSE files ${work}/deb/usr/*)
  set(installed_size 0)
  foreach(file IN LISTS files)
    file(SIZE ${file} size)
    math(EXPR installed_size "${installed_size} + (${size} + 1023) / 1024")
  endforeach()
  set(homepage_field "") # a release's only
  if(CPACK_V2TOOLS_HOMEPAGE)
    set(homepage_field "Homepage: ${CPACK_V2TOOLS_HOMEPAGE}\n")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/control.in ${work}/deb/DEBIAN/control @ONLY)
  run(sh -c "cd deb && find usr -type f | sort | xargs md5sum > DEBIAN/md5sums")
endif()

# Modes and times as on every machine, whatever the builder's umask and clock.
run(chmod -R u=rwX,go=rX .)
run(find . -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +)

set(archive ${packages}/${top}.zip)
if(EXISTS ${work}/deb)
  set(archive ${packages}/${top}.tar.gz)
  set(deb ${packages}/v2tools_${CPACK_V2TOOLS_DEBIAN_VERSION}_${CPACK_V2TOOLS_DEBIAN_ARCHITECTURE}.deb)
  # gzip, whose bytes do not depend on how many threads the compressor has, as xz's may.
  run(dpkg-deb --root-owner-group -Zgzip -z9 --build deb ${deb})
  message(STATUS "- package: ${deb} generated.")
  run(sh -c "tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -cf - '${top}' \
| gzip -9 -n > '${archive}'")
else()
  # Info-ZIP's zip (Debian package zip), given the entries in order; -X leaves out the owner and
  # the extra times, and the times inside are local, so UTC.
  file(REMOVE ${archive})
  run(sh -c "find '${top}' | sort | TZ=UTC zip -X -9 -q '${archive}' -@")
endif()
message(STATUS "- package: ${archive} generated.")
