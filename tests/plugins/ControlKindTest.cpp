// What a host is shown of a setting comes from the table's band and role,
// never from the setting's name: entries whose names say nothing, or say
// something else, get the kind, the band, the name, the range and the value
// handling of their role.

#include <string>

#include <gtest/gtest.h>

#include "plugins/QuorbelPluginParameters.h"

namespace quorbel::plugins {

namespace {

// A row of the table as a new setting might add it: the name is opaque.
ParamInfo entry(const char* name, std::uint8_t band, ParamRole role)
{
    const ParamType type = typeOfRole(role);
    return {0, name, type, 0.0f, 0, meaningOfRole(role), band, role};
}

}  // namespace

TEST(ControlKind, FollowsTheRoleWhateverTheNameSays)
{
    struct Case {
        const char* name;
        std::uint8_t band;
        ParamRole role;
        ControlKind kind;
        const char* hostName;
        float minimum, maximum;
    };
    // The names shown and the ranges are those the formats show for each
    // kind of control (0 to 3 for the four offered type codes).
    const Case cases[] = {
        {"setting0", 0, ParamRole::Enabled, ControlKind::Toggle, "Band 1 on", 0.0f, 1.0f},
        {"band4GainDb", 2, ParamRole::Channel, ControlKind::Channel, "Band 3 channel", 0.0f, 1.0f},
        {"band2Q", 3, ParamRole::Type, ControlKind::FilterType, "Band 4 type", 0.0f, 3.0f},
        {"band1Type", 1, ParamRole::FrequencyHz, ControlKind::Frequency, "Band 2 frequency", 10.0f, 22040.0f},
        {"band3Enabled", 2, ParamRole::GainDb, ControlKind::Gain, "Band 3 gain", -24.0f, 24.0f},
        {"tilt", 1, ParamRole::Q, ControlKind::Q, "Band 2 Q", 0.1f, 10.0f},
    };
    for (const Case& c : cases) {
        const ParamInfo param = entry(c.name, c.band, c.role);
        EXPECT_EQ(controlKind(param), c.kind) << c.name;
        EXPECT_EQ(bandOf(param), c.band + 1) << c.name;
        EXPECT_EQ(controlName(param), c.hostName) << c.name;
        const ControlRange range = controlRange(controlKind(param));
        EXPECT_EQ(range.minimum, c.minimum) << c.name;
        EXPECT_EQ(range.maximum, c.maximum) << c.name;
    }
}

// A lane between two choices sends fractions; only a channel or a type is
// rounded to a whole choice, whatever the setting is called.
TEST(ControlKind, RoundsOnlyChannelsAndTypes)
{
    EXPECT_EQ(effectValueOf(entry("band1GainDb", 0, ParamRole::Type), 2.6f), 3.0f);
    EXPECT_EQ(effectValueOf(entry("band2GainDb", 1, ParamRole::Channel), 0.4f), 0.0f);
    EXPECT_EQ(effectValueOf(entry("band1Type", 0, ParamRole::GainDb), 2.6f), 2.6f);
    EXPECT_EQ(effectValueOf(entry("band1Channel", 0, ParamRole::FrequencyHz), 0.4f), 0.4f);
}

// The Q of a band with a type setting (a Butterworth band) acts on nothing,
// by the band the entry names, not by the digit in its name.
TEST(ControlKind, CallsTheQUnusedOnlyOnBandsWithAType)
{
    EXPECT_TRUE(qUnused(entry("band2Q", 0, ParamRole::Q)));
    EXPECT_TRUE(qUnused(entry("band3Q", 3, ParamRole::Q)));
    EXPECT_FALSE(qUnused(entry("band1Q", 1, ParamRole::Q)));
    EXPECT_FALSE(qUnused(entry("band4Q", 2, ParamRole::Q)));
    EXPECT_FALSE(qUnused(entry("band1Q", 0, ParamRole::GainDb)));
}

// The table itself: the bands and roles its rows give, against the rows a
// host has always shown (the name is the ID's, the band and role its own).
TEST(ControlKind, EveryRowOfTheTableHasItsBandAndRole)
{
    const ParamRole butterworth[] = {ParamRole::Enabled,     ParamRole::Channel, ParamRole::GainDb,
                                     ParamRole::FrequencyHz, ParamRole::Type,    ParamRole::Q};
    const ParamRole peaking[] = {ParamRole::Enabled, ParamRole::Channel, ParamRole::GainDb, ParamRole::FrequencyHz,
                                 ParamRole::Q};
    std::size_t id = 0;
    for (std::uint8_t band = 0; band < kBandCount; ++band) {
        const bool hasType = band == 0 || band == 3;
        const std::size_t count = hasType ? std::size(butterworth) : std::size(peaking);
        for (std::size_t i = 0; i < count; ++i, ++id) {
            const ParamRole role = hasType ? butterworth[i] : peaking[i];
            EXPECT_EQ(kParams[id].band, band) << kParams[id].name;
            EXPECT_EQ(kParams[id].role, role) << kParams[id].name;
            EXPECT_EQ(findParam(band, role), &kParams[id]) << kParams[id].name;
        }
        EXPECT_EQ(isButterworthBand(band), hasType) << "band " << band + 1;
    }
    EXPECT_EQ(id, kParamCount);
}

}  // namespace quorbel::plugins
