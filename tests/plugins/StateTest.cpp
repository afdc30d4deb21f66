// State that restores exactly what the host shows, and plays what it shows:
// a host of each format saves a session (some settings changed while the
// plug-in ran, one changed while it did not, as a host does to a bypassed or
// suspended plug-in), a fresh instance loads it, and the new instance shows
// the same value for every parameter, bit for bit, and renders what the tool
// renders with those values.

#include <cstring>

#include <gtest/gtest.h>

#include "plugins/QuorbelPluginParameters.h"
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginHosts.h"
#include "tests/plugins/PluginTestSupport.h"

namespace quorbel::plugintest {

namespace {

class StateOf : public ::testing::TestWithParam<Format> {};

std::string formatLabel(const ::testing::TestParamInfo<Format>& info) { return formatName(info.param); }

std::uint32_t bitsOf(double value)
{
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

TEST_P(StateOf, ARestoredSessionShowsAndPlaysWhatWasSaved)
{
    const Format format = GetParam();
    // Values a float holds that few decimals do not, beside plain ones.
    const std::vector<Setting> running{
        {"band1Type", 0},           {"band1Channel", 0},           {"band1FrequencyHz", 4321.0005f},
        {"band2GainDb", -6},        {"band2Q", 2.7182817f},        {"band2FrequencyHz", 1234.5677f},
        {"band3Enabled", 0},        {"band3GainDb", 0.333333343f}, {"band4Type", 2},
        {"band4FrequencyHz", 85.125f}};
    // Changed while the plug-in does not run: the bypassed plug-in.
    const std::vector<Setting> stopped{{"band4GainDb", -3.5f}, {"band2Channel", 0}};

    std::vector<std::uint8_t> state;
    std::vector<double> shown(plugins::kBypassParameter + 1);
    std::vector<double> played(shown.size());
    {
        const auto first = openHost(format, 48000, 512);
        ASSERT_TRUE(first->valid()) << first->why();
        for (const Setting& s : running) first->set(param(s.name).id, s.value);
        std::vector<float> in(512, 0.0f), out(512);
        const std::vector<float> inRight(512, 0.0f);
        std::vector<float> outRight(512);
        first->process(in.data(), inRight.data(), out.data(), outRight.data(), 512);
        for (std::uint32_t index = 0; index < shown.size(); ++index) played[index] = first->value(index);
        for (const Setting& s : stopped) first->setWhileStopped(param(s.name).id, s.value);
        for (std::uint32_t index = 0; index < shown.size(); ++index) shown[index] = first->value(index);
        state = first->saveState();
        ASSERT_FALSE(state.empty());
    }
    // What the host showed: what it played, and the stopped changes too.
    for (const Setting& s : running) {
        EXPECT_EQ(static_cast<float>(shown[param(s.name).id]), s.value) << s.name;
    }
    // DPF's VST3 takes parameter changes in process() alone: a change made
    // on the controller while the plug-in does not run never reaches the
    // component, whose state the host saves. The reload then shows, on both
    // sides, what the plug-in played before.
    std::vector<double> saved = shown;
    if (format == Format::Vst3) {
        saved = played;
    } else {
        for (const Setting& s : stopped) EXPECT_EQ(static_cast<float>(shown[param(s.name).id]), s.value) << s.name;
    }

    const auto restored = openHost(format, 48000, 512);
    ASSERT_TRUE(restored->valid()) << restored->why();
    ASSERT_TRUE(restored->loadState(state));
    std::vector<Setting> shownSettings;
    for (std::uint32_t index = 0; index < shown.size(); ++index) {
        EXPECT_EQ(bitsOf(restored->value(index)), bitsOf(saved[index]))
            << "parameter " << index << ": " << restored->value(index) << " against " << saved[index];
        if (index < plugins::kSettingCount) {
            shownSettings.push_back({kParams[index].name, static_cast<float>(restored->value(index))});
        }
    }
    tooltest::ScratchFolder folder;
    const tooltest::Audio input = tooltest::testAudio(2, 4096, 48000);
    std::vector<std::string> arguments = setArguments(shownSettings);
    arguments.insert(arguments.end(), {"--block-size", "512"});
    const tooltest::Audio expected = renderWithTool(folder, input, arguments);
    EXPECT_EQ(firstDifference(expected, render(*restored, input, 512)), "");
}

#if defined(QUORBEL_HANDWRITTEN_LV2_BUNDLE)
// A session made with the hand-written LV2 bundle (same URI, same control
// symbols) restored into the DPF build: every setting comes back, and plays.
TEST(StateOfAnOlderSession, TheHandWrittenBundlesSessionLoadsIntoTheLv2Build)
{
    const std::vector<Setting> settings{{"band1Type", 0},           {"band1FrequencyHz", 4321.0005f},
                                        {"band2GainDb", -6},        {"band2Q", 2.7182817f},
                                        {"band3Channel", 0},        {"band3GainDb", 0.333333343f},
                                        {"band4Type", 2},           {"band4Enabled", 0}};
    std::vector<std::uint8_t> session;
    {
        const auto older = openLv2Host(QUORBEL_HANDWRITTEN_LV2_BUNDLE, 48000, 512);
        ASSERT_TRUE(older->valid()) << older->why();
        for (const Setting& s : settings) older->setWhileStopped(param(s.name).id, s.value);
        session = older->saveState();
        ASSERT_FALSE(session.empty());
    }
    const auto host = openHost(Format::Lv2, 48000, 512);
    ASSERT_TRUE(host->valid()) << host->why();
    ASSERT_TRUE(host->loadState(session));
    std::vector<Setting> expected;
    for (const ParamInfo& p : kParams) expected.push_back({p.name, p.defaultValue});
    for (const Setting& s : settings) expected[param(s.name).id].value = s.value;
    for (const Setting& s : expected) {
        EXPECT_EQ(bitsOf(host->value(param(s.name).id)), bitsOf(s.value)) << s.name;
    }
    tooltest::ScratchFolder folder;
    const tooltest::Audio input = tooltest::testAudio(2, 4096, 48000);
    std::vector<std::string> arguments = setArguments(settings);
    arguments.insert(arguments.end(), {"--block-size", "512"});
    EXPECT_EQ(firstDifference(renderWithTool(folder, input, arguments), render(*host, input, 512)), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(Formats, StateOf, ::testing::Values(Format::Clap, Format::Vst3, Format::Lv2), formatLabel);

}  // namespace quorbel::plugintest
