# CPack's External generator: packs the staged files into CPACK_PACKAGE_FILE_NAME.tar.gz or .zip
# (CPACK_V2TOOLS_ARCHIVE_FORMAT), one folder of that name at the top, with bytes that depend on the
# files alone: entries sorted by name, owner and group root, modes rw-r--r-- and rwxr-xr-x, every
# time SOURCE_DATE_EPOCH. Packages go to CPACK_V2TOOLS_PACKAGES_DIRECTORY, apart from CPack's own
# work; after the .tar.gz, the .deb joins them.
set(top ${CPACK_PACKAGE_FILE_NAME})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/archive)
set(epoch $ENV{SOURCE_DATE_EPOCH})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(COPY ${CPACK_TEMPORARY_DIRECTORY}/ DESTINATION ${work}/${top})
# The licence at the top, where whoever unpacks it looks (the .zip has it there already).
if(NOT EXISTS ${work}/${top}/LICENSE AND NOT EXISTS ${work}/${top}/LICENSE.txt)
  file(COPY ${CPACK_V2TOOLS_LICENSE} DESTINATION ${work}/${top})
endif()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${work} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "packing ${top} failed: ${ARGN}")
  endif()
endfunction()

# Modes and times as on every machine, whatever the builder's umask and clock.
run(chmod -R u=rwX,go=rX ${top})
run(find ${top} -exec touch -h -d @${epoch} {} +)

set(packages_directory ${CPACK_V2TOOLS_PACKAGES_DIRECTORY})
file(MAKE_DIRECTORY ${packages_directory})
set(archive ${packages_directory}/${top}.${CPACK_V2TOOLS_ARCHIVE_FORMAT})
file(REMOVE ${archive})
if(CPACK_V2TOOLS_ARCHIVE_FORMAT STREQUAL "zip")
  # Info-ZIP's zip (Debian package zip), given the entries in order; -X leaves out the owner and
  # the extra times, and the times inside are local, so UTC.
  run(sh -c "find '${top}' | LC_ALL=C sort | TZ=UTC zip -X -9 -q '${archive}' -@")
else()
  run(sh -c "tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -cf - '${top}' \
| gzip -9 -n > '${archive}'")
endif()
message(STATUS "- package: ${archive} generated.")

if(CPACK_V2TOOLS_ARCHIVE_FORMAT STREQUAL "tar.gz")
  # Every other package is made before this, this build's .deb just before: see packaging.cmake. CPack gives the
  # .deb's ar members the builder's umask; each becomes 0644, in place (mode field: 8 bytes at 40
  # in each 60-byte member header).
  file(GLOB debs ${CPACK_PACKAGE_DIRECTORY}/v2tools_${CPACK_PACKAGE_VERSION}_*.deb)
  foreach(deb IN LISTS debs)
    get_filename_component(name ${deb} NAME)
    set(copy ${packages_directory}/${name})
    file(COPY_FILE ${deb} ${copy})
    file(SIZE ${copy} size)
    set(at 8)
    while(at LESS size)
      file(READ ${copy} header OFFSET ${at} LIMIT 60)
      string(SUBSTRING "${header}" 48 10 member_size)
      string(STRIP "${member_size}" member_size)
      math(EXPR mode_at "${at} + 40")
      run(sh -c "printf '100644  ' | dd of='${copy}' bs=1 seek=${mode_at} conv=notrunc status=none")
      math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
  endforeach()
endif()
