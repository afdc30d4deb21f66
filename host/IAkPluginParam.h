#pragma once
// The parameter-object interfaces. Slot order as declared; do not reorder.
// The destructor takes the first slot, or the first two (AkInterfaceDestructor.h).

#include "host/AkInterfaceDestructor.h"
#include "host/IAkPluginMemAlloc.h"

namespace AK {

// Receives single parameter changes, always as a pointer to a 32-bit float.
class IAkRTPCSubscriber {
    AK_INTERFACE_DESTRUCTOR(IAkRTPCSubscriber, public)

public:
    virtual AKRESULT SetParam(AkPluginParamID id, const void* value, AkUInt32 size) = 0;
};

class IAkPluginParam : public IAkRTPCSubscriber {
public:
    virtual IAkPluginParam* Clone(IAkPluginMemAlloc* allocator) = 0;
    virtual AKRESULT Init(IAkPluginMemAlloc* allocator, const void* block, AkUInt32 blockSize) = 0;
    virtual AKRESULT Term(IAkPluginMemAlloc* allocator) = 0;
    virtual AKRESULT SetParamsBlock(const void* block, AkUInt32 blockSize) = 0;
};

}  // namespace AK
