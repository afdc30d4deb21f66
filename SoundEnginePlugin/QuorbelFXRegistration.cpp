#include "SoundEnginePlugin/HostAllocation.h"
#include "SoundEnginePlugin/QuorbelFX.h"
#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "host/PluginExport.h"
#include "host/PluginRegistration.h"

namespace quorbel {

AK::IAkPlugin* CreateQuorbelFX(AK::IAkPluginMemAlloc* allocator)
{
    return NewFromHost<QuorbelFX>(*allocator, __FILE__, __LINE__);
}

AK::IAkPluginParam* CreateQuorbelFXParams(AK::IAkPluginMemAlloc* allocator)
{
    return NewFromHost<QuorbelFXParams>(*allocator, __FILE__, __LINE__);
}

}  // namespace quorbel

// The library's one exported symbol: the head of the engine's plug-in list.
// Constant-initialised, so it is null before the record below links itself in.
extern "C" {
AK_PLUGIN_EXPORT AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace {
// Pushed onto the front of the list when the library is loaded.
AK::PluginRegistration registration(g_pAKPluginList, quorbel::kPluginType, quorbel::kCompanyID,
                                    quorbel::kPluginID, &quorbel::CreateQuorbelFX,
                                    &quorbel::CreateQuorbelFXParams);
}  // namespace
