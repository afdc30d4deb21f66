# Fails unless the shared library asks the dynamic linker for nothing named
# g_pAKPluginList: every reference to its list head was bound when it was
# linked, so no other definition in a process can take it over. Run as:
#   cmake -DPLUGIN=<Quorbel.so> -DREADELF=<readelf> -P CheckOwnListBinding.cmake
execute_process(COMMAND ${READELF} --relocs --wide ${PLUGIN}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${PLUGIN}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(bound "")
foreach(line IN LISTS lines)
  if(line MATCHES "g_pAKPluginList")
    string(APPEND bound "  ${line}\n")
  endif()
endforeach()
if(bound)
  message(FATAL_ERROR "${PLUGIN} leaves its list head to the dynamic linker:\n${bound}")
endif()
message(STATUS "${PLUGIN} binds its list head itself")
