# Fails unless a Windows program asks for the defences that Windows gives every program that asks:
# ASLR (DYNAMIC_BASE) with the full 64-bit range (HIGH_ENTROPY_VA) and DEP (NX_COMPAT).
#   cmake -DOBJDUMP=objdump -DPROGRAM=program.exe -P check_windows_defences.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the headers of ${PROGRAM}")
endif()
string(REGEX MATCH "DllCharacteristics[^\n]*\n(\t+[A-Z_]+\n)*" characteristics "${headers}")
foreach(defence HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
  if(NOT characteristics MATCHES "\t${defence}\n")
    message(FATAL_ERROR "${PROGRAM} does not ask for ${defence}:\n${characteristics}")
  endif()
endforeach()
