#pragma once
// A test host that drives the built plug-in library the way the engine does:
// load it, find the record through g_pAKPluginList, create the parameter
// object and the effect through the record's factories with a tracking
// allocator, and hand the effect blocks in the engine's buffer layout.

#include <cstdint>
#include <vector>

#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"
#include "host/PluginRegistration.h"
#include "tools/hostkit/PluginLibrary.h"
#include "tools/hostkit/TrackingAllocator.h"

namespace quorbel::test {

// The library, loaded once for the whole test program; null with a test
// failure when it cannot be loaded or has no Quorbel record.
hostkit::PluginLibrary& pluginLibrary();
const AK::PluginRegistration* pluginRecord();

class TestContext final : public AK::IAkEffectPluginContext {};

// Samples in the engine's layout: channel c starts c * maxFrames after the
// first sample. The buffer points into `samples`, which holds exactly
// channels * maxFrames floats.
class HostBlock {
public:
    HostBlock(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames);
    HostBlock(const HostBlock& other);
    HostBlock& operator=(const HostBlock& other);

    // Uniform noise in [-1, 1) in every sample, the tail included.
    static HostBlock noise(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames, unsigned seed);

    float* channel(int c) { return samples.data() + static_cast<std::size_t>(c) * buffer.uMaxFrames; }
    const float* channel(int c) const { return samples.data() + static_cast<std::size_t>(c) * buffer.uMaxFrames; }
    bool sameBits(const HostBlock& other) const;

    std::vector<float> samples;
    AkAudioBuffer buffer;
};

class PluginHost {
public:
    PluginHost() = default;
    ~PluginHost() { end(); }
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // The parameter object from its factory, then Init with the block (none:
    // the defaults). Returns Init's result, or AK_NotImplemented when the
    // factory gave nothing.
    AKRESULT makeParams(const void* block = nullptr, AkUInt32 blockSize = 0);
    // The effect from its factory, then Init with the parameter object.
    // Returns Init's result, or AK_NotImplemented when the factory gave nothing.
    AKRESULT makeEffect(AkUInt32 sampleRate = 48000);
    // Both, with the default settings; false when either Init failed.
    bool start(AkUInt32 sampleRate = 48000);

    AKRESULT set(AkPluginParamID id, float value);
    void allBandsOff();
    void run(HostBlock& block) { effect->Execute(&block.buffer); }
    // Requests the allocator saw while `block` ran.
    std::size_t requestsWhileRunning(HostBlock& block);

    // Term on the effect, then on the parameter object, for those that exist.
    void end();

    hostkit::TrackingAllocator allocator;
    TestContext context;
    AkAudioFormat format{};
    AK::IAkPluginParam* params = nullptr;
    AK::IAkInPlaceEffectPlugin* effect = nullptr;
};

}  // namespace quorbel::test
