// Every golden case through the built library, loaded as the engine loads it,
// at every block size: the hash of the output must be the recorded one.
// QUORBEL_GOLDEN_PRINT=1 prints the table of hashes this build gives.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"
#include "tests/golden/GoldenCases.h"
#include "tools/hostkit/PluginLibrary.h"
#include "tools/hostkit/TrackingAllocator.h"

namespace quorbel::golden {
namespace {

class Context final : public AK::IAkEffectPluginContext {};

const AK::PluginRegistration* record()
{
    static hostkit::PluginLibrary library;
    if (!library.isOpen() && !library.open(QUORBEL_PLUGIN_PATH)) return nullptr;
    return library.find(kPluginType, kCompanyID, kPluginID);
}

// The case's signal through a new parameter object and effect, in blocks of
// `blockSize` frames, hashed.
std::uint64_t render(const GoldenCase& golden, AkUInt16 blockSize)
{
    const AK::PluginRegistration* found = record();
    if (found == nullptr) {
        ADD_FAILURE() << "no Quorbel record in " << QUORBEL_PLUGIN_PATH;
        return 0;
    }
    hostkit::TrackingAllocator allocator;
    Context context;
    AK::IAkPluginParam* params = found->pCreateParamFunc(&allocator);
    EXPECT_EQ(params->Init(&allocator, nullptr, 0), AK_Success);
    for (const auto& [id, value] : golden.changes) EXPECT_EQ(params->SetParam(id, &value, sizeof value), AK_Success);
    auto* effect = static_cast<AK::IAkInPlaceEffectPlugin*>(found->pCreateFunc(&allocator));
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
    for (std::size_t start = 0; start < kGoldenFrames; start += blockSize) {
        const std::size_t frames = std::min<std::size_t>(blockSize, kGoldenFrames - start);
        for (std::size_t i = 0; i < frames; ++i) {
            planes[i] = signal[2 * (start + i)];
            planes[blockSize + i] = signal[2 * (start + i) + 1];
        }
        buffer.uValidFrames = static_cast<AkUInt16>(frames);
        effect->Execute(&buffer);
        for (std::size_t i = 0; i < frames; ++i) {
            hash.add(planes[i]);
            hash.add(planes[blockSize + i]);
        }
    }
    EXPECT_EQ(effect->Term(&allocator), AK_Success);
    EXPECT_EQ(params->Term(&allocator), AK_Success);
    EXPECT_EQ(allocator.liveCount(), 0u);
    return hash.value();
}

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 "ull", value);
    return text;
}

TEST(GoldenRender, EveryCaseAtEveryBlockSizeGivesItsRecordedHash)
{
    const char* print = std::getenv("QUORBEL_GOLDEN_PRINT");
    for (const GoldenCase& golden : goldenCases()) {
        for (const AkUInt16 blockSize : kGoldenBlockSizes) {
            const std::uint64_t hash = render(golden, blockSize);
            if (print != nullptr && blockSize == kGoldenBlockSizes[0]) {
                std::printf("%s  %s\n", hex(hash).c_str(), golden.name);
            }
            EXPECT_EQ(hex(hash), hex(golden.hash)) << golden.name << ", blocks of " << blockSize << " frames";
        }
    }
}

}  // namespace
}  // namespace quorbel::golden
