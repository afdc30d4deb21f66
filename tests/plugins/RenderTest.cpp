// Each format's build against `quorbel render` with the same settings, bit
// for bit: static settings at the block lengths hosts use, automation moved
// at block edges as --automate moves it, and a change a host places inside a
// block, which each format applies at a block edge of its own.

#include <algorithm>

#include <gtest/gtest.h>

#include "plugins/QuorbelPluginParameters.h"
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginTestSupport.h"

namespace quorbel::plugintest {

namespace {

using tooltest::Audio;
using tooltest::ScratchFolder;

class EachFormat : public ::testing::TestWithParam<Format> {};

std::string formatLabel(const ::testing::TestParamInfo<Format>& info) { return formatName(info.param); }

std::unique_ptr<FormatHost> open(Format format, double sampleRate, std::uint32_t maxFrames)
{
    std::unique_ptr<FormatHost> host = openHost(format, sampleRate, maxFrames);
    EXPECT_TRUE(host->valid()) << formatName(format) << ": " << host->why();
    return host;
}

// Every setting before the first block, as a host restoring a session does.
void setAll(FormatHost& host, const std::vector<Setting>& settings)
{
    for (const Setting& s : settings) host.set(param(s.name).id, s.value);
}

// The lanes of the LV2 bundle's own tests: every kind of setting, moving
// from its default, some in steps and some in lines.
std::vector<Lane> movingLanes()
{
    return {
        {"band1Type", {{0.0, 1}, {0.06, 2}}},
        {"band2GainDb", {{0.0, 0}, {0.1, 12}}},
        {"band2Q", {{0.0, 1}, {0.05, 1}, {0.13, 4}}},
        {"band3Enabled", {{0.0, 1}, {0.03, 0}, {0.08, 1}}},
        {"band3GainDb", {{0.0, 0}, {0.02, -9}}},
        {"band4Channel", {{0.0, 1}, {0.09, 0}}},
        {"band4FrequencyHz", {{0.0, 120}, {0.12, 900}}},
        {"band4GainDb", {{0.0, 0}, {0.04, 6}}},
    };
}

}  // namespace

TEST_P(EachFormat, RendersWhatTheToolRendersWithStaticSettingsAtEachBlockLength)
{
    struct Case {
        const char* name;
        int sampleRate;
        std::vector<Setting> settings;
    };
    const std::vector<Case> cases{
        {"the defaults", 48000, {}},
        {"low pass on mid, bells on both, 44.1 kHz", 44100,
         {{"band1Type", 0}, {"band1Channel", 0}, {"band1FrequencyHz", 2500}, {"band2GainDb", 9.5f},
          {"band2Q", 3.3f}, {"band3Channel", 0}, {"band3GainDb", -7.25f}, {"band3FrequencyHz", 140.5f},
          {"band4Enabled", 0}}},
        {"high pass on side, a narrow cut, 96 kHz", 96000,
         {{"band4Type", 2}, {"band4FrequencyHz", 85}, {"band2GainDb", -18}, {"band2Q", 8}, {"band2FrequencyHz", 3150},
          {"band1GainDb", 4}, {"band1FrequencyHz", 9000}}},
    };
    const Format format = GetParam();
    ScratchFolder folder;
    for (const Case& c : cases) {
        const Audio input = tooltest::testAudio(2, 9000, c.sampleRate);
        for (const std::uint32_t blockFrames : {1u, 64u, 1000u, 4096u}) {
            std::vector<std::string> arguments = setArguments(c.settings);
            arguments.insert(arguments.end(), {"--block-size", std::to_string(blockFrames)});
            const Audio expected = renderWithTool(folder, input, arguments);
            // Declared at least 64: DPF asserts on a declared block of one frame.
            const auto host = open(format, c.sampleRate, std::max(blockFrames, 64u));
            ASSERT_TRUE(host->valid());
            setAll(*host, c.settings);
            const Audio actual = render(*host, input, blockFrames);
            for (const Setting& s : c.settings) {
                EXPECT_EQ(static_cast<float>(host->value(param(s.name).id)), s.value) << c.name << ": " << s.name;
            }
            EXPECT_EQ(firstDifference(expected, actual), "") << c.name << ", " << blockFrames << "-frame blocks";
        }
    }
}

// Automation as --automate takes it and as a DAW plays it: each lane's value
// at a block's first frame is set before the block.
TEST_P(EachFormat, RendersWhatTheToolRendersWithAutomationAtBlockEdges)
{
    const std::vector<Lane> lanes = movingLanes();
    ScratchFolder folder;
    const Audio input = tooltest::testAudio(2, 7200, 48000);
    for (const std::uint32_t blockFrames : {64u, 1024u}) {
        std::vector<std::string> arguments = automateArguments(lanes);
        arguments.insert(arguments.end(), {"--block-size", std::to_string(blockFrames)});
        const Audio expected = renderWithTool(folder, input, arguments);
        const auto host = open(GetParam(), 48000, blockFrames);
        ASSERT_TRUE(host->valid());
        hostkit::AutomationPlayer automation = player(lanes);
        const Audio actual = render(*host, input, blockFrames, [&](std::int64_t frame) {
            automation.beforeBlock(frame, 48000.0, [&](AkPluginParamID id, float value) { host->set(id, value); });
        });
        EXPECT_EQ(firstDifference(expected, actual), "") << blockFrames << "-frame blocks";
    }
}

// A change placed at frame 100 of the fourth 256-frame block. CLAP hands the
// plug-in all of a block's events before the block, so the change starts
// that block; DPF's VST3 applies a point at offset 0 before the block and a
// later one after it, so it starts the next; an LV2 control port holds one
// value per run, which the host sets before the run.
TEST_P(EachFormat, AppliesAChangeInsideABlockAtTheFormatsBlockEdge)
{
    constexpr std::uint32_t kBlock = 256;
    constexpr std::int64_t kChangedBlock = 3;
    const std::int64_t takesEffect = GetParam() == Format::Vst3 ? kChangedBlock + 1 : kChangedBlock;
    const double at = static_cast<double>(takesEffect * kBlock) / 48000.0;
    // A step at `at`: the last of several points at one time holds from then on.
    const std::vector<Lane> lanes{{"band2GainDb", {{0.0, 0}, {at, 0}, {at, 9}}},
                                  {"band4Type", {{0.0, 3}, {at, 2}}}};
    ScratchFolder folder;
    const Audio input = tooltest::testAudio(2, 8 * kBlock, 48000);
    std::vector<std::string> arguments = automateArguments(lanes);
    arguments.insert(arguments.end(), {"--block-size", std::to_string(kBlock)});
    const Audio expected = renderWithTool(folder, input, arguments);

    const auto host = open(GetParam(), 48000, kBlock);
    ASSERT_TRUE(host->valid());
    const Audio actual = render(*host, input, kBlock, [&](std::int64_t frame) {
        if (frame != kChangedBlock * kBlock) return;
        host->set(param("band2GainDb").id, 9, 100);
        host->set(param("band4Type").id, 2, 100);
    });
    EXPECT_EQ(firstDifference(expected, actual), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat, ::testing::Values(Format::Clap, Format::Vst3, Format::Lv2), formatLabel);

}  // namespace quorbel::plugintest
