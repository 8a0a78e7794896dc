# Reads the import table of PROGRAM with OBJDUMP and fails unless it is a 32-bit console
# program that needs only DLLs that every Windows has.
#
#   cmake -DOBJDUMP=... -DPROGRAM=... -P check_imports.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${status}")
endif()

foreach(want "file format pei-i386" "Magic[ \t]+010b[ \t]+\\(PE32\\)"
             "Subsystem[ \t]+00000003[ \t]+\\(Windows CUI\\)")
  if(NOT headers MATCHES "${want}")
    message(FATAL_ERROR "${PROGRAM} is not a 32-bit x86 console program: no '${want}'")
  endif()
endforeach()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} shows no import table")
endif()
list(TRANSFORM imports REPLACE "^DLL Name: " "")
set(foreign "")
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    list(APPEND foreign "${dll}")
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} needs DLLs that a clean Windows lacks: ${foreign}")
endif()
message(STATUS "${PROGRAM} imports only: ${imports}")
