# Fails unless a Windows program starts and is defended on a user's machine: it imports no DLL that
# Windows does not bring with it, such as the MinGW-w64 C++ runtime; it names Windows Vista (6.0),
# which has every function it imports, as the oldest it runs on; it may use all the memory that a
# 64-bit Windows gives it (large address aware); and it asks for ASLR (DYNAMIC_BASE) with the full
# 64-bit range (HIGH_ENTROPY_VA, for 64-bit programs) and DEP (NX_COMPAT). With HARDENED, its
# functions are also guarded by the stack protector (their canary, __stack_chk_guard, is in its
# symbol table). objdump's words are read in English, whatever the caller's locale.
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

set(wanted MajorOSystemVersion\t6 MinorOSystemVersion\t0 MajorSubsystemVersion\t6
           MinorSubsystemVersion\t0 "\tlarge address aware" \t+DYNAMIC_BASE \t+NX_COMPAT)
if(headers MATCHES "Magic[ \t]+020b")
  # A 64-bit program (PE32+): only it can have the 64-bit range.
  list(APPEND wanted \t+HIGH_ENTROPY_VA)
endif()
foreach(line IN LISTS wanted)
  if(NOT headers MATCHES "\n${line}\n")
    message(FATAL_ERROR "${PROGRAM} lacks '${line}' in its headers")
  endif()
endforeach()

if(HARDENED)
  execute_process(COMMAND ${OBJDUMP} -t ${PROGRAM} OUTPUT_VARIABLE symbols)
  if(NOT symbols MATCHES "__stack_chk_guard")
    message(FATAL_ERROR "${PROGRAM} has no stack protector")
  endif()
endif()
