// The peaking section's formulas (bands 2 and 3), against the worked 6 dB /
// 1 kHz / Q 1 / 48 kHz values, the pole positions, and the inverse property,
// its coefficients run through this test's own Direct Form I recursion.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "SoundEnginePlugin/PeakingSection.h"

namespace quorbel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

PeakingSection zeroedSection() { return PeakingSection{}; }

// Direct Form I in float from silence, in place: the products rounded to
// float and summed left to right, as the band runs it.
void run(const PeakingSection& s, std::vector<float>& samples)
{
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    for (float& sample : samples) {
        const float x = sample;
        const float y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sample = y;
    }
}

// The result has its coefficients set and both histories at zero, so it behaves like a filter that
// has not yet seen a signal.
PeakingSection designed(float gainDb, float frequencyHz, float q, float sampleRate)
{
    PeakingSection section = zeroedSection();
    section.updateCoefficients(gainDb, frequencyHz, q, sampleRate);
    return section;
}

// A fixed seed makes a failure repeatable, and two calls with the same arguments give equal
// samples.
std::vector<float> noise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> samples(count);
    for (float& s : samples) s = sample(generator);
    return samples;
}

// |actual - expected| within half a unit of the sixth significant digit.
void expectSixDigits(float actual, double expected, const char* what)
{
    // For 1.04620 the logarithm rounds down to 0, so the unit is 1e-5 and the tolerance 5e-6; for
    // 0.867722 it rounds down to -1 and the tolerance is 5e-7. The expected value must not be 0,
    // which has no leading digit.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 5);
    EXPECT_NEAR(actual, expected, 0.5 * unit) << what;
}

TEST(PeakingSection, WorkedCoefficientsAt6Db1kHzQ1And48kHz)
{
    // The other coefficients are already divided by a0. The angle is 2 pi * 1000 / 48000 = 0.1309,
    // minus twice its cosine is -1.98289, and over 1.04620 that gives the -1.89532 of b1 and a1.
    const PeakingSection s = designed(6.0f, 1000.0f, 1.0f, 48000.0f);
    expectSixDigits(s.a0, 1.04620, "a0");
    expectSixDigits(s.b0, 1.04395, "b0");
    expectSixDigits(s.b1, -1.89532, "b1");
    expectSixDigits(s.a1, -1.89532, "a1");
    expectSixDigits(s.b2, 0.867722, "b2");
    expectSixDigits(s.a2, 0.911675, "a2");
    // Both come from the same quotient, so they have to be equal to the last bit and not merely
    // close.
    EXPECT_EQ(s.b1, s.a1);
    EXPECT_EQ(s.gainDb, 6.0f);
    EXPECT_EQ(s.frequencyHz, 1000.0f);
    EXPECT_EQ(s.q, 1.0f);
}

TEST(PeakingSection, WorkedImpulseResponseFromZeroedHistory)
{
    const PeakingSection s = designed(6.0f, 1000.0f, 1.0f, 48000.0f);
    std::vector<float> impulse(4, 0.0f);
    impulse[0] = 1.0f;
    run(s, impulse);
    const double expected[] = {1.04395, 0.0833051, 0.0738659, 0.0640523};
    for (int i = 0; i < 4; ++i) expectSixDigits(impulse[i], expected[i], ("impulse sample " + std::to_string(i)).c_str());
}

TEST(PeakingSection, ZeroGainPassesTheSignalUpToOneRounding)
{
    for (const float frequencyHz : {200.0f, 1000.0f, 15000.0f}) {
        const PeakingSection s = designed(0.0f, frequencyHz, 0.7f, 48000.0f);
        EXPECT_EQ(s.b1, s.a1) << frequencyHz << " Hz";
        EXPECT_EQ(s.b2, s.a2) << frequencyHz << " Hz";
        EXPECT_NEAR(s.b0, 1.0f, std::numeric_limits<float>::epsilon()) << frequencyHz << " Hz";

        const std::vector<float> input = noise(512, 7);
        std::vector<float> output = input;
        run(s, output);
        for (std::size_t i = 0; i < input.size(); ++i) {
            ASSERT_NEAR(output[i], input[i], 2e-5f) << frequencyHz << " Hz, sample " << i;
        }
    }
}

