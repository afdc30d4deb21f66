// quorbel render --automate: what it refuses, and a render with moving
// settings against the plug-in driven directly, with the SetParam calls
// before each block worked out here from the breakpoint rule.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "tests/tool/DirectRender.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"

namespace quorbel::tooltest {
namespace {

constexpr int kUsage = 2;
constexpr int kSampleRate = 48000;
constexpr std::size_t kFrames = 10007;  // 0.208 s

struct BadAutomation {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> messageParts;
};

TEST(Automate, BadArgumentsAreUsageErrorsThatNameTheSetting)
{
    const BadAutomation cases[] = {
        {"a time that is no number", {"--automate", "band4FrequencyHz=0:60,soon:600"},
         {"--automate band4FrequencyHz", "time 'soon'"}},
        {"a time going back", {"--automate", "band4FrequencyHz=0:60,2:600,1:60"},
         {"band4FrequencyHz", "time 1 comes after 2"}},
        {"a time before the start", {"--automate", "band4FrequencyHz=-0.5:60"},
         {"band4FrequencyHz", "-0.5", "before the start"}},
        {"an infinite time", {"--automate", "band4FrequencyHz=0:60,inf:600"},
         {"band4FrequencyHz", "inf", "not a finite"}},
        {"a value that does not parse", {"--automate", "band2GainDb=0:1,1:loud"}, {"band2GainDb", "'loud'"}},
        {"a word of another kind of setting", {"--automate", "band1Type=0:lowpass,1:side"}, {"band1Type", "'side'"}},
        {"an unknown setting", {"--automate", "band9GainDb=0:1"}, {"unknown setting 'band9GainDb'"}},
        {"a breakpoint without its value", {"--automate", "band2GainDb=0:1,3"},
         {"band2GainDb", "'3'", "TIME:VALUE"}},
        {"no breakpoints at all", {"--automate", "band2GainDb"}, {"--automate band2GainDb", "NAME=T:V"}},
        {"a setting automated twice", {"--automate", "band2GainDb=0:1", "--automate", "band2GainDb=1:2"},
         {"band2GainDb", "twice"}},
        {"a setting both set and automated", {"--set", "band2GainDb=1", "--automate", "band2GainDb=0:2"},
         {"band2GainDb", "--set"}},
    };
    for (const BadAutomation& c : cases) {
        ScratchFolder folder;
        writeAudio(folder.file("in.wav"), testAudio(2, 1000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const std::vector<std::string> before = folder.entries();
        std::vector<std::string> arguments{"render", folder.file("in.wav"), folder.file("out.wav")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolResult run = runQuorbel(arguments);
        const std::string what = std::string(c.name) + " (" + commandLine(arguments) + ")";

        EXPECT_EQ(run.exitCode, kUsage) << what << "\n" << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << what << ": stderr was\n" << run.err;
        EXPECT_EQ(run.err.rfind("quorbel render", 0), 0u) << what << ": " << run.err;
        for (const std::string& part : c.messageParts) {
            EXPECT_NE(run.err.find(part), std::string::npos) << what << ": no '" << part << "' in\n" << run.err;
        }
        EXPECT_EQ(folder.entries(), before) << what << ": the folder changed";
    }
}

// One automated setting as the test knows it: its ID, whether it moves in a
// line (floats) or steps (ints and flags), and its breakpoints.
struct Breakpoint {
    double seconds;
    float value;
};

struct Lane {
    const char* argument;
    AkPluginParamID id;
    bool linear;
    std::vector<Breakpoint> points;
};

// The breakpoint rule: before the first breakpoint its value, from the last
// one on the last value; in between, the breakpoint at or before t (the last
// of several at one time) holds for a step, and a line runs from it to the
// next for a float, in double, rounded to float once.
float valueAt(const Lane& lane, double t)
{
    const std::vector<Breakpoint>& p = lane.points;
    if (t < p.front().seconds) return p.front().value;
    std::size_t at = p.size() - 1;
    while (p[at].seconds > t) --at;
    if (!lane.linear || at + 1 == p.size()) return p[at].value;
    const double from = p[at].value;
    const double to = p[at + 1].value;
    const double along = (t - p[at].seconds) / (p[at + 1].seconds - p[at].seconds);
    return static_cast<float>(from + (to - from) * along);
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The SetParam calls before each block: every lane's value at the block's
// first frame, sent when its bits differ from the last sent, all of them
// before the first block.
std::vector<SetParamCalls> callsBeforeBlocks(const std::vector<Lane>& lanes, std::size_t frames, std::size_t blockSize)
{
    std::vector<SetParamCalls> blocks;
    std::vector<std::uint32_t> sent(lanes.size());
    for (std::size_t start = 0; start < frames; start += blockSize) {
        SetParamCalls calls;
        const double t = static_cast<double>(start) / kSampleRate;
        for (std::size_t l = 0; l < lanes.size(); ++l) {
            const float value = valueAt(lanes[l], t);
            if (start > 0 && bitsOf(value) == sent[l]) continue;
            sent[l] = bitsOf(value);
            calls.emplace_back(lanes[l].id, value);
        }
        blocks.push_back(calls);
    }
    return blocks;
}

long long firstDifference(const Audio& a, const Audio& b)
{
    if (a.samples.size() != b.samples.size()) return 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        if (std::memcmp(&a.samples[i], &b.samples[i], sizeof(float)) != 0) return static_cast<long long>(i);
    }
    return -1;
}

TEST(Automate, RenderEqualsThePluginDrivenDirectlyWithTheSameCallsBeforeEachBlock)
{
    const std::vector<Lane> lanes{
        {"band4FrequencyHz=0:60,0.1:600,0.2:60", 19, true, {{0.0, 60.0f}, {0.1, 600.0f}, {0.2, 60.0f}}},
        {"band2GainDb=0.02:-6,0.15:6", 8, true, {{0.02, -6.0f}, {0.15, 6.0f}}},
        {"band2Q=0:1,0.1:1,0.1:4", 10, true, {{0.0, 1.0f}, {0.1, 1.0f}, {0.1, 4.0f}}},
        {"band1Type=0:lowpass,0.05:highpass,0.12:lowshelf", 4, false, {{0.0, 0.0f}, {0.05, 2.0f}, {0.12, 3.0f}}},
        {"band3Enabled=0:off,0.08:on", 11, false, {{0.0, 0.0f}, {0.08, 1.0f}}},
    };
    ScratchFolder folder;
    const Audio input = testAudio(2, kFrames, kSampleRate);
    writeAudio(folder.file("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    for (const std::size_t blockSize : {64u, 1000u, 4096u}) {
        const std::string what = "blocks of " + std::to_string(blockSize);
        std::vector<std::string> arguments{"render", folder.file("in.wav"), folder.file("out.wav"), "--block-size",
                                           std::to_string(blockSize), "--set", "band4Type=highpass", "--set",
                                           "band4Channel=mid"};
        for (const Lane& lane : lanes) arguments.insert(arguments.end(), {"--automate", lane.argument});
        const ToolResult run = runQuorbel(arguments);
        ASSERT_EQ(run.exitCode, 0) << commandLine(arguments) << "\n" << run.err;
        const Audio rendered = readAudio(folder.file("out.wav"));

        DirectSettings direct;
        direct.changes = {{20, 2.0f}, {17, 0.0f}};
        direct.beforeBlock = callsBeforeBlocks(lanes, kFrames, blockSize);
        const Audio expected = renderDirect(input, direct, static_cast<AkUInt16>(blockSize));
        const long long at = firstDifference(rendered, expected);
        EXPECT_EQ(at, -1) << what << ": first differing sample " << at;

        // The automation is heard: without it the output is another one.
        DirectSettings still;
        still.changes = direct.changes;
        EXPECT_NE(firstDifference(rendered, renderDirect(input, still, static_cast<AkUInt16>(blockSize))), -1)
            << what;
    }
}

TEST(Automate, RenderHelpShowsTheFlagWithAnExample)
{
    const ToolResult run = runQuorbel({"render", "--help"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* part : {"--automate", "NAME=T:V[,T:V...]", "--automate band4FrequencyHz=0:60,3:600,6:60"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " not in\n" << run.out;
    }
}

}  // namespace
}  // namespace quorbel::tooltest
