# Fails unless the static archive defines the registration record and no list
# head, and refers to the host's head. Run as:
#   cmake -DARCHIVE=<libQuorbelFX.a> -DNM=<nm> -P CheckArchive.cmake
execute_process(COMMAND ${NM} ${ARCHIVE} OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${ARCHIVE}: ${errors}")
endif()
set(failures "")
# "0000000000000000 B QuorbelFXRegistration", "                 U g_pAKPluginList"
if(listing MATCHES "(^|\n)[0-9a-fA-F]* *[A-TV-Za-tv-z] _?g_pAKPluginList(\n|$)")
  string(APPEND failures "defines g_pAKPluginList; the host defines the list head\n")
endif()
if(NOT listing MATCHES "(^|\n) *U _?g_pAKPluginList(\n|$)")
  string(APPEND failures "has no reference to the host's g_pAKPluginList\n")
endif()
if(NOT listing MATCHES "(^|\n)[0-9a-fA-F]+ [BDbd] _?QuorbelFXRegistration(\n|$)")
  string(APPEND failures "does not define the record QuorbelFXRegistration\n")
endif()
if(failures)
  message(FATAL_ERROR "${ARCHIVE}:\n${failures}")
endif()
message(STATUS "${ARCHIVE} defines QuorbelFXRegistration and leaves g_pAKPluginList to the host")
