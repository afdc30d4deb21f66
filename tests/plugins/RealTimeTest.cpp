// The plug-in's processing call stays off the heap in every format: new
// shapes, channel moves, bands switched, the bypass, values past the ranges
// and every kind of block length, with the whole process's allocator
// watched around the call alone (the host's own work is outside it).

#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "plugins/QuorbelPluginParameters.h"
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginTestSupport.h"
#include "tests/support/HeapWatch.h"

namespace quorbel::plugintest {

namespace {

class RealTime : public ::testing::TestWithParam<Format> {};

// What the heap watch saw around the plug-in's processing calls.
std::size_t heapCalls = 0;
validation::heapwatch::Sighting firstHeapCall;

void watchHeap(void (*call)(void*), void* context)
{
    {
        validation::heapwatch::Armed armed;
        call(context);
    }
    const validation::heapwatch::Sighting seen = validation::heapwatch::lastSighting();
    if (heapCalls == 0 && seen.calls > 0) firstHeapCall = seen;
    heapCalls += seen.calls;
}

std::string formatLabel(const ::testing::TestParamInfo<Format>& info) { return formatName(info.param); }

}  // namespace

// The watch is real: it sees an allocation and its release (called through
// a pointer the compiler cannot see through, so that neither is elided).
TEST(HeapWatch, SeesAnAllocationAndItsRelease)
{
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    {
        validation::heapwatch::Armed armed;
        release(allocate(100));
    }
    EXPECT_EQ(validation::heapwatch::lastSighting().calls, 2u);
    EXPECT_EQ(validation::heapwatch::lastSighting().firstSize, 100u);
}

TEST_P(RealTime, ProcessingMakesNoHeapCall)
{
    constexpr std::uint32_t kMaxFrames = 4096;
    const auto host = openHost(GetParam(), 48000, kMaxFrames);
    ASSERT_TRUE(host->valid()) << host->why();
    const tooltest::Audio input = tooltest::testAudio(2, 3 * kMaxFrames, 48000);
    std::vector<float> outLeft(kMaxFrames), outRight(kMaxFrames);
    std::vector<float> left(kMaxFrames), right(kMaxFrames);
    for (std::uint32_t i = 0; i < kMaxFrames; ++i) {
        left[i] = input.samples[2 * i];
        right[i] = input.samples[2 * i + 1];
    }
    // One block first, so that the effect exists: its making is not "run".
    host->process(left.data(), right.data(), outLeft.data(), outRight.data(), 64);
    heapCalls = 0;
    host->watchProcessing(watchHeap);

    // What each block changes before it runs, and the block's length.
    struct Step {
        std::uint32_t frames;
        std::vector<Setting> changes;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const bool anyFloat = GetParam() != Format::Vst3;  // VST3 sends normalised values within the range
    const std::vector<Step> steps{
        {1, {{"band1Type", 0}}},
        {7, {{"band1Type", 2}, {"band1Channel", 0}}},
        {64, {{"band4Type", 1}, {"band4Channel", 0}, {"band2GainDb", 12}}},
        {4096, {{"band2Enabled", 0}, {"band3Enabled", 0}}},
        {333, {{"band2Enabled", 1}, {"band3GainDb", -12}, {"band3Q", 6}}},
        {1024, {{"band1Type", 3}, {"band1FrequencyHz", 40}, {"band4Type", 0}, {"band4FrequencyHz", 15000}}},
        {2, {{"band2FrequencyHz", 21000}, {"band2Q", 0.1f}}},
        {4096, {{"band1Channel", 1}, {"band4Channel", 1}, {"band3Channel", 0}}},
        {500, {{"band2GainDb", anyFloat ? inf : 24}, {"band3Q", anyFloat ? std::nanf("") : 10}}},
        {500, {{"band2GainDb", anyFloat ? 1e30f : -24}, {"band1Type", anyFloat ? 7.0f : 1.0f}}},
        {4096, {{"band1Channel", 0}, {"band2GainDb", 3}, {"band3Q", 1}}},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Step& step : steps) {
            for (const Setting& s : step.changes) host->set(param(s.name).id, s.value);
            host->process(left.data(), right.data(), outLeft.data(), outRight.data(), step.frames);
        }
        host->set(plugins::kBypassParameter, round == 0 ? 1.0f : 0.0f);
        host->process(left.data(), right.data(), outLeft.data(), outRight.data(), 256);
    }
    EXPECT_EQ(heapCalls, 0u) << formatName(GetParam()) << ": the first was "
                             << (firstHeapCall.first != nullptr ? firstHeapCall.first : "?") << " of "
                             << firstHeapCall.firstSize << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Formats, RealTime, ::testing::Values(Format::Clap, Format::Vst3, Format::Lv2), formatLabel);

}  // namespace quorbel::plugintest
