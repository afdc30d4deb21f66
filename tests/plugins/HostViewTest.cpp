// What each format shows a host: the plug-in's name, maker and category,
// every parameter's name, unit, band group, range and kind, the designated
// bypass, the words for the channel and type values, and the presets (the
// defaults and the showcase of `quorbel demo`, which render as the tool
// renders that preset).

#include <cmath>

#include <gtest/gtest.h>

#include "plugins/QuorbelPluginParameters.h"
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginTestSupport.h"

namespace quorbel::plugintest {

namespace {

// Carries nothing but the format under test. Each case opens its own host, so a value or preset
// changed in one case cannot reach another.
class HostView : public ::testing::TestWithParam<Format> {};

std::string formatLabel(const ::testing::TestParamInfo<Format>& info) { return formatName(info.param); }

}  // namespace

TEST_P(HostView, NamesTheMakerAndFilesItAsAnEqualiser)
{
    const auto host = openHost(GetParam(), 48000, 512);
    // A failed opening has to end the case here: an Lv2Host that stopped early has no ports or
    // instance to ask about, only a reason in why().
    ASSERT_TRUE(host->valid()) << host->why();
    const PluginFacts facts = host->facts();
    EXPECT_EQ(facts.name, "Quorbel");
    EXPECT_EQ(facts.maker, "Quorbel");
    // Each format files an equaliser under its own word, looked up as a substring because a
    // plug-in may list several categories. The LV2 word is the label of the plug-in's class.
    const char* category = GetParam() == Format::Clap ? "equalizer" : GetParam() == Format::Vst3 ? "EQ" : "Equaliser";
    EXPECT_NE(facts.categories.find(category), std::string::npos) << facts.categories;
}

TEST_P(HostView, ShowsEachSettingWithItsNameUnitGroupRangeAndKind)
{
    struct Row {
        const char* setting;
        const char* name;
        const char* unit;  // VST3 and LV2 show one; CLAP has no field for it
        double minimum, maximum, defaultValue;
        bool stepped;
    };
    // The defaults of the type rows are value numbers: 1 for band 1 and 3 for band 4, which
    // NamesTheChannelAndTypeValues expects as "high shelf" and "low shelf".
    const Row rows[] = {
        {"band1Enabled", "Band 1 on", "", 0, 1, 1, true},
        {"band1Channel", "Band 1 channel", "", 0, 1, 1, true},
        {"band1Type", "Band 1 type", "", 0, 3, 1, true},
        {"band1FrequencyHz", "Band 1 frequency", "Hz", 10, 22040, 5000, false},
        {"band2GainDb", "Band 2 gain", "dB", -24, 24, 0, false},
        {"band3Q", "Band 3 Q", "", 0.1, 10, 1, false},
        {"band4Q", "Band 4 Q (unused)", "", 0.1, 10, 1, false},
        {"band4Type", "Band 4 type", "", 0, 3, 3, true},
        {"band4FrequencyHz", "Band 4 frequency", "Hz", 10, 22040, 120, false},
    };
    const auto host = openHost(GetParam(), 48000, 512);
    ASSERT_TRUE(host->valid()) << host->why();
    for (const Row& row : rows) {
        const ParameterInfo info = host->info(param(row.setting).id);
        EXPECT_EQ(info.name, row.name);
        if (GetParam() != Format::Clap) {
            EXPECT_EQ(info.unit, row.unit) << row.setting;
        }
        // The tolerance scales with the maximum because a host may read these numbers as floats,
        // as Lv2Host does: 0.1 is then about 1.5e-9 off, well inside the 1e-5 allowed for a
        // maximum of 10.
        EXPECT_NEAR(info.minimum, row.minimum, 1e-6 * row.maximum) << row.setting;
        EXPECT_NEAR(info.maximum, row.maximum, 1e-6 * row.maximum) << row.setting;
        EXPECT_NEAR(info.defaultValue, row.defaultValue, 1e-6 * row.maximum) << row.setting;
        EXPECT_EQ(info.stepped, row.stepped) << row.setting;
        EXPECT_FALSE(info.bypass) << row.setting;
    }
    // Each band's settings in the band's group (VST3 shows none).
    if (GetParam() != Format::Vst3) {
        for (const ParamInfo& p : kParams) {
            const std::string group = host->info(p.id).group;
            const int band = plugins::bandOf(p);
            // For band 2 this gives "Band 2" in LV2, the group's own name, and "band2/" followed
            // by the setting's name in CLAP, where the group is a path.
            const std::string expected = GetParam() == Format::Lv2 ? "Band " + std::to_string(band)
                                                                   : "band" + std::to_string(band) + "/" + p.name;
            EXPECT_EQ(group, expected) << p.name;
        }
    }
}

TEST_P(HostView, OffersTheBypassAsTheFormatsOwnAndNothingElse)
{
    const auto host = openHost(GetParam(), 48000, 512);
    ASSERT_TRUE(host->valid()) << host->why();
    for (std::uint32_t index = 0; index < plugins::kBypassParameter; ++index) {
        EXPECT_FALSE(host->info(index).bypass) << index;
    }
    const ParameterInfo bypass = host->info(plugins::kBypassParameter);
    EXPECT_TRUE(bypass.bypass);
    EXPECT_TRUE(bypass.stepped);
    // Zero means the plug-in is processing. The LV2 port has the opposite sense, and Lv2Host turns
    // it over, so one figure holds for all three formats.
    EXPECT_EQ(host->value(plugins::kBypassParameter), 0.0);
}

TEST_P(HostView, NamesTheChannelAndTypeValues)
{
    struct Row {
        const char* setting;
        double value;
        const char* text;
    };
    const Row rows[] = {
        {"band2Channel", 0, "mid"},       {"band2Channel", 1, "side"},       {"band1Type", 0, "low pass"},
        {"band1Type", 1, "high shelf"},   {"band4Type", 2, "high pass"},     {"band4Type", 3, "low shelf"},
    };
    const auto host = openHost(GetParam(), 48000, 512);
    ASSERT_TRUE(host->valid()) << host->why();
    for (const Row& row : rows) EXPECT_EQ(host->text(param(row.setting).id, row.value), row.text) << row.setting;
}

TEST_P(HostView, ListsThePresetsAndTheShowcaseRendersAsTheTools)
{
    const auto host = openHost(GetParam(), 48000, 512);
    ASSERT_TRUE(host->valid()) << host->why();
    const PluginFacts facts = host->facts();
    // CLAP is expected to list no presets and to refuse the load, so the comparison with the tool
    // runs for VST3 and LV2 only.
    if (GetParam() == Format::Clap) {
        EXPECT_TRUE(facts.presets.empty());
        EXPECT_FALSE(host->loadPreset(1));
        return;
    }
    // The order counts as much as the names, since index 1 is loaded next. In LV2 the order comes
    // from sorting the preset URIs.
    ASSERT_EQ(facts.presets, (std::vector<std::string>{"Defaults", "Showcase (quorbel demo)"}));
    ASSERT_TRUE(host->loadPreset(1));

    tooltest::ScratchFolder folder;
    const tooltest::ToolResult demo = tooltest::runQuorbel({"demo", "--out", folder.file("demo")});
    // This run writes the preset.json that the tool reads below; without it there is nothing to
    // compare.
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    const tooltest::Audio input = tooltest::testAudio(2, 4096, 48000);
    const tooltest::Audio expected =
        renderWithTool(folder, input, {"--preset", folder.file("demo/preset.json"), "--block-size", "512"});
    EXPECT_EQ(firstDifference(expected, render(*host, input, 512)), "");
}

// The five cases above run once per format, 15 tests in all. gtest needs the labels to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, HostView, ::testing::Values(Format::Clap, Format::Vst3, Format::Lv2), formatLabel);

}  // namespace quorbel::plugintest