TEST(PeakingSection, OppositeGainsGiveInverseResponses)
{
    for (const float gainDb : {3.0f, 6.0f, 12.0f, -9.0f}) {
        const PeakingSection boost = designed(gainDb, 700.0f, 2.0f, 44100.0f);
        const PeakingSection cut = designed(-gainDb, 700.0f, 2.0f, 44100.0f);
        std::vector<float> signal(2048, 0.0f);
        signal[0] = 1.0f;
        run(boost, signal);
        run(cut, signal);
        EXPECT_NEAR(signal[0], 1.0f, 1e-5f) << gainDb << " dB";
        for (std::size_t i = 1; i < signal.size(); ++i) {
            ASSERT_NEAR(signal[i], 0.0f, 1e-5f) << gainDb << " dB, sample " << i;
        }
    }
}

// The decision against the poles themselves, found with complex arithmetic.
TEST(PeakingSection, StabilityCheckAgreesWithThePoles)
{
    for (const float gainDb : {-24.0f, -6.0f, 0.0f, 6.0f, 24.0f}) {
        for (const float frequencyHz : {20.0f, 440.0f, 5000.0f, 20000.0f}) {
            for (const float q : {0.1f, 0.707f, 4.0f, 30.0f}) {
                const PeakingSection s = designed(gainDb, frequencyHz, q, 48000.0f);
                const std::complex<double> root =
                    std::sqrt(std::complex<double>(double(s.a1) * s.a1 - 4.0 * double(s.a2), 0.0));
                // The poles are the roots of z^2 + a1 z + a2. The complex square root handles a
                // negative discriminant, so conjugate pairs and real poles take the same path.
                const double largest = std::max(std::abs((-double(s.a1) + root) / 2.0),
                                                std::abs((-double(s.a1) - root) / 2.0));
                // Each of these 80 settings is expected to be stable, so the pole radius is
                // checked against 1 as well as the decision.
                EXPECT_LT(largest, 1.0) << gainDb << " dB, " << frequencyHz << " Hz, Q " << q;
                EXPECT_TRUE(s.hasStableCoefficients()) << gainDb << " dB, " << frequencyHz << " Hz, Q " << q;
            }
        }
    }
}

// The largest pole radius of z^2 + a1 z + a2, in long double from the float
// coefficients, and how far it is from the unit circle in units the long
// double can resolve: a margin below `undecided` says nothing.
struct PoleRadius {
    long double largest;
    // False when the radius is within 1e-15 of 1, or when it came out as NaN, since a comparison
    // with NaN is false. The radius must not be used as a verdict then.
    bool decided;
};

PoleRadius poleRadius(const PeakingSection& s)
{
    const long double a1 = s.a1;
    const long double a2 = s.a2;
    // Widening the float coefficients loses nothing, and the square of a 24-bit significand fits
    // in 48 bits, so both products are exact even where long double is no wider than double.
    const long double discriminant = a1 * a1 - 4.0L * a2;
    // The worked 6 dB section lands here: 1.89532^2 - 4 * 0.911675 is about -0.054, and the radius
    // is sqrt(0.911675), about 0.955. NaN coefficients fail this test and go on to the real
    // branch, where they end as undecided.
    if (discriminant < 0.0L) {
        // A conjugate pair, |z|^2 = a2: on the circle exactly when a2 is 1.
        const long double largest = std::sqrt(a2);
        return {largest, a2 == 1.0L || std::fabs(largest - 1.0L) > 1e-15L};
    }
    const long double root = std::sqrt(discriminant);
    const long double largest = std::max(std::fabs((-a1 + root) / 2.0L), std::fabs((-a1 - root) / 2.0L));
    // There is no exact case here as there is for a pair. With a1 = 1 and a2 = 0 the roots are 0
    // and -1, the distance from the circle is 0, and the result is undecided.
    return {largest, std::fabs(largest - 1.0L) > 1e-15L};
}

