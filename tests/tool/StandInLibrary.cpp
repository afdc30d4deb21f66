// Libraries that look like plug-in libraries but are not Quorbel, for the
// tool's loading errors. Built four times:
//   QUORBEL_STAND_IN_NO_LIST    exports no g_pAKPluginList at all
//   QUORBEL_STAND_IN_OTHER      registers a different plug-in ID only
//   QUORBEL_STAND_IN_REFUSING   registers Quorbel's IDs with factories that
//                               create nothing
//   QUORBEL_STAND_IN_LOOPING    registers Quorbel's IDs and another record
//                               whose pNext leads back to Quorbel's: a list
//                               that never ends

#include "host/PluginExport.h"
#include "host/PluginRegistration.h"

#if defined(QUORBEL_STAND_IN_NO_LIST)

AK_PLUGIN_EXPORT int quorbelStandInWithoutList = 0;

#else

AK_PLUGIN_EXPORT AK::PluginRegistration* g_pAKPluginList = nullptr;

namespace {

AK::IAkPlugin* createNoEffect(AK::IAkPluginMemAlloc*) { return nullptr; }
AK::IAkPluginParam* createNoParams(AK::IAkPluginMemAlloc*) { return nullptr; }

#if defined(QUORBEL_STAND_IN_OTHER)
constexpr AkUInt32 kRegisteredPluginID = 25569;
#else
constexpr AkUInt32 kRegisteredPluginID = 25568;
#endif

AK::PluginRegistration registration(g_pAKPluginList, AkPluginTypeEffect, 64, kRegisteredPluginID, createNoEffect,
                                    createNoParams);

#if defined(QUORBEL_STAND_IN_LOOPING)
// Pushed in front of Quorbel's record, which then points back at it.
AK::PluginRegistration another(g_pAKPluginList, AkPluginTypeEffect, 64, 25569, createNoEffect, createNoParams);
const bool looped = (registration.pNext = &another, true);
#endif

}  // namespace

#endif
