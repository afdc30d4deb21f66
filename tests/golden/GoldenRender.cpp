/*
 * Renders one golden case through the plug-in in blocks of a given size and returns a hash of the
 * output. The parameter object gets its defaults and the case's changes before the effect is made,
 * so the first block already runs with them. The signal is cut into blocks, processed in place and
 * hashed, and at the end both objects are ended and the allocator must be empty.
 */
#include "tests/golden/GoldenRender.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"
#include "tools/hostkit/TrackingAllocator.h"

namespace quorbel::golden {

namespace {
class Context final : public AK::IAkEffectPluginContext {};
}  // namespace

// blockSize must not be 0, or the render loop would not advance. output may be null; otherwise it
// is cleared and filled with interleaved samples.
std::uint64_t renderGoldenCase(const AK::PluginRegistration& record, const GoldenCase& golden, AkUInt16 blockSize,
                               std::vector<float>* output)
{
    SCOPED_TRACE(testing::Message() << golden.name << ", blocks of " << blockSize << " frames");
    hostkit::TrackingAllocator allocator;
    Context context;
    AK::IAkPluginParam* params = record.pCreateParamFunc(&allocator);
    EXPECT_EQ(params->Init(&allocator, nullptr, 0), AK_Success);
    for (const auto& [id, value] : golden.changes) EXPECT_EQ(params->SetParam(id, &value, sizeof value), AK_Success);
    auto* effect = static_cast<AK::IAkInPlaceEffectPlugin*>(record.pCreateFunc(&allocator));
    AkAudioFormat format;
    format.uSampleRate = golden.sampleRate;
    format.channelConfig.uNumChannels = 2;
    EXPECT_EQ(effect->Init(&allocator, &context, params, format), AK_Success);

    const std::vector<float> signal = goldenSignal(kGoldenFrames);
    std::vector<float> planes(2 * static_cast<std::size_t>(blockSize));
    AkAudioBuffer buffer;
    buffer.pData = planes.data();
    buffer.channelConfig.uNumChannels = 2;
    buffer.uMaxFrames = blockSize;
    OutputHash hash;
    if (output != nullptr) output->clear();
    for (std::size_t start = 0; start < kGoldenFrames; start += blockSize) {
        // The last block may be shorter; its channels still lie blockSize samples apart.
        const std::size_t frames = std::min<std::size_t>(blockSize, kGoldenFrames - start);
        for (std::size_t i = 0; i < frames; ++i) {
            planes[i] = signal[2 * (start + i)];
            planes[blockSize + i] = signal[2 * (start + i) + 1];
        }
        buffer.uValidFrames = static_cast<AkUInt16>(frames);
        effect->Execute(&buffer);
        for (std::size_t i = 0; i < frames; ++i) {
            // Hashing left and right frame by frame keeps the order of samples independent of the
            // block size, so one recorded hash can serve several sizes.
            hash.add(planes[i]);
            hash.add(planes[blockSize + i]);
            if (output != nullptr) {
                output->push_back(planes[i]);
                output->push_back(planes[blockSize + i]);
            }
        }
    }
    EXPECT_EQ(effect->Term(&allocator), AK_Success);
    EXPECT_EQ(params->Term(&allocator), AK_Success);
    EXPECT_EQ(allocator.liveCount(), 0u);
    return hash.value();
}

}  // namespace quorbel::golden
