#pragma once
// The effect interfaces. The order of the virtual operations is the order of
// their slots in the table the engine calls through; do not reorder. The
// destructor takes the first slot, or the first two (AkInterfaceDestructor.h).

#include "host/AkAudioBuffer.h"
#include "host/AkAudioFormat.h"
#include "host/AkInterfaceDestructor.h"
#include "host/AkPluginInfo.h"
#include "host/IAkPluginMemAlloc.h"

namespace AK {

class IAkPluginParam;

// The engine's services for an effect instance. Quorbel keeps it and never
// calls it, so it declares nothing further here.
class IAkEffectPluginContext {
    AK_INTERFACE_DESTRUCTOR(IAkEffectPluginContext, protected)
};

class IAkPlugin {
    AK_INTERFACE_DESTRUCTOR(IAkPlugin, public)

public:
    virtual AKRESULT Term(IAkPluginMemAlloc* allocator) = 0;
    virtual AKRESULT Reset() = 0;
    virtual AKRESULT GetPluginInfo(AkPluginInfo& info) = 0;
    virtual bool SupportMediaRelocation() const { return false; }
    virtual AKRESULT RelocateMedia(AkUInt8* /*newLocation*/, AkUInt8* /*oldLocation*/)
    {
        return AK_NotImplemented;
    }
};

// An effect that processes the engine's buffer in place.
class IAkInPlaceEffectPlugin : public IAkPlugin {
public:
    virtual AKRESULT Init(IAkPluginMemAlloc* allocator, IAkEffectPluginContext* context,
                          IAkPluginParam* params, AkAudioFormat& format) = 0;
    virtual void Execute(AkAudioBuffer* buffer) = 0;
    virtual AKRESULT TimeSkip(AkUInt32 frames) = 0;
};

}  // namespace AK
