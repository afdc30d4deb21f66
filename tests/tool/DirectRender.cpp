/*
 * Renders audio by calling the plug-in's factories and methods in process, without the tool. The
 * parameter object is created and set first, the effect is then initialised with it, and each
 * block goes through Execute in one reused buffer. Interleaved samples are split into one run per
 * channel for the plug-in and woven back afterwards.
 */
#include "tests/tool/DirectRender.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "host/IAkPlugin.h"
#include "hostkit/TrackingAllocator.h"
#include "tests/support/PluginRecord.h"

namespace quorbel::tooltest {

namespace {

class Context final : public AK::IAkEffectPluginContext {};

}  // namespace

Audio renderDirect(const Audio& input, const DirectSettings& settings, AkUInt16 blockSize)
{
    // The copy sets the size, rate and channels of the result; an early return therefore hands
    // back the input unchanged.
    Audio output = input;
    const AK::PluginRegistration* record = test::loadedRecord(QUORBEL_PLUGIN_PATH);
    if (record == nullptr) return output;

    hostkit::TrackingAllocator allocator(hostkit::Bookkeeping::LiveBlocks);
    AK::IAkPluginParam* params = record->pCreateParamFunc(&allocator);
    EXPECT_NE(params, nullptr);
    if (params == nullptr) return output;
    if (settings.initBlock != nullptr) {
        // The size passed is fixed at 76, so the block must hold at least that many bytes.
        EXPECT_EQ(params->Init(&allocator, settings.initBlock->data(), 76), AK_Success);
    } else {
        EXPECT_EQ(params->Init(&allocator, nullptr, 0), AK_Success);
    }
    for (const auto& [id, value] : settings.changes) {
        EXPECT_EQ(params->SetParam(id, &value, sizeof value), AK_Success) << "ID " << id;
    }

    auto* effect = static_cast<AK::IAkInPlaceEffectPlugin*>(record->pCreateFunc(&allocator));
    EXPECT_NE(effect, nullptr);
    if (effect == nullptr) {
        params->Term(&allocator);
        return output;
    }
    Context context;
    AkAudioFormat format;
    format.uSampleRate = static_cast<AkUInt32>(input.sampleRate);
    format.channelConfig.uNumChannels = static_cast<AkUInt8>(input.channels);
    EXPECT_EQ(effect->Init(&allocator, &context, params, format), AK_Success);

    const auto channels = static_cast<std::size_t>(input.channels);
    std::vector<float> engineBuffer(channels * blockSize);
    std::size_t block = 0;
    for (std::size_t start = 0; start < input.frames(); start += blockSize, ++block) {
        // Changes go in before the Execute of the same index; blocks beyond the list get no
        // further calls.
        if (block < settings.beforeBlock.size()) {
            for (const auto& [id, value] : settings.beforeBlock[block]) {
                EXPECT_EQ(params->SetParam(id, &value, sizeof value), AK_Success) << "ID " << id << " before block " << block;
            }
        }
        // 10007 frames in blocks of 4096 give 4096, 4096 and 1815.
        const std::size_t valid = std::min<std::size_t>(blockSize, input.frames() - start);
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t i = 0; i < valid; ++i) {
                // Channel runs start blockSize apart even in a short block: with blocks of 64,
                // frame 5 of channel 1 is at 69.
                engineBuffer[c * blockSize + i] = input.samples[(start + i) * channels + c];
            }
        }
        AkAudioBuffer buffer;
        buffer.pData = engineBuffer.data();
        buffer.channelConfig.uNumChannels = static_cast<AkUInt8>(channels);
        buffer.uMaxFrames = blockSize;
        buffer.uValidFrames = static_cast<AkUInt16>(valid);
        effect->Execute(&buffer);
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t i = 0; i < valid; ++i) {
                output.samples[(start + i) * channels + c] = engineBuffer[c * blockSize + i];
            }
        }
    }
    // The effect was given `params` at Init, so it ends first. After both, the allocator must hold
    // no live blocks.
    effect->Term(&allocator);
    params->Term(&allocator);
    EXPECT_EQ(allocator.liveCount(), 0u);
    return output;
}

}  // namespace quorbel::tooltest
