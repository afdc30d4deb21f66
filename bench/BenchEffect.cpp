/*
 * Creates the parameter object and the effect through the plug-in's factories and drives them as a
 * host would, ending the process on the first failure. A changed setting is only stored and marked
 * in the parameter object's mask; a stereo block of 0 frames then makes the effect take it up.
 */
#include "bench/BenchEffect.h"

#include <cstdlib>
#include <cstdio>

#include "SoundEnginePlugin/QuorbelFX.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"

namespace quorbel::bench {

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "quorbel_bench: %s\n", what);
    std::exit(1);
}

void executeEmptyBlock(AK::IAkInPlaceEffectPlugin& effect)
{
    // Room for one frame of two channels, so pData is a real address though no frame is valid.
    float unused[2] = {0.0f, 0.0f};
    AkAudioBuffer empty;
    empty.pData = unused;
    empty.channelConfig.uNumChannels = 2;
    empty.uMaxFrames = 1;
    empty.uValidFrames = 0;
    effect.Execute(&empty);
}

}  // namespace

BenchEffect::BenchEffect(AkUInt32 sampleRate)
{
    params_ = CreateQuorbelFXParams(&allocator_);
    if (params_ == nullptr || params_->Init(&allocator_, nullptr, 0) != AK_Success) fail("no parameter object");
    AK::IAkPlugin* plugin = CreateQuorbelFX(&allocator_);
    if (plugin == nullptr) fail("no effect instance");
    effect_ = static_cast<AK::IAkInPlaceEffectPlugin*>(plugin);
    AkAudioFormat format;
    format.uSampleRate = sampleRate;
    format.channelConfig.uNumChannels = 2;
    if (effect_->Init(&allocator_, &context_, params_, format) != AK_Success) fail("effect Init failed");
    executeEmptyBlock(*effect_);
}

BenchEffect::~BenchEffect()
{
    // The effect reads the parameter object it got at Init, so it ends first; the allocator, a
    // member, outlives both.
    if (effect_ != nullptr) effect_->Term(&allocator_);
    if (params_ != nullptr) params_->Term(&allocator_);
}

void BenchEffect::set(AkPluginParamID id, float value)
{
    if (params_->SetParam(id, &value, sizeof value) != AK_Success) fail("SetParam refused");
}

void BenchEffect::apply(std::initializer_list<std::pair<AkPluginParamID, float>> settings)
{
    // Each call only marks its setting, so the one block below applies them all together.
    for (const auto& [id, value] : settings) set(id, value);
    executeEmptyBlock(*effect_);
}

void applySplitSettings(BenchEffect& effect)
{
    // All 22 IDs are given, so nothing set earlier shows through.
    effect.apply({
        {0, 1}, {1, 0}, {2, 6}, {3, 5000}, {4, 1}, {5, 1},     // band 1: high shelf +6 dB on mid
        {6, 1}, {7, 0}, {8, -4}, {9, 1000}, {10, 1},           // band 2: -4 dB at 1 kHz on mid
        {11, 1}, {12, 1}, {13, 3}, {14, 500}, {15, 2},         // band 3: +3 dB at 500 Hz on side
        {16, 1}, {17, 1}, {18, -6}, {19, 120}, {20, 3}, {21, 1},  // band 4: low shelf -6 dB on side
    });
}

// Only the four enable flags change; gains, frequencies and channels keep their values.
void applyAllBandsOff(BenchEffect& effect) { effect.apply({{0, 0}, {6, 0}, {11, 0}, {16, 0}}); }

}  // namespace quorbel::bench
