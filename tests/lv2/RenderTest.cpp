// The bundle's output against `quorbel render` with the same settings, bit
// for bit: through lv2apply, a host nobody here wrote, which runs one frame
// per run, and through the lilv host of these tests at the block lengths a
// DAW uses, with controls moved between blocks as `--automate` moves them.

#include <cmath>
#include <fstream>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hostkit/SettingAutomation.h"
#include "tests/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2TestSupport.h"

namespace quorbel::lv2test {

namespace {

using tooltest::Audio;
using tooltest::ScratchFolder;

// One setting as a host sets it and as the tool's --set writes it.
struct Setting {
    const char* symbol;
    float value;
};

const ParamInfo& param(const char* name)
{
    for (const ParamInfo& p : kParams) {
        if (std::string(p.name) == name) return p;
    }
    throw std::invalid_argument(name);
}

std::vector<std::string> setArguments(const std::vector<Setting>& settings)
{
    std::vector<std::string> arguments;
    for (const Setting& s : settings) {
        arguments.push_back("--set");
        arguments.push_back(std::string(s.symbol) + "=" + exactText(s.value));
    }
    return arguments;
}

Audio lv2apply(const ScratchFolder& folder, const Audio& input, const std::vector<Setting>& settings)
{
    const std::string in = writeInput(folder, input, "lv2-input.wav");
    const std::string out = folder.file("lv2-output.wav");
    std::vector<std::string> arguments{"-i", in, "-o", out};
    for (const Setting& s : settings) {
        arguments.insert(arguments.end(), {"-c", s.symbol, exactText(s.value)});
    }
    arguments.push_back(kPluginUri);
    tooltest::RunOptions options;
    // The bundle alone, and the specifications.
    options.environment.push_back(std::string("LV2_PATH=") + QUORBEL_LV2_SEARCH_DIR + ":" QUORBEL_LV2_SYSTEM_DIR);
    preloadSanitizer(options);
    const tooltest::ToolResult result = tooltest::runProgram(QUORBEL_LV2APPLY, arguments, options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    if (result.exitCode != 0) return {};
    return tooltest::readAudio(out);
}

// The showcase preset of `quorbel demo`, as the tool writes it.
std::string demoPresetFile(const ScratchFolder& folder)
{
    const tooltest::ToolResult result = tooltest::runQuorbel({"demo", "--out", folder.file("demo")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return folder.file("demo/preset.json");
}

std::vector<Setting> settingsOf(const std::array<float, kControls>& controls)
{
    std::vector<Setting> settings;
    for (const ParamInfo& p : kParams) settings.push_back({p.name, controls[p.id]});
    return settings;
}

}  // namespace

TEST(Lv2Apply, RendersWhatTheToolRendersAtOneFramePerBlock)
{
    struct Case {
        const char* name;
        int sampleRate;
        std::vector<Setting> settings;
    };
    const std::vector<Case> cases{
        {"the defaults", 48000, {}},
        {"the showcase preset's controls", 48000, settingsOf(presetControls(std::string(kPluginUri) + ":preset:showcase"))},
        {"low pass on mid, bells on both, 44.1 kHz", 44100,
         {{"band1Type", 0}, {"band1Channel", 0}, {"band1FrequencyHz", 2500}, {"band2GainDb", 9.5f},
          {"band2Q", 3.3f}, {"band3Channel", 0}, {"band3GainDb", -7.25f}, {"band3FrequencyHz", 140.5f},
          {"band4Enabled", 0}}},
        // Outside the drawn ranges: sent through SetParam unchanged, as --set sends them.
        {"values outside the ports' ranges", 48000,
         {{"band1Type", 7}, {"band1GainDb", 40}, {"band2FrequencyHz", 30000}, {"band2GainDb", 30},
          {"band3Q", 0.05f}, {"band3GainDb", 6}, {"band4Channel", 5}, {"band4Type", 2}, {"band4FrequencyHz", 4}}},
        {"every band off", 48000,
         {{"band1Enabled", 0}, {"band2Enabled", 0}, {"band3Enabled", 0}, {"band4Enabled", 0}}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const Audio input = tooltest::testAudio(2, 3000, c.sampleRate);
        const Audio expected = renderWithTool(folder, input, [&] {
            std::vector<std::string> arguments = setArguments(c.settings);
            arguments.insert(arguments.end(), {"--block-size", "1"});
            return arguments;
        }());
        const Audio actual = lv2apply(folder, input, c.settings);
        EXPECT_EQ(firstDifference(expected, actual), "") << c.name;
    }
}

// A lane drawn between two channels or two types sends fractions: the
// bundle plays the nearest whole value, as the DPF build does.
TEST(Lv2Apply, FractionalChannelAndTypeValuesPlayTheNearestWholeOne)
{
    ScratchFolder folder;
    const Audio input = tooltest::testAudio(2, 3000, 48000);
    const std::vector<Setting> sent{{"band1Channel", 0.6f}, {"band1Type", 1.52f}, {"band2Channel", 0.48f},
                                    {"band4Type", 0.016f}, {"band4Channel", 0.98f}};
    const std::vector<Setting> nearest{{"band1Channel", 1}, {"band1Type", 2}, {"band2Channel", 0},
                                       {"band4Type", 0}, {"band4Channel", 1}};
    std::vector<std::string> arguments = setArguments(nearest);
    arguments.insert(arguments.end(), {"--block-size", "1"});
    const Audio expected = renderWithTool(folder, input, arguments);
    EXPECT_EQ(firstDifference(expected, lv2apply(folder, input, sent)), "");
}

// Automation as --automate takes it and as a DAW moves the controls: the
// value of each lane at a block's first frame is put on its port before the
// block. Every lane starts at the setting's default, so the first block sends
// nothing new in either host.
struct Lane {
    const char* symbol;
    std::vector<hostkit::AutomationPoint> points;
};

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

std::vector<std::string> automateArguments(const std::vector<Lane>& lanes)
{
    std::vector<std::string> arguments;
    for (const Lane& lane : lanes) {
        std::string text = std::string(lane.symbol) + "=";
        for (std::size_t i = 0; i < lane.points.size(); ++i) {
            char point[64];
            std::snprintf(point, sizeof point, "%s%.17g:%s", i == 0 ? "" : ",", lane.points[i].timeSeconds,
                          exactText(lane.points[i].value).c_str());
            text += point;
        }
        arguments.insert(arguments.end(), {"--automate", text});
    }
    return arguments;
}

hostkit::AutomationPlayer player(const std::vector<Lane>& lanes)
{
    std::vector<hostkit::SettingAutomation> automation;
    for (const Lane& lane : lanes) {
        const ParamInfo& p = param(lane.symbol);
        automation.emplace_back(p.id, p.type == ParamType::Float ? hostkit::AutomationShape::Linear
                                                                 : hostkit::AutomationShape::Step,
                                lane.points);
    }
    return hostkit::AutomationPlayer(std::move(automation));
}

TEST(BlockHost, RendersWhatTheToolRendersWithAutomationAtItsBlockLength)
{
    struct Case {
        std::size_t blockFrames;
        HostFeatures features;
        bool inPlace;
    };
    const Case cases[] = {
        {64, {true, 64, 64}, false},
        {64, {true, 64, 0}, true},
        {1024, {true, 1024, 1024}, false},
        {1024, {}, true},  // no features at all
    };
    const std::vector<Lane> lanes = movingLanes();
    ScratchFolder folder;
    const Audio input = tooltest::testAudio(2, 7200, 48000);
    for (const Case& c : cases) {
        std::vector<std::string> arguments = automateArguments(lanes);
        arguments.insert(arguments.end(), {"--block-size", std::to_string(c.blockFrames)});
        const Audio expected = renderWithTool(folder, input, arguments);

        Lv2Instance lv2(48000, c.features);
        ASSERT_TRUE(lv2.valid());
        hostkit::AutomationPlayer automation = player(lanes);
        lv2.activate();
        const Audio actual = lv2.render(
            input, c.blockFrames,
            [&](std::int64_t frame) {
                automation.beforeBlock(frame, 48000.0, [&](AkPluginParamID id, float value) { lv2.controls[id] = value; });
            },
            c.inPlace);
        lv2.deactivate();
        EXPECT_EQ(firstDifference(expected, actual), "")
            << c.blockFrames << "-frame blocks" << (c.inPlace ? ", in place" : "");
    }
}

// A run longer than the block the instance reserved is run as several
// Executes, which with settings that do not move gives the bits of one.
TEST(BlockHost, ARunLongerThanTheReservedBlockGivesTheBitsOfOneExecute)
{
    ScratchFolder folder;
    const Audio input = tooltest::testAudio(2, 30000, 48000);
    const std::vector<Setting> settings{{"band1Channel", 0}, {"band2GainDb", 6}, {"band3GainDb", -4},
                                        {"band4Type", 2}, {"band4FrequencyHz", 200}};
    std::vector<std::string> arguments = setArguments(settings);
    arguments.insert(arguments.end(), {"--block-size", "10000"});
    const Audio expected = renderWithTool(folder, input, arguments);
    for (const HostFeatures& features : {HostFeatures{true, 64, 64}, HostFeatures{}}) {
        Lv2Instance lv2(48000, features);
        ASSERT_TRUE(lv2.valid());
        for (const Setting& s : settings) lv2.controls[param(s.symbol).id] = s.value;
        lv2.activate();
        const Audio actual = lv2.render(input, 10000);
        EXPECT_EQ(firstDifference(expected, actual), "") << "declared block " << features.maxBlockLength;
    }
}

// The presets of the bundle are the tool's: the defaults of the table and
// the showcase preset `quorbel demo` writes, value for value, and a render
// with one equals `render --preset` with the tool's file.
TEST(Presets, AreTheToolsPresetsAndRenderAsTheToolRendersThem)
{
    const std::array<float, kControls> defaults = presetControls(std::string(kPluginUri) + ":preset:defaults");
    for (const ParamInfo& p : kParams) EXPECT_EQ(defaults[p.id], p.defaultValue) << p.name;

    ScratchFolder folder;
    const std::string presetFile = demoPresetFile(folder);
    std::ifstream file(presetFile);
    const nlohmann::json preset = nlohmann::json::parse(file);
    const std::map<std::string, float> words{{"mid", 0},      {"side", 1},     {"lowpass", 0},
                                             {"highshelf", 1}, {"highpass", 2}, {"lowshelf", 3}};
    const std::array<float, kControls> showcase = presetControls(std::string(kPluginUri) + ":preset:showcase");
    ASSERT_EQ(preset.size(), kControls);
    for (const ParamInfo& p : kParams) {
        const nlohmann::json& value = preset.at(p.name);
        const float expected = value.is_boolean() ? (value.get<bool>() ? 1.0f : 0.0f)
                               : value.is_string() ? words.at(value.get<std::string>())
                                                   : value.get<float>();
        EXPECT_EQ(showcase[p.id], expected) << p.name;
    }

    const Audio input = tooltest::testAudio(2, 6000, 48000);
    const Audio expected = renderWithTool(folder, input, {"--preset", presetFile, "--block-size", "256"});
    Lv2Instance lv2(48000, {true, 256, 256});
    ASSERT_TRUE(lv2.valid());
    lv2.controls = showcase;
    lv2.activate();
    EXPECT_EQ(firstDifference(expected, lv2.render(input, 256)), "");
}

// Each activation starts afresh from the controls' values: after
// deactivate, new settings and activate, the output is that of a new render
// with those settings, nothing carried from before and nothing gliding in.
// A run of no frames between blocks changes nothing.
TEST(BlockHost, EachActivationStartsAfreshFromTheControls)
{
    ScratchFolder folder;
    const Audio input = tooltest::testAudio(2, 4096, 48000);
    const std::vector<Setting> first{{"band2GainDb", 12}, {"band2FrequencyHz", 300}};
    const std::vector<Setting> second{{"band1Type", 0}, {"band1FrequencyHz", 900}, {"band3GainDb", -6},
                                      {"band3Channel", 0}};
    std::vector<std::string> arguments = setArguments(second);
    arguments.insert(arguments.end(), {"--block-size", "512"});
    const Audio expected = renderWithTool(folder, input, arguments);

    Lv2Instance lv2(48000, {true, 512, 512});
    ASSERT_TRUE(lv2.valid());
    for (const Setting& s : first) lv2.controls[param(s.symbol).id] = s.value;
    lv2.activate();
    lv2.render(input, 512);
    lv2.deactivate();
    lv2.controls = defaultControls();
    for (const Setting& s : second) lv2.controls[param(s.symbol).id] = s.value;
    lv2.activate();
    float none = 0.0f;
    const Audio actual = lv2.render(input, 512, [&](std::int64_t) { lv2.run(&none, &none, &none, &none, 0); });
    EXPECT_EQ(firstDifference(expected, actual), "");
}

// Whatever a host puts on a control, finite input gives finite output, as
// the engine plug-in promises for any value sent through SetParam.
TEST(BlockHost, BadControlValuesGiveFiniteOutputForFiniteInput)
{
    const float bad[] = {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, 3.4e38f};
    const Audio input = tooltest::testAudio(2, 2048, 48000);
    for (const ParamInfo& p : kParams) {
        for (const float value : bad) {
            Lv2Instance lv2(48000);
            ASSERT_TRUE(lv2.valid());
            // Every band on and doing something, on both signals.
            lv2.controls[param("band2GainDb").id] = 6;
            lv2.controls[param("band3GainDb").id] = -6;
            lv2.controls[param("band3Channel").id] = 0;
            lv2.controls[p.id] = value;
            lv2.activate();
            // The bad value from the start, and arriving after a block of good ones.
            Audio output = lv2.render(input, 256);
            lv2.controls[p.id] = p.defaultValue;
            lv2.render(input, 256);
            lv2.controls[p.id] = value;
            const Audio later = lv2.render(input, 256);
            output.samples.insert(output.samples.end(), later.samples.begin(), later.samples.end());
            std::size_t notFinite = 0;
            for (const float sample : output.samples) notFinite += std::isfinite(sample) ? 0 : 1;
            EXPECT_EQ(notFinite, 0u) << p.name << " = " << value;
        }
    }
}

}  // namespace quorbel::lv2test
