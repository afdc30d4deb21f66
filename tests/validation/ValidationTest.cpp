// The validator's pass over the built library: every sample rate and block
// size the engine may use, each with every channel count from 0 to 8. One
// test per rate and block size, so CTest spreads them over its jobs.

#include <gtest/gtest.h>

#include <iostream>
#include <tuple>

#include "tests/validation/ValidationRun.h"

namespace quorbel::validation {
namespace {

constexpr AkUInt32 kSampleRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000, 384000};
constexpr AkUInt16 kBlockSizes[] = {0, 1, 2, 17, 64, 512, 1024, 4096};
constexpr AkUInt8 kMaxChannels = 8;

class Validation : public ::testing::TestWithParam<std::tuple<AkUInt32, AkUInt16>> {};

TEST_P(Validation, EveryChannelCountThroughNoiseSilenceAutomationAndRefusals)
{
    const auto [sampleRate, blockSize] = GetParam();
    ValidationFigures figures;
    for (AkUInt8 channels = 0; channels <= kMaxChannels; ++channels) {
        figures += runCombination(Combination{sampleRate, blockSize, channels});
        if (HasFailure()) break;
    }
    EXPECT_EQ(figures.combinations, kMaxChannels + 1u);
    RecordProperty("combinations", static_cast<int>(figures.combinations));
    RecordProperty("automationSteps", static_cast<int>(figures.automationSteps));
    RecordProperty("failureInjections", static_cast<int>(figures.failureInjections));
    RecordProperty("subnormalSamples", static_cast<int>(figures.subnormalSamples));
    std::cout << "validation at " << sampleRate << " Hz, " << blockSize << " frames: " << figures.summary() << "\n";
}

std::string combinationName(const ::testing::TestParamInfo<Validation::ParamType>& info)
{
    return "rate" + std::to_string(std::get<0>(info.param)) + "_block" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, Validation,
                         ::testing::Combine(::testing::ValuesIn(kSampleRates), ::testing::ValuesIn(kBlockSizes)),
                         combinationName);

}  // namespace
}  // namespace quorbel::validation
