# Reads a Windows DLL's export and import tables with objdump and fails unless
# it exports exactly EXPORTS (a list of names) and imports only system DLLs:
# the mingw runtimes (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) must have
# been linked in statically, since a host machine does not have them.
#
# SYSTEM_ALSO names further system DLLs a module may import (an editor's
# windowing and OpenGL: user32;gdi32;opengl32;comdlg32).
#
#   cmake -DDLL=<file.dll> -DOBJDUMP=<objdump> -DEXPORTS=<name;...> [-DSYSTEM_ALSO=<name;...>] -P CheckDllTables.cmake
foreach(input DLL OBJDUMP EXPORTS)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "CheckDllTables.cmake needs -D${input}=...")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${DLL}: ${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# The names follow the "[Ordinal/Name Pointer] Table" heading, one a line
# ("\t[   0] g_pAKPluginList"), up to the next blank line.
set(exports "")
set(imports "")
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  elseif(in_names)
    set(in_names FALSE)
  endif()
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    list(APPEND imports "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(failures "")
if(NOT exports STREQUAL EXPORTS)
  string(APPEND failures "exports [${exports}], expected [${EXPORTS}]\n")
endif()
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" name)
  string(REGEX REPLACE "\\.dll$" "" stem "${name}")
  list(FIND SYSTEM_ALSO "${stem}" also)
  if(NOT name MATCHES "^(kernel32|msvcrt|ucrtbase|ntdll|api-ms-win-[a-z0-9-]+)\\.dll$" AND also EQUAL -1)
    string(APPEND failures "imports ${import}, which is not a system DLL\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${DLL}:\n${failures}")
endif()
message(STATUS "${DLL} exports [${exports}] and imports [${imports}]")