// Sections whose poles sit just inside the unit circle, which a check in
// float arithmetic takes for unstable: a very low frequency, one just below
// half the rate, a very high Q, a frequency whose angle wraps round.
TEST(PeakingSection, SectionsJustInsideTheUnitCircleAreStable)
{
    struct Case {
        const char* name;
        float gainDb, frequencyHz, q, sampleRate;
    };
    const Case cases[] = {
        {"+6 dB at 3 Hz, Q 0.707, 48 kHz", 6.0f, 3.0f, 0.707f, 48000.0f},
        {"0 dB at 10 Hz, Q 0.707, 384 kHz", 0.0f, 10.0f, 0.707f, 384000.0f},
        {"+6 dB at 12 Hz, Q 2, 384 kHz", 6.0f, 12.0f, 2.0f, 384000.0f},
        {"0 dB at 23999 Hz, Q 1, 48 kHz", 0.0f, 23999.0f, 1.0f, 48000.0f},
        {"-12 dB at 23999 Hz, Q 4, 48 kHz", -12.0f, 23999.0f, 4.0f, 48000.0f},
        {"-12 dB at 5 kHz, Q 3e6, 48 kHz", -12.0f, 5000.0f, 3.0e6f, 48000.0f},
        {"60 kHz at 48 kHz, wrapping to 12 kHz", 6.0f, 60000.0f, 1.0f, 48000.0f},
    };
    for (const Case& c : cases) {
        const PeakingSection s = designed(c.gainDb, c.frequencyHz, c.q, c.sampleRate);
        const PoleRadius poles = poleRadius(s);
        // Checks the test data before the code: if rounding in the design had pushed the poles
        // out, expecting a stable verdict would be wrong.
        ASSERT_TRUE(poles.decided && poles.largest < 1.0L) << c.name << ": the case itself is not stable";
        EXPECT_TRUE(s.hasStableCoefficients()) << c.name << ", largest pole radius " << double(poles.largest);
    }
}

// Over settings from far inside to far outside the circle, the decision
// agrees with the poles wherever the poles decide.
TEST(PeakingSection, StabilityDecisionAgreesWithThePolesEverywhereTheyDecide)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const float rates[] = {8000.0f, 48000.0f, 384000.0f};
    int decided = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const float rate = rates[trial % 3];
        // Exponents spread evenly give each decade equal weight: frequencies from 0.1 Hz to 1 MHz,
        // well past half of each rate, and on the next line Q from 0.001 to 1e8.
        const float frequencyHz = static_cast<float>(std::pow(10.0, -1.0 + 7.0 * unit(generator)));
        const float q = static_cast<float>(std::pow(10.0, -3.0 + 11.0 * unit(generator)));
        const float gainDb = static_cast<float>(-40.0 + 80.0 * unit(generator));
        const PeakingSection s = designed(gainDb, frequencyHz, q, rate);
        const PoleRadius poles = poleRadius(s);
        // The finite checks are needed besides `decided`, because an infinite coefficient can
        // yield an infinite radius that counts as decided.
        if (!poles.decided || !std::isfinite(s.a1) || !std::isfinite(s.a2)) continue;
        ++decided;
        EXPECT_EQ(s.hasStableCoefficients(), poles.largest < 1.0L)
            << gainDb << " dB, " << frequencyHz << " Hz, Q " << q << " at " << rate << " Hz: largest pole radius "
            << double(poles.largest);
    }
    // Guards against a loop that skips nearly everything and passes without having compared much:
    // over half of the 20000 trials must reach the comparison.
    EXPECT_GT(decided, 10000) << "the poles decide too few of the settings to say anything";
}

