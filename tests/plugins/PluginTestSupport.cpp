/*
 * Puts one list of settings or lanes into two forms, the tool's arguments and a host's automation,
 * so that both renders can be compared bit for bit. Numbers reach the tool through exactText(), so
 * it reads the same floats a host is given. param() ties a name to its row in kParams, from which
 * player() takes the id and the shape.
 */
#include "tests/plugins/PluginTestSupport.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace quorbel::plugintest {

tooltest::Audio renderWithTool(const tooltest::ScratchFolder& folder, const tooltest::Audio& input,
                               const std::vector<std::string>& arguments)
{
    const std::string in = folder.file("tool-input.wav");
    tooltest::writeAudio(in, input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string out = folder.file("tool-output.wav");
    std::vector<std::string> command{"render", in, out};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const tooltest::ToolResult result = tooltest::runQuorbel(command);
    // EXPECT, since a fatal ASSERT needs a function returning void. The empty audio returned after
    // a failure then differs in shape from a host's render.
    EXPECT_EQ(result.exitCode, 0) << tooltest::commandLine(command) << "\n" << result.err;
    if (result.exitCode != 0) return {};
    return tooltest::readAudio(out);
}

std::string firstDifference(const tooltest::Audio& expected, const tooltest::Audio& actual)
{
    if (expected.channels != actual.channels || expected.samples.size() != actual.samples.size()) {
        return "shapes differ: " + std::to_string(expected.channels) + " x " + std::to_string(expected.frames()) +
               " against " + std::to_string(actual.channels) + " x " + std::to_string(actual.frames());
    }
    for (std::size_t i = 0; i < expected.samples.size(); ++i) {
        // Compares bits because == would take 0 and -0 as equal and a NaN as different from
        // itself.
        if (std::memcmp(&expected.samples[i], &actual.samples[i], sizeof(float)) != 0) {
            char text[160];
            // The position assumes interleaved stereo: sample 7 is frame 3, channel 1.
            std::snprintf(text, sizeof text, "frame %zu, channel %zu: %.9g against %.9g", i / 2, i % 2,
                          static_cast<double>(expected.samples[i]), static_cast<double>(actual.samples[i]));
            return text;
        }
    }
    return "";
}

std::string exactText(float value)
{
    char text[40];
    // Seventeen significant digits identify any double, and a float widens to one without loss:
    // 0.1f becomes 0.10000000149011612.
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
}

const ParamInfo& param(const std::string& name)
{
    for (const ParamInfo& p : kParams) {
        if (name == p.name) return p;
    }
    throw std::invalid_argument(name);
}

std::vector<std::string> setArguments(const std::vector<Setting>& settings)
{
    std::vector<std::string> arguments;
    for (const Setting& s : settings) {
        arguments.push_back("--set");
        arguments.push_back(std::string(s.name) + "=" + exactText(s.value));
    }
    return arguments;
}

std::vector<std::string> automateArguments(const std::vector<Lane>& lanes)
{
    std::vector<std::string> arguments;
    for (const Lane& lane : lanes) {
        std::string text = std::string(lane.name) + "=";
        for (std::size_t i = 0; i < lane.points.size(); ++i) {
            char point[64];
            // Points are joined as time:value with commas between: {0, 0} and {0.1, 12} for
            // band2GainDb give band2GainDb=0:0,0.10000000000000001:12.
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
        const ParamInfo& p = param(lane.name);
        // Only Float parameters move in lines; a type or a switch has no values between its
        // points, so it steps.
        automation.emplace_back(p.id,
                                p.type == ParamType::Float ? hostkit::AutomationShape::Linear
                                                           : hostkit::AutomationShape::Step,
                                lane.points);
    }
    return hostkit::AutomationPlayer(std::move(automation));
}

}  // namespace quorbel::plugintest
