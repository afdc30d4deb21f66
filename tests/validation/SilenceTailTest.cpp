// What the effect does with the tail of a sound: a burst of noise, then a
// long silence. The Butterworth bands keep their state away from subnormals
// with their alternating bias; the peaking sections do not, so with bands 1
// and 4 off the side signal's tail decays towards the subnormal range. Where
// the processor can flush subnormals to zero the effect does so while it
// runs, and not one comes out; elsewhere the test counts them.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "SoundEnginePlugin/ScopedFlushToZero.h"
#include "tests/support/QuorbelSession.h"
#include "tests/validation/GuardedBlock.h"
#include "tests/validation/SeededRandom.h"

namespace quorbel::validation {
namespace {

constexpr AkUInt32 kSampleRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000, 384000};
constexpr AkUInt16 kBlockFrames = 4096;
constexpr int kSilentBlocks = 32;

class SilenceTail : public ::testing::TestWithParam<AkUInt32> {};

TEST_P(SilenceTail, PeakingBandsAloneDecayWithoutLeavingTheFiniteRange)
{
    const AkUInt32 sampleRate = GetParam();
    test::QuorbelSession host;
    ASSERT_TRUE(host.start(sampleRate));
    host.set(0, 0.0f);    // band 1 off
    host.set(16, 0.0f);   // band 4 off
    host.set(8, 6.0f);    // band 2: +6 dB at 1000 Hz, Q 1, on side
    host.set(13, -6.0f);  // band 3: -6 dB at 500 Hz, Q 1, on side

    SeededRandom random(sampleRate);
    GuardedBlock noise(2, kBlockFrames, kBlockFrames, GuardedBlock::Content::Noise, random);
    host.execute(noise.buffer);

    std::size_t subnormal = 0;
    std::size_t zero = 0;
    std::size_t zeroInLastBlock = 0;
    std::size_t firstSubnormalFrame = 0;
    for (int b = 0; b < kSilentBlocks; ++b) {
        GuardedBlock silence(2, kBlockFrames, kBlockFrames, GuardedBlock::Content::Silence, random);
        host.execute(silence.buffer);
        ASSERT_TRUE(silence.changesOutsideOutput(false).empty()) << sampleRate << " Hz, silent block " << b;
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < kBlockFrames; ++i) {
                const float sample = silence.channel(c)[i];
                ASSERT_TRUE(std::isfinite(sample)) << sampleRate << " Hz, silent block " << b << ", frame " << i;
                if (std::fpclassify(sample) == FP_SUBNORMAL && subnormal++ == 0) {
                    firstSubnormalFrame = static_cast<std::size_t>(b) * kBlockFrames + i;
                }
                if (sample == 0.0f) ++zero;
                if (sample == 0.0f && b == kSilentBlocks - 1) ++zeroInLastBlock;
            }
        }
    }
    const std::size_t total = 2u * kSilentBlocks * kBlockFrames;
    RecordProperty("subnormalSamples", static_cast<int>(subnormal));
    std::cout << "silence tail at " << sampleRate << " Hz: " << subnormal << " subnormal and " << zero
              << " zero of " << total << " samples";
    if (subnormal > 0) std::cout << ", the first at frame " << firstSubnormalFrame << " of the silence";
    std::cout << "\n";
    if (ScopedFlushToZero::available()) {
        EXPECT_EQ(subnormal, 0u) << sampleRate << " Hz";
        EXPECT_EQ(zeroInLastBlock, 2u * kBlockFrames) << sampleRate << " Hz: the tail has not settled at zero";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SilenceTail, ::testing::ValuesIn(kSampleRates),
                         [](const ::testing::TestParamInfo<AkUInt32>& info) {
                             return "rate" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace quorbel::validation