// The edges of the float decision: a2 so small that 1 + a2 rounds in
// double, with |a1| exactly 1, and the stability triangle's own corners.
TEST(PeakingSection, StabilityDecisionIsExactAtTheEdgesOfTheTriangle)
{
    struct Case {
        float a1, a2;
        bool stable;
    };
    // A section is stable when |a2| < 1 and |a1| < 1 + a2. With a1 = 1 the second condition comes
    // down to a2 > 0, but 1 + 2^-60 is rounded to 1 in double, so adding first would lose the
    // answer.
    const float tiny = 0x1.0p-60f;
    const Case cases[] = {
        {1.0f, tiny, true},          // roots near -tiny and -1 + tiny
        {-1.0f, tiny, true},
        {1.0f, 0.0f, false},         // a root at -1
        {1.0f, -tiny, false},
        {0.99999994f, -tiny, true},  // the float below 1
        {1.0000001f, tiny, false},   // the float above 1
        {0.0f, 0.99999994f, true},   // a pair just inside
        {0.0f, 1.0f, false},         // a pair on the circle
        {-1.9999999f, 0.99999994f, true},
        {-2.0f, 1.0f, false},        // a double root at 1
    };
    for (const Case& c : cases) {
        PeakingSection s = zeroedSection();
        // The coefficients are written directly, since no design settings would hit these values
        // exactly. Numerator and denominator are made equal, which leaves a1 and a2 as the only
        // thing that varies.
        s.b0 = 1.0f;
        s.a1 = s.b1 = c.a1;
        s.a2 = s.b2 = c.a2;
        EXPECT_EQ(s.hasStableCoefficients(), c.stable) << "a1 " << c.a1 << ", a2 " << c.a2;
    }
}

TEST(PeakingSection, SettingsWithoutAStableSectionAreRecognised)
{
    struct Case {
        const char* name;
        float gainDb, frequencyHz, q, sampleRate;
    };
    // Above half the rate the sine of the angle turns negative and a2 passes 1: 30000 Hz at 48000
    // gives about 1.668. This differs from the 60 kHz case above, whose angle wraps round to a
    // valid one.
    const Case cases[] = {
        {"Q 0", 6.0f, 1000.0f, 0.0f, 48000.0f},
        {"Q -1", 6.0f, 1000.0f, -1.0f, 48000.0f},
        {"Q infinite", 6.0f, 1000.0f, kInf, 48000.0f},
        {"Q NaN", 6.0f, 1000.0f, kNaN, 48000.0f},
        {"frequency 0", 6.0f, 0.0f, 1.0f, 48000.0f},
        {"frequency -100", 6.0f, -100.0f, 1.0f, 48000.0f},
        {"frequency at half the rate", 0.0f, 24000.0f, 1.0f, 48000.0f},
        {"frequency at half the rate, 6 dB", 6.0f, 24000.0f, 0.5f, 48000.0f},
        {"frequency 30000 at 48000", 6.0f, 30000.0f, 1.0f, 48000.0f},
        {"frequency 47999 at 48000", -6.0f, 47999.0f, 1.0f, 48000.0f},
        {"+6 dB at 23999 Hz, Q 1: a pole just outside", 6.0f, 23999.0f, 1.0f, 48000.0f},
        {"Q 3e6 at 1 kHz: a2 rounds to 1, poles on the circle", 6.0f, 1000.0f, 3.0e6f, 48000.0f},
        {"frequency NaN", 6.0f, kNaN, 1.0f, 48000.0f},
        {"gain NaN", kNaN, 1000.0f, 1.0f, 48000.0f},
        {"gain +infinity", kInf, 1000.0f, 1.0f, 48000.0f},
        {"gain -infinity", -kInf, 1000.0f, 1.0f, 48000.0f},
        {"sample rate 0", 6.0f, 1000.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const PeakingSection s = designed(c.gainDb, c.frequencyHz, c.q, c.sampleRate);
        EXPECT_FALSE(s.hasStableCoefficients()) << c.name;
        // Only cases with finite coefficients and a clear radius can be cross-checked. For the NaN
        // and infinite ones, the refusal above is the whole test. The bound includes 1, as a pole
        // on the circle is not stable.
        if (std::isfinite(s.a1) && std::isfinite(s.a2) && poleRadius(s).decided) {
            EXPECT_GE(poleRadius(s).largest, 1.0L) << c.name << ": the case itself is stable";
        }
    }
}

}  // namespace
}  // namespace quorbel
