#pragma once
// The mid and side signals of one stereo block, in two buffers from the
// host's allocator of one float per valid frame: mid = (left + right) k and
// side = (left - right) k, and back the same way. Both buffers exist only
// inside one Execute; between blocks both are null.

#include "host/AkAudioBuffer.h"
#include "host/IAkPluginMemAlloc.h"

namespace quorbel {

class MidSideScratch {
public:
    // The block's two channels into mid and side; false, with nothing
    // obtained kept, when a buffer the block needs cannot be obtained.
    bool encode(AK::IAkPluginMemAlloc& allocator, const AkAudioBuffer& buffer, AkUInt32 frames);
    // Mid and side back into the block's two channels, and both buffers back
    // to the allocator.
    void decode(AK::IAkPluginMemAlloc& allocator, AkAudioBuffer& buffer, AkUInt32 frames);

    float* mid() const { return mid_; }
    float* side() const { return side_; }

private:
    void release(AK::IAkPluginMemAlloc& allocator);

    float* mid_ = nullptr;
    float* side_ = nullptr;
};

}  // namespace quorbel
