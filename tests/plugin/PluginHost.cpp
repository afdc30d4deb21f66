/*
 * Drives the built plugin the way a host does: load the library, find its registration record,
 * create the parameters and the effect through the record's functions, then run blocks through
 * them. The library is shared by all hosts, while each PluginHost owns its parameters and effect.
 * The parameters must exist before the effect, whose Init receives them, and end() releases the
 * two in reverse order.
 */
#include "tests/plugin/PluginHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "SoundEnginePlugin/QuorbelFXIds.h"

namespace quorbel::test {

hostkit::PluginLibrary& pluginLibrary()
{
    static hostkit::PluginLibrary library;
    // The library is opened on first use and kept. After a failed open, each later call tries
    // again and records another failure, and the caller still gets a reference, so it has to ask
    // isOpen().
    if (!library.isOpen() && !library.open(QUORBEL_PLUGIN_PATH)) ADD_FAILURE() << library.error();
    return library;
}

const AK::PluginRegistration* pluginRecord()
{
    hostkit::PluginLibrary& library = pluginLibrary();
    if (!library.isOpen()) return nullptr;
    const AK::PluginRegistration* record = library.find(kPluginType, kCompanyID, kPluginID);
    // The failure is recorded here, so callers only need to pass on the null.
    if (record == nullptr) ADD_FAILURE() << library.error();
    return record;
}

HostBlock::HostBlock(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames)
    : samples(static_cast<std::size_t>(channels) * maxFrames, 0.0f)
{
    // Storage covers maxFrames for each channel, not just the valid frames: 2 channels of 512 take
    // 1024 floats.
    buffer.pData = samples.empty() ? nullptr : samples.data();
    buffer.channelConfig.uNumChannels = channels;
    buffer.uMaxFrames = maxFrames;
    buffer.uValidFrames = validFrames;
}

HostBlock::HostBlock(const HostBlock& other) : samples(other.samples), buffer(other.buffer)
{
    // The copied buffer still points into the other block's samples and must be turned to this
    // block's own.
    buffer.pData = samples.empty() ? nullptr : samples.data();
}

HostBlock& HostBlock::operator=(const HostBlock& other)
{
    samples = other.samples;
    buffer = other.buffer;
    buffer.pData = samples.empty() ? nullptr : samples.data();
    return *this;
}

HostBlock HostBlock::noise(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames, unsigned seed)
{
    HostBlock block(channels, maxFrames, validFrames);
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    // Frames beyond validFrames get noise too, so sameBits can reveal a write past the valid part.
    for (float& s : block.samples) s = sample(generator);
    return block;
}

bool HostBlock::sameBits(const HostBlock& other) const
{
    // The sizes are compared first, so memcmp cannot read past the shorter block.
    return samples.size() == other.samples.size() &&
           std::memcmp(samples.data(), other.samples.data(), samples.size() * sizeof(float)) == 0;
}

AKRESULT PluginHost::makeParams(const void* block, AkUInt32 blockSize)
{
    const AK::PluginRegistration* record = pluginRecord();
    if (record == nullptr) return AK_NotImplemented;
    // Stored in the member before Init, so end() can release the object even when Init fails.
    params = record->pCreateParamFunc(&allocator);
    if (params == nullptr) return AK_NotImplemented;
    return params->Init(&allocator, block, blockSize);
}

AKRESULT PluginHost::makeEffect(AkUInt32 sampleRate)
{
    const AK::PluginRegistration* record = pluginRecord();
    if (record == nullptr) return AK_NotImplemented;
    // The engine knows from the record's type that this is an in-place effect.
    effect = static_cast<AK::IAkInPlaceEffectPlugin*>(record->pCreateFunc(&allocator));
    if (effect == nullptr) return AK_NotImplemented;
    format.uSampleRate = sampleRate;
    format.channelConfig.uNumChannels = 2;
    return effect->Init(&allocator, &context, params, format);
}

bool PluginHost::start(AkUInt32 sampleRate)
{
    // If the parameters fail, the effect is not created.
    return makeParams() == AK_Success && makeEffect(sampleRate) == AK_Success;
}

AKRESULT PluginHost::set(AkPluginParamID id, float value) { return params->SetParam(id, &value, sizeof value); }

void PluginHost::allBandsOff()
{
    for (const AkPluginParamID enable : {0, 6, 11, 16}) set(enable, 0.0f);
}

std::size_t PluginHost::requestsWhileRunning(HostBlock& block)
{
    const std::size_t before = allocator.requestCount();
    run(block);
    return allocator.requestCount() - before;
}

void PluginHost::end()
{
    // Clearing the pointers makes a second call do nothing.
    if (effect != nullptr) {
        EXPECT_EQ(effect->Term(&allocator), AK_Success);
    }
    effect = nullptr;
    if (params != nullptr) {
        EXPECT_EQ(params->Term(&allocator), AK_Success);
    }
    params = nullptr;
}

}  // namespace quorbel::test
