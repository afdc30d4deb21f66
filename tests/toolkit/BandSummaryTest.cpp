// The band summary the tool prints and draws: what each band is, by the
// table's band and role, and the shape each type code builds (0 low pass,
// 1 high shelf, 2 high pass, 3 low shelf, any other code a high shelf),
// with the gain only where it acts and the Q only on the peaking bands.

#include <gtest/gtest.h>

#include <string>

#include "toolkit/BandSummary.h"
#include "toolkit/SettingValue.h"

namespace {

using quorbel::tool::ParamBlock;

void set(ParamBlock& block, const char* name, float value)
{
    quorbel::tool::storeHostValue(block, *quorbel::tool::findSetting(name), value);
}

TEST(BandSummary, NamesTheShapeOfEveryTypeCodeAndTheGainOnlyWhereItActs)
{
    const struct {
        float type;
        const char* text;
    } cases[] = {
        {0, "Band 1: low pass on mid, 2000 Hz"},
        {1, "Band 1: high shelf on mid, 2000 Hz, -3.5 dB"},
        {2, "Band 1: high pass on mid, 2000 Hz"},
        {3, "Band 1: low shelf on mid, 2000 Hz, -3.5 dB"},
        {7, "Band 1: high shelf (type 7) on mid, 2000 Hz, -3.5 dB"},
        {-1, "Band 1: high shelf (type -1) on mid, 2000 Hz, -3.5 dB"},
    };
    for (const auto& c : cases) {
        ParamBlock block = quorbel::tool::defaultParamBlock();
        set(block, "band1Channel", 0);
        set(block, "band1FrequencyHz", 2000);
        set(block, "band1GainDb", -3.5f);
        set(block, "band1Type", c.type);
        EXPECT_EQ(describeBand(quorbel::tool::summariseBands(block)[0]), c.text) << "type " << c.type;
    }
}

TEST(BandSummary, ReadsEachBandsOwnSettings)
{
    ParamBlock block = quorbel::tool::defaultParamBlock();
    set(block, "band2GainDb", 6);
    set(block, "band2Q", 0.7f);
    set(block, "band3Enabled", 0);
    set(block, "band4Channel", 0);
    set(block, "band4Type", 2);
    const auto bands = quorbel::tool::summariseBands(block);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(describeBand(bands[0]), "Band 1: high shelf on side, 5000 Hz, +0.0 dB");
    EXPECT_EQ(describeBand(bands[1]), "Band 2: peak on side, 1000 Hz, +6.0 dB, Q 0.7");
    EXPECT_EQ(describeBand(bands[2]), "Band 3: off");
    EXPECT_EQ(describeBand(bands[3]), "Band 4: high pass on mid, 120 Hz");
}

}  // namespace
