# Fails unless the plug-in library's dynamic symbol table defines exactly one
# symbol, g_pAKPluginList. Run as: cmake -DPLUGIN=<lib> -DNM=<nm> -P CheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${PLUGIN}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PLUGIN}: ${errors}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "g_pAKPluginList")
  message(FATAL_ERROR "${PLUGIN} exports [${names}]; expected g_pAKPluginList alone:\n${listing}")
endif()
message(STATUS "${PLUGIN} exports g_pAKPluginList alone")
