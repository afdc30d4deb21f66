// What the controls do beyond passing a value on: the designated bypass
// takes the bands out through the effect's own fades (the four on/off
// settings switched off, as --automate switches them), and the channel and
// type controls reach the effect rounded to their nearest value whatever a
// host's lane sends, in every format.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "plugins/QuorbelPluginParameters.h"
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginTestSupport.h"

namespace quorbel::plugintest {

namespace {

class Controls : public ::testing::TestWithParam<Format> {};

std::string formatLabel(const ::testing::TestParamInfo<Format>& info) { return formatName(info.param); }

constexpr std::uint32_t kBlock = 256;

double secondsAt(std::int64_t block) { return static_cast<double>(block * kBlock) / 48000.0; }

}  // namespace

// Bypassed at the fourth block and back at the twelfth: what the tool renders
// with every band switched off at the one time and on again at the other.
TEST_P(Controls, TheBypassSwitchesTheBandsOffThroughTheirFades)
{
    const std::vector<Setting> settings{{"band2GainDb", 9}, {"band3GainDb", -6}, {"band3Channel", 0},
                                        {"band4Type", 2}, {"band4FrequencyHz", 300}};
    const double off = secondsAt(3);
    const double on = secondsAt(11);
    std::vector<Lane> lanes;
    for (const char* band : {"band1Enabled", "band2Enabled", "band3Enabled", "band4Enabled"}) {
        lanes.push_back({band, {{0.0, 1}, {off, 0}, {on, 1}}});
    }
    tooltest::ScratchFolder folder;
    const tooltest::Audio input = tooltest::testAudio(2, 16 * kBlock, 48000);
    std::vector<std::string> arguments = setArguments(settings);
    const std::vector<std::string> automation = automateArguments(lanes);
    arguments.insert(arguments.end(), automation.begin(), automation.end());
    arguments.insert(arguments.end(), {"--block-size", std::to_string(kBlock)});
    const tooltest::Audio expected = renderWithTool(folder, input, arguments);

    const auto host = openHost(GetParam(), 48000, kBlock);
    ASSERT_TRUE(host->valid()) << host->why();
    for (const Setting& s : settings) host->set(param(s.name).id, s.value);
    const tooltest::Audio actual = render(*host, input, kBlock, [&](std::int64_t frame) {
        if (frame == 3 * kBlock) host->set(plugins::kBypassParameter, 1);
        if (frame == 11 * kBlock) host->set(plugins::kBypassParameter, 0);
    });
    EXPECT_EQ(firstDifference(expected, actual), "");
    // The bands' own controls show what they were: the bypass is apart from them.
    EXPECT_EQ(host->value(param("band2Enabled").id), 1.0);
}

// A linear lane drawn from mid to side, as a DAW draws one across a channel
// control: the effect switches where the lane crosses one half, and not
// before it reaches 1. And values between the types go to the nearest type.
TEST_P(Controls, ChannelAndTypeTakeTheNearestValueOfWhatALaneSends)
{
    constexpr int kBlocks = 12;
    // Block b sends b / 11 on band4Channel: 0, 0.09, ..., 0.45, 0.55, ..., 1.
    const std::int64_t firstSide = 6;
    // Types between whole values, sent once before the first block.
    const std::vector<Setting> between{{"band1Type", 2.4f}, {"band4Type", 0.51f}, {"band1Channel", 0.6f}};
    const std::vector<Setting> nearest{{"band1Type", 2}, {"band4Type", 1}, {"band1Channel", 1}};

    tooltest::ScratchFolder folder;
    const tooltest::Audio input = tooltest::testAudio(2, kBlocks * kBlock, 48000);
    std::vector<std::string> arguments = setArguments(nearest);
    const std::vector<std::string> automation =
        automateArguments({{"band4Channel", {{0.0, 0}, {secondsAt(firstSide), 1}}}});
    arguments.insert(arguments.end(), automation.begin(), automation.end());
    arguments.insert(arguments.end(), {"--block-size", std::to_string(kBlock)});
    const tooltest::Audio expected = renderWithTool(folder, input, arguments);

    const auto host = openHost(GetParam(), 48000, kBlock);
    ASSERT_TRUE(host->valid()) << host->why();
    for (const Setting& s : between) host->set(param(s.name).id, s.value);
    const tooltest::Audio actual = render(*host, input, kBlock, [&](std::int64_t frame) {
        host->set(param("band4Channel").id, static_cast<float>(frame / kBlock) / (kBlocks - 1));
    });
    EXPECT_EQ(firstDifference(expected, actual), "");
}

// The meter's outputs: a run's peak in dBFS at once, then a fall of
// kMeterFallDbPerSecond through silence, down to the floor. With every band
// off the effect passes its input, so the peak is the input's.
TEST_P(Controls, TheMeterShowsEachChannelsPeakAndFallsThroughSilence)
{
    const auto host = openHost(GetParam(), 48000, 480);
    ASSERT_TRUE(host->valid()) << host->why();
    for (const char* band : {"band1Enabled", "band2Enabled", "band3Enabled", "band4Enabled"}) {
        host->set(param(band).id, 0);
    }
    std::vector<float> left(480, 0.5f), right(480, -0.25f), outLeft(480), outRight(480);
    host->process(left.data(), right.data(), outLeft.data(), outRight.data(), 480);
    EXPECT_NEAR(host->value(plugins::kOutputPeakLeft), 20.0 * std::log10(0.5), 1e-3);
    EXPECT_NEAR(host->value(plugins::kOutputPeakRight), 20.0 * std::log10(0.25), 1e-3);
    // One second of silence in 100 runs after the peak's run: 24 dB lower.
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    for (int run = 0; run < 100; ++run) host->process(left.data(), right.data(), outLeft.data(), outRight.data(), 480);
    const double fallen = 20.0 * std::log10(0.5) - plugins::kMeterFallDbPerSecond;
    EXPECT_NEAR(host->value(plugins::kOutputPeakLeft), fallen, 1e-2);
    for (int run = 0; run < 500; ++run) host->process(left.data(), right.data(), outLeft.data(), outRight.data(), 480);
    EXPECT_EQ(host->value(plugins::kOutputPeakLeft), plugins::kMeterFloorDb);
}

INSTANTIATE_TEST_SUITE_P(Formats, Controls, ::testing::Values(Format::Clap, Format::Vst3, Format::Lv2), formatLabel);

}  // namespace quorbel::plugintest
