// A setting's kind, which decides the words its value may be written in,
// comes from the settings table: the four channels take mid/side, the two
// Butterworth types the filter names, the bools the switch words.

#include <gtest/gtest.h>

#include <string>

#include "toolkit/SettingValue.h"

namespace {

using quorbel::tool::ValueKind;

TEST(SettingValue, EachSettingHasTheKindOfWhatItHolds)
{
    const struct {
        const char* name;
        ValueKind kind;
    } cases[] = {
        {"band1Enabled", ValueKind::Flag},       {"band4Enabled", ValueKind::Flag},
        {"band1Channel", ValueKind::Channel},    {"band2Channel", ValueKind::Channel},
        {"band3Channel", ValueKind::Channel},    {"band4Channel", ValueKind::Channel},
        {"band1Type", ValueKind::FilterType},    {"band4Type", ValueKind::FilterType},
        {"band1GainDb", ValueKind::Number},      {"band2FrequencyHz", ValueKind::Number},
        {"band3Q", ValueKind::Number},           {"band4Q", ValueKind::Number},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const quorbel::ParamInfo* param = quorbel::tool::findSetting(c.name);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(quorbel::tool::valueKind(*param), c.kind);
    }
}

TEST(SettingValue, WordsFollowTheKind)
{
    float value = -1.0f;
    std::string problem;
    EXPECT_TRUE(quorbel::tool::parseSettingValue(*quorbel::tool::findSetting("band3Channel"), "side", value, problem));
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(quorbel::tool::parseSettingValue(*quorbel::tool::findSetting("band4Type"), "lowshelf", value, problem));
    EXPECT_EQ(value, 3.0f);
    EXPECT_FALSE(quorbel::tool::parseSettingValue(*quorbel::tool::findSetting("band2Q"), "side", value, problem));
    EXPECT_FALSE(problem.empty());
}

}  // namespace
