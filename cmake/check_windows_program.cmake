# Fails unless a Windows program starts and is defended on a user's machine: it imports no DLL that
# Windows does not bring with it, such as the MinGW-w64 C++ runtime, and it asks for the defences
# that Windows gives every program that asks: ASLR (DYNAMIC_BASE) with the full 64-bit range
# (HIGH_ENTROPY_VA, for 64-bit programs) and DEP (NX_COMPAT). With HARDENED, its functions are also
# guarded by the stack protector (their canary, __stack_chk_guard, is in its symbol table).
#   cmake -DOBJDUMP=objdump -DPROGRAM=program.exe [-DHARDENED=ON] -P check_windows_program.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the headers of ${PROGRAM}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all: not a Windows program?")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|msvcrt|ntdll|advapi32|user32|ucrtbase|api-ms-win-.*)\\.dll$")
    message(FATAL_ERROR "${PROGRAM} imports ${dll}, which Windows does not have")
  endif()
endforeach()

string(REGEX MATCH "DllCharacteristics[^\n]*\n(\t+[A-Z_]+\n)*" characteristics "${headers}")
set(defences DYNAMIC_BASE NX_COMPAT)
if(headers MATCHES "Magic[ \t]+020b")
  # A 64-bit program (PE32+): only it can have the 64-bit range.
  list(APPEND defences HIGH_ENTROPY_VA)
endif()
foreach(defence IN LISTS defences)
  if(NOT characteristics MATCHES "\t${defence}\n")
    message(FATAL_ERROR "${PROGRAM} does not ask for ${defence}:\n${characteristics}")
  endif()
endforeach()

if(HARDENED)
  execute_process(COMMAND ${OBJDUMP} -t ${PROGRAM} OUTPUT_VARIABLE symbols)
  if(NOT symbols MATCHES "__stack_chk_guard")
    message(FATAL_ERROR "${PROGRAM} has no stack protector")
  endif()
endif()
