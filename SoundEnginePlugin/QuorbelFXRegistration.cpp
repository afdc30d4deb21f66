#include "SoundEnginePlugin/HostAllocation.h"
#include "SoundEnginePlugin/QuorbelFX.h"
#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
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

// Pushed onto the front of g_pAKPluginList when it is initialised: as the
// shared library loads, or with the other static objects of a host that links
// the archive. The list head is defined by whoever links this file, the
// shared library (PluginListHead.cpp) or the host. A plain C name, so that
// QuorbelFXFactory.h can ask the linker for it on every compiler.
extern "C" {
AK::PluginRegistration QuorbelFXRegistration(g_pAKPluginList, quorbel::kPluginType, quorbel::kCompanyID,
                                             quorbel::kPluginID, &quorbel::CreateQuorbelFX,
                                             &quorbel::CreateQuorbelFXParams);
}
