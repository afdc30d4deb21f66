// The design step against the filter library's own filter objects (the
// holder given the settings, the processing filter adopting them clamped,
// its chain's one stage) and the peaking section's formulas, bit for bit;
// and why a band passes its input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/ButterworthBand.h"
#include "SoundEnginePlugin/PeakingSection.h"
#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"

namespace quorbel::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares raw bytes, so equal NaNs match and 0.0 differs from -0.0. Padding bytes would be
// compared too, so this suits types made up of values of one size, such as five doubles.
template <typename T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The stage a filter object of the shape gives: order 2, the rate, the
// cutoff and the gain to a holder unclamped, the processing filter adopting
// them through its own descriptors.
template <class Design>
filters::SosStage objectStage(double rate, float frequencyHz, float gainDb, double& clampedRate,
                              double& clampedFrequency)
{
    filters::RampedFilter<Design> holder;
    filters::PlainFilter<Design> processing;
    filters::ParamVector params = holder.currentParams();
    // Writes a parameter only if the design has it; the index -1 marks a missing one, and used as
    // a subscript it would reach outside the vector.
    const auto put = [&](filters::ParamTag tag, double value) {
        const int at = holder.indexOfTag(tag);
        if (at != -1) params[static_cast<std::size_t>(at)] = value;
    };
    put(filters::ParamTag::Order, 2.0);
    put(filters::ParamTag::SampleRate, rate);
    put(filters::ParamTag::Frequency, frequencyHz);
    put(filters::ParamTag::Gain, gainDb);
    holder.assignParams(params);
    // Adoption is the step that clamps, so the rate and frequency are read back from the
    // processing filter afterwards and not from the holder.
    processing.adoptParamsFrom(&holder);
    clampedRate = processing.currentParams()[static_cast<std::size_t>(processing.indexOfTag(filters::ParamTag::SampleRate))];
    clampedFrequency =
        processing.currentParams()[static_cast<std::size_t>(processing.indexOfTag(filters::ParamTag::Frequency))];
    // Order 2 needs one second-order stage, so the first stage is the whole filter.
    return processing.core().chain.stages[0];
}

// Turns the run-time type code into a compile-time design. The high shelf case breaks out to the
// last return, so the function returns a value on every path.
filters::SosStage objectStage(ButterworthTypeCode type, double rate, float frequencyHz, float gainDb,
                              double& clampedRate, double& clampedFrequency)
{
    switch (butterworthShapeOf(type)) {
    case filters::FilterShape::LowPass:
        return objectStage<filters::ButterworthLowPassDesign>(rate, frequencyHz, gainDb, clampedRate, clampedFrequency);
    case filters::FilterShape::HighPass:
        return objectStage<filters::ButterworthHighPassDesign>(rate, frequencyHz, gainDb, clampedRate,
                                                               clampedFrequency);
    case filters::FilterShape::LowShelf:
        return objectStage<filters::ButterworthLowShelfDesign>(rate, frequencyHz, gainDb, clampedRate,
                                                               clampedFrequency);
    case filters::FilterShape::HighShelf:
        break;
    }
    return objectStage<filters::ButterworthHighShelfDesign>(rate, frequencyHz, gainDb, clampedRate, clampedFrequency);
}

