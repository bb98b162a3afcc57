# Run by CPack on the staged files before it packs them: every mode as on a machine with umask 022.
execute_process(COMMAND chmod -R u=rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot set the modes of ${CPACK_TEMPORARY_DIRECTORY}")
endif()
