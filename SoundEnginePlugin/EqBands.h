#pragma once
// The effect's four bands between blocks: each band's object, the settings
// they were last brought to, and the band chain that runs them, which holds
// every band's coefficients, memory and glide from block to block.

#include "SoundEnginePlugin/BandChain.h"
#include "SoundEnginePlugin/BandStorage.h"
#include "SoundEnginePlugin/EqSettings.h"
#include "host/AkTypes.h"
#include "host/IAkPluginMemAlloc.h"

namespace quorbel {

class EqBands {
public:
    // Every band's object, and the chain as the settings are with nothing to
    // glide from; false when any object could not be obtained.
    bool build(AK::IAkPluginMemAlloc& allocator, const EqSettings& settings, double sampleRate);
    // Every object back to the allocator, and the chain emptied.
    void release(AK::IAkPluginMemAlloc& allocator);
    // Every glide and fade brought to its end and every memory cleared; until
    // the next block a change takes effect at once.
    void reset();
    // Every band brought to the settings (see BandChanges.h).
    void applyChanges(AK::IAkPluginMemAlloc& allocator, const EqSettings& now);
    // The bands over the block's mid and side buffers. Once per block, a
    // memory that is not finite is cleared, so the next block of finite
    // input comes out finite.
    void run(float* mid, float* side, AkUInt32 frames);

private:
    BandChain chain_{};
    BandStorage storage_{};
    EqSettings applied_{};
    double sampleRate_ = 0.0;
    // Whether a block has run since Init or Reset: until then a change has
    // nothing to glide from.
    bool heard_ = false;
};

}  // namespace quorbel