// Each case is designed three ways: by the library's objects as the expected result, by the free
// function, and by a designer that lives through the whole table.
TEST(BandDesign, AButterworthBandIsTheFilterObjectsStageBitForBit)
{
    // The table mixes ordinary settings with ones that test the limits: cutoffs above half the
    // rate, such as 22040 Hz at 11025, gains of 40 dB either way, low and high rates, a type code
    // of 7 and NaN for frequency or gain. Even the NaN rows must give a band that runs.
    const struct {
        ButterworthTypeCode type;
        double rate;
        float frequencyHz;
        float gainDb;
    } cases[] = {
        {0, 48000, 1000, 0},     {2, 48000, 120, 0},      {3, 48000, 120, 6},      {1, 48000, 5000, -6},
        {1, 44100, 21000, 24},   {3, 192000, 10, -24},    {0, 11025, 22040, 0},    {7, 96000, 3000, 3},
        {0, 48000, 2, 0},        {2, 48000, 40000, 0},    {3, 48000, 500, 40},     {1, 48000, 500, -40},
        {0, 8000, 1000, 0},      {3, 400000, 1000, 6},    {0, 48000, kNaN, 0},     {3, 48000, 500, kNaN},
    };
    // One designer kept across every case, as a band keeps it.
    ButterworthBand kept;
    for (const auto& c : cases) {
        const std::string name = "type " + std::to_string(c.type) + ", " + std::to_string(c.frequencyHz) + " Hz, " +
                                 std::to_string(c.gainDb) + " dB at " + std::to_string(c.rate);
        double rate = 0.0, frequency = 0.0;
        const filters::SosStage stage = objectStage(c.type, c.rate, c.frequencyHz, c.gainDb, rate, frequency);
        // Q is set to 2.5 here but never handed to the filter objects, so matching bits also show
        // that Q plays no part in a Butterworth design.
        const BandSettings settings{1, 0, c.gainDb, c.frequencyHz, c.type, 2.5f};
        const BandDesign<double> design = designButterworthBand(settings, c.rate);
        ASSERT_TRUE(design.runs()) << name;
        const SectionCoefficients<double> expected{stage.b0, stage.b1, stage.b2, stage.a1, stage.a2};
        EXPECT_TRUE(sameBits(design.section, expected)) << name;
        // Neighbouring cases often differ in shape and rate, so anything the kept designer wrongly
        // carried over from the case before would change these bits.
        EXPECT_TRUE(sameBits(kept.design(settings, c.rate).section, expected)) << name << ", a kept designer";
        EXPECT_EQ(design.at.shape, butterworthShapeOf(c.type)) << name;
        // The design must report the rate and frequency after clamping, so they are compared with
        // what the processing filter holds, not with the values asked for.
        EXPECT_TRUE(sameBits(design.at.rate, rate)) << name;
        // The frequency is reported as a natural logarithm: 1000 Hz, if left unclamped, gives
        // about 6.908.
        EXPECT_TRUE(sameBits(design.at.logFrequency, std::log(std::fabs(frequency)))) << name;
    }
}

// The section's own update supplies the expected coefficients, so this checks that the design step
// adds no rounding of its own. The rate is narrowed to float for the section, as the formulas work
// in single precision.
TEST(BandDesign, APeakingBandIsTheSectionsFormulasBitForBit)
{
    const struct {
        float gainDb, frequencyHz, q;
        double rate;
    } cases[] = {{6, 1000, 1, 48000}, {-12, 80, 0.3f, 44100}, {24, 15000, 8, 96000}, {0, 500, 2, 48000}};
    for (const auto& c : cases) {
        PeakingSection section{};
        section.updateCoefficients(c.gainDb, c.frequencyHz, c.q, static_cast<float>(c.rate));
        const BandDesign<float> design = designPeakingBand({1, 1, c.gainDb, c.frequencyHz, 0, c.q}, c.rate);
        ASSERT_TRUE(design.runs()) << c.frequencyHz << " Hz";
        const SectionCoefficients<float> expected{section.b0, section.b1, section.b2, section.a1, section.a2};
        EXPECT_TRUE(sameBits(design.section, expected)) << c.frequencyHz << " Hz";
        EXPECT_DOUBLE_EQ(design.at.gainDb, c.gainDb);
    }
    // The bell a band glides in from or out to is the same one at 0 dB.
    const BandSettings bell{1, 0, 9.0f, 700.0f, 0, 1.5f};
    // The 9 dB of the settings must drop out while frequency and Q stay: 700 Hz with Q 1.5 has to
    // give the same bits as a band set to 0 dB there.
    const BandDesign<float> passing = designPassingBell(bell, 48000);
    const BandDesign<float> flat = designPeakingBand({1, 0, 0.0f, 700.0f, 0, 1.5f}, 48000);
    EXPECT_TRUE(sameBits(passing.section, flat.section));
    EXPECT_EQ(passing.at.gainDb, 0.0);
}

