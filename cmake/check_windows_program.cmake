# Fails unless a Windows program starts and is defended on a user's machine: it imports no DLL that
# Windows does not bring with it, such as the MinGW-w64 C++ runtime; it names Windows Vista (6.0),
# the oldest that has every function it imports, as the oldest it runs on, so that an older one
# refuses it plainly; a 32-bit one may use all the memory that a 64-bit Windows gives it
# (LARGE_ADDRESS_AWARE); and it asks for the defences that Windows gives every program that asks:
# ASLR (DYNAMIC_BASE) with the full 64-bit range (HIGH_ENTROPY_VA, for 64-bit programs) and DEP
# (NX_COMPAT). With HARDENED, its functions are also guarded by the stack protector (their canary,
# __stack_chk_guard, is in its symbol table). objdump's words are read in English, whatever the
# caller's locale.
#   cmake -DOBJDUMP=objdump -DPROGRAM=program.exe [-DHARDENED=ON] -P check_windows_program.cmake
set(ENV{LC_ALL} C)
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

foreach(version OSystemVersion SubsystemVersion)
  if(NOT headers MATCHES "\nMajor${version}[ \t]+6\nMinor${version}[ \t]+0\n")
    message(FATAL_ERROR "${PROGRAM} does not name Windows 6.0 in its ${version}")
  endif()
endforeach()
string(REGEX MATCH "\nCharacteristics[^\n]*\n(\t[^\n]+\n)*" characteristics "${headers}")
if(headers MATCHES "Magic[ \t]+010b" AND NOT characteristics MATCHES "\tlarge address aware\n")
  message(FATAL_ERROR "${PROGRAM} is not large-address-aware:\n${characteristics}")
endif()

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
