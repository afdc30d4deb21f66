#pragma once
// The effect as the engine makes it: the parameter object and the instance
// from their factories, initialised for a 48 kHz stereo stream with the
// default settings, and one block run so the rebuild after Init is behind.

#include <initializer_list>
#include <utility>

#include "bench/MallocAllocator.h"
#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"

namespace quorbel::bench {

class BenchEffect {
public:
    explicit BenchEffect(AkUInt32 sampleRate = 48000);
    ~BenchEffect();
    BenchEffect(const BenchEffect&) = delete;
    BenchEffect& operator=(const BenchEffect&) = delete;

    void set(AkPluginParamID id, float value);
    // Several settings, then one block of 0 frames to carry out the rebuild.
    void apply(std::initializer_list<std::pair<AkPluginParamID, float>> settings);

    void execute(AkAudioBuffer& buffer) { effect_->Execute(&buffer); }

private:
    class Context final : public AK::IAkEffectPluginContext {};

    MallocAllocator allocator_;
    Context context_;
    AK::IAkPluginParam* params_ = nullptr;
    AK::IAkInPlaceEffectPlugin* effect_ = nullptr;
};

// Bands 1 and 2 on mid, bands 3 and 4 on side, every gain non-zero.
void applySplitSettings(BenchEffect& effect);
// Every band off: what is left is the mid-side round trip and its scratch.
void applyAllBandsOff(BenchEffect& effect);

}  // namespace quorbel::bench