// A band can pass its input because it is off, because a setting is not finite, or because its
// coefficients are unstable, and each row has one such cause. 30000 Hz counts as unstable at a
// rate of 48000, where the Nyquist frequency is 24000.
TEST(BandDesign, ABandThatPassesItsInputSaysWhy)
{
    const struct {
        BandSettings settings;
        PassReason reason;
        const char* name;
    } peaking[] = {
        {{0, 0, 6.0f, 1000.0f, 0, 1.0f}, PassReason::Off, "off"},
        {{1, 0, 6.0f, kNaN, 0, 1.0f}, PassReason::NotFinite, "a NaN frequency"},
        {{1, 0, kNaN, 1000.0f, 0, 1.0f}, PassReason::NotFinite, "a NaN gain"},
        {{1, 0, 6.0f, 30000.0f, 0, 1.0f}, PassReason::Unstable, "past the Nyquist frequency"},
        {{1, 0, 6.0f, 1000.0f, 0, -1.0f}, PassReason::Unstable, "a negative Q"},
    };
    for (const auto& c : peaking) {
        EXPECT_EQ(designPeakingBand(c.settings, 48000).passes, c.reason) << c.name;
    }
    // An off Butterworth band keeps the shape it would have.
    const BandDesign<double> off = designButterworthBand({0, 0, 0.0f, 1000.0f, 3, 1.0f}, 48000);
    EXPECT_EQ(off.passes, PassReason::Off);
    EXPECT_EQ(off.at.shape, filters::FilterShape::LowShelf);
}

}  // namespace
}  // namespace quorbel::test

namespace quorbel::test {
namespace {

// Each band's settings read through the table's bands and roles are the
// members of its own name, every member given a value of its own.
TEST(BandSettingsOf, EachBandReadsTheMembersOfItsOwnName)
{
    // Besides being distinct, several values lie outside the usual range, such as 2 and 7 for
    // enabled, 11 to 14 for the channel and -9 for a type. They must come back unchanged, so a
    // reader that turned them into 0 or 1 or limited them would fail.
    EqSettings s{};
    s.band1Enabled = 2;
    s.band1Channel = 11;
    s.band1GainDb = 1.5f;
    s.band1FrequencyHz = 101.0f;
    s.band1Type = 3;
    s.band1Q = 0.11f;
    s.band2Enabled = 0;
    s.band2Channel = 12;
    s.band2GainDb = -2.5f;
    s.band2FrequencyHz = 202.0f;
    s.band2Q = 0.22f;
    s.band3Enabled = 1;
    s.band3Channel = 13;
    s.band3GainDb = 3.5f;
    s.band3FrequencyHz = 303.0f;
    s.band3Q = 0.33f;
    s.band4Enabled = 7;
    s.band4Channel = 14;
    s.band4GainDb = -4.5f;
    s.band4FrequencyHz = 404.0f;
    s.band4Type = -9;
    s.band4Q = 0.44f;
    // Bands 2 and 3 have no type member, so their type is expected to read as 0.
    const BandSettings expected[] = {{2, 11, 1.5f, 101.0f, 3, 0.11f},
                                     {0, 12, -2.5f, 202.0f, 0, 0.22f},
                                     {1, 13, 3.5f, 303.0f, 0, 0.33f},
                                     {7, 14, -4.5f, 404.0f, -9, 0.44f}};
    // Bands are indexed from 0 here, while the member names and the messages count from 1: index 2
    // must read the band3 members.
    for (int band = 0; band < 4; ++band) {
        const BandSettings got = bandSettings(s, band);
        const BandSettings& want = expected[band];
        EXPECT_EQ(got.enabled, want.enabled) << "band " << band + 1;
        EXPECT_EQ(got.channel, want.channel) << "band " << band + 1;
        // Floats are compared by bits, so a value that went through a conversion and came back
        // slightly off would not pass.
        EXPECT_TRUE(sameBits(got.gainDb, want.gainDb)) << "band " << band + 1;
        EXPECT_TRUE(sameBits(got.frequencyHz, want.frequencyHz)) << "band " << band + 1;
        EXPECT_EQ(got.type, want.type) << "band " << band + 1;
        EXPECT_TRUE(sameBits(got.q, want.q)) << "band " << band + 1;
    }
}

}  // namespace
}  // namespace quorbel::test
