// Breakpoint automation: the value at a time, and what a host sends before
// each block.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "hostkit/SettingAutomation.h"

namespace quorbel::hostkit {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The ID 3 is arbitrary here, as the tests using this helper look only at values.
SettingAutomation lane(AutomationShape shape, std::vector<AutomationPoint> points)
{
    return SettingAutomation(3, shape, std::move(points));
}

// Expected values are compared exactly, so each must be the very float the lane yields, not a near
// one.
struct ValueCase {
    const char* name;
    AutomationShape shape;
    std::vector<AutomationPoint> points;
    double time;
    float expected;
};

TEST(SettingAutomation, ValueAtTimeFollowsTheShape)
{
    const auto linear = AutomationShape::Linear;
    const auto step = AutomationShape::Step;
    // Linear rows weigh the two neighbours: at 0.5 between {0, 100} and {2, 300} a quarter of the
    // way is done, 100 + 0.25 * 200 = 150. Where two breakpoints share time 1, the line before it
    // heads for the first (halfway to 10 is 5) and the line after it starts from the second
    // (halfway from 20 to 30 is 25). Next to an infinity the earlier value is held instead, since
    // a weighted sum would give an infinity or NaN.
    const ValueCase cases[] = {
        {"halfway along a line", linear, {{0, 100}, {2, 300}}, 1.0, 200.0f},
        {"a quarter along a line", linear, {{0, 100}, {2, 300}}, 0.5, 150.0f},
        {"on the last breakpoint", linear, {{0, 100}, {2, 300}}, 2.0, 300.0f},
        {"before the first breakpoint", linear, {{1, 5}, {2, 10}}, 0.0, 5.0f},
        {"after the last breakpoint", linear, {{1, 5}, {2, 10}}, 7.5, 10.0f},
        {"one breakpoint holds everywhere", linear, {{4, -3}}, 0.0, -3.0f},
        // The line in double, rounded to float once: 1/3 of the way to 1.
        {"rounded once to float", linear, {{0, 0}, {3, 1}}, 1.0, static_cast<float>(1.0 / 3.0)},
        {"a step holds until the next breakpoint", step, {{0, 1}, {1, 3}}, 0.999, 1.0f},
        {"a step takes the next value at its time", step, {{0, 1}, {1, 3}}, 1.0, 3.0f},
        {"of breakpoints at one time the last counts", linear, {{0, 0}, {1, 10}, {1, 20}, {2, 30}}, 1.0, 20.0f},
        {"a line leads up to a jump", linear, {{0, 0}, {1, 10}, {1, 20}, {2, 30}}, 0.5, 5.0f},
        {"a line leaves a jump", linear, {{0, 0}, {1, 10}, {1, 20}, {2, 30}}, 1.5, 25.0f},
        {"no line towards infinity", linear, {{0, 0}, {1, kInf}}, 0.5, 0.0f},
        {"infinity from its own time", linear, {{0, 0}, {1, kInf}}, 1.0, kInf},
        {"no line away from infinity", linear, {{0, -kInf}, {1, 4}}, 0.5, -kInf},
    };
    for (const ValueCase& c : cases) {
        // Equal infinities pass this comparison, but NaN equals nothing, not even itself, which is
        // why it has a test of its own.
        EXPECT_EQ(lane(c.shape, c.points).valueAt(c.time), c.expected) << c.name;
    }
}

TEST(SettingAutomation, NanIsHeldNotInterpolated)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(lane(AutomationShape::Linear, {{0, nan}, {1, 5}}).valueAt(0.5)));
    // On the second breakpoint its own value must come out untouched; any arithmetic with the NaN
    // before it would give NaN again.
    EXPECT_EQ(lane(AutomationShape::Linear, {{0, nan}, {1, 5}}).valueAt(1.0), 5.0f);
}

TEST(SettingAutomation, ProblemsNameTheTime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Times may repeat but not fall, so 1.5 after 2 is refused while three points at zero pass.
    // The -0.0 row is accepted because -0.0 compares equal to 0 and so is not before the start.
    const struct {
        std::vector<AutomationPoint> points;
        const char* fragment;  // empty: accepted
    } cases[] = {
        {{}, "no breakpoints"},
        {{{nan, 1}}, "not a finite number of seconds"},
        {{{0, 1}, {std::numeric_limits<double>::infinity(), 2}}, "not a finite number of seconds"},
        {{{-1, 1}}, "time -1 is before the start"},
        {{{0, 1}, {2, 2}, {1.5, 3}}, "time 1.5 comes after 2"},
        {{{0, 1}}, ""},
        {{{-0.0, 1}, {0, 2}, {0, 3}, {9, 4}}, ""},
    };
    for (const auto& c : cases) {
        const std::string problem = automationProblem(c.points);
        // Accepted rows need this branch: searching for an empty fragment succeeds in every
        // string, so the check below would pass whatever the message said.
        if (c.fragment[0] == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.fragment), std::string::npos) << problem;
        }
    }
}

struct Sent {
    AkPluginParamID id;
    float value;
};

// Collects what the player sends before one block, in sending order. The player is taken by
// reference because it remembers the values sent so far, so the result depends on the earlier
// calls.
std::vector<Sent> sentBefore(AutomationPlayer& player, std::int64_t frame, double rate)
{
    std::vector<Sent> sent;
    player.beforeBlock(frame, rate, [&](AkPluginParamID id, float value) { sent.push_back({id, value}); });
    return sent;
}

TEST(AutomationPlayer, SendsOnTheFirstBlockAndThenOnlyChangedBits)
{
    // ID 19 stands before 16 so that sending in the order given can be told from sending by ID.
    AutomationPlayer player({SettingAutomation(19, AutomationShape::Linear, {{0, 60}, {1, 600}}),
                             SettingAutomation(16, AutomationShape::Step, {{0, 1}, {0.5, 0}})});
    // The first block sends both lanes, in the order given.
    const std::vector<Sent> first = sentBefore(player, 0, 1000.0);
    // ASSERT ends the test on a wrong count, before the indexing below could read past the end.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].id, 19);
    EXPECT_EQ(first[0].value, 60.0f);
    EXPECT_EQ(first[1].id, 16);
    EXPECT_EQ(first[1].value, 1.0f);

    // t = 250 / 1000: the line has moved, the step has not.
    const std::vector<Sent> second = sentBefore(player, 250, 1000.0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].id, 19);
    // A quarter of the way from 60 to 600: 60 + 0.25 * 540 = 195.
    EXPECT_EQ(second[0].value, 195.0f);

    // The step falls at t = 0.5.
    const std::vector<Sent> third = sentBefore(player, 500, 1000.0);
    // Both lanes changed: the line is at 330 and the step goes from 1 to 0.
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[1].value, 0.0f);

    // Past the end both hold: the line's last value once, then nothing.
    EXPECT_EQ(sentBefore(player, 2000, 1000.0).size(), 1u);
    EXPECT_TRUE(sentBefore(player, 3000, 1000.0).empty());

    // Restarting forgets the sent values, so both lanes go out again at the same frame where
    // nothing was sent just before.
    player.restart();
    EXPECT_EQ(sentBefore(player, 3000, 1000.0).size(), 2u);
}

// The two zeros compare equal as floats and differ only in the sign bit, so a player comparing
// with == would send nothing at the second breakpoint. Frame 48000 at 48000 frames a second is t =
// 1, exactly its time.
TEST(AutomationPlayer, NegativeZeroIsAChangeFromZero)
{
    AutomationPlayer player({SettingAutomation(2, AutomationShape::Step, {{0, 0.0f}, {1, -0.0f}})});
    EXPECT_EQ(sentBefore(player, 0, 48000.0).size(), 1u);
    const std::vector<Sent> later = sentBefore(player, 48000, 48000.0);
    ASSERT_EQ(later.size(), 1u);
    // The sign is tested directly, since an equality check against -0.0f would accept plain zero
    // as well.
    EXPECT_TRUE(std::signbit(later[0].value));
}

// A float setting moves in a line between its breakpoints, an int or a bool
// setting holds each value until the next: half way from 0 to 10 is 5 for the
// one and still 0 for the other.
TEST(SettingAutomation, FloatSettingsMoveInALineOthersStep)
{
    const SettingAutomation floats = settingAutomation(7, true, {{0.0, 0.0f}, {1.0, 10.0f}});
    EXPECT_EQ(floats.id(), 7u);
    EXPECT_EQ(floats.shape(), AutomationShape::Linear);
    EXPECT_EQ(floats.valueAt(0.5), 5.0f);

    // The same breakpoints as above, so only the flag can account for the different shape. The
    // last check shows that the hold ends at the next breakpoint's own time, not after it.
    const SettingAutomation steps = settingAutomation(8, false, {{0.0, 0.0f}, {1.0, 10.0f}});
    EXPECT_EQ(steps.id(), 8u);
    EXPECT_EQ(steps.shape(), AutomationShape::Step);
    EXPECT_EQ(steps.valueAt(0.5), 0.0f);
    EXPECT_EQ(steps.valueAt(1.0), 10.0f);
}

}  // namespace
}  // namespace quorbel::hostkit
