// The peaking section of bands 2 and 3, against the worked 6 dB / 1 kHz /
// Q 1 / 48 kHz values, the pole positions, and its own split and inverse
// properties.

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

PeakingSection zeroedSection()
{
    PeakingSection section;
    section.zeroAll();
    return section;
}

PeakingSection designed(float gainDb, float frequencyHz, float q, float sampleRate)
{
    PeakingSection section = zeroedSection();
    section.updateCoefficients(gainDb, frequencyHz, q, sampleRate);
    return section;
}

std::vector<float> noise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> samples(count);
    for (float& s : samples) s = sample(generator);
    return samples;
}

bool sameBytes(const PeakingSection& a, const PeakingSection& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// |actual - expected| within half a unit of the sixth significant digit.
void expectSixDigits(float actual, double expected, const char* what)
{
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 5);
    EXPECT_NEAR(actual, expected, 0.5 * unit) << what;
}

TEST(PeakingSection, WorkedCoefficientsAt6Db1kHzQ1And48kHz)
{
    const PeakingSection s = designed(6.0f, 1000.0f, 1.0f, 48000.0f);
    expectSixDigits(s.a0, 1.04620, "a0");
    expectSixDigits(s.b0, 1.04395, "b0");
    expectSixDigits(s.b1, -1.89532, "b1");
    expectSixDigits(s.a1, -1.89532, "a1");
    expectSixDigits(s.b2, 0.867722, "b2");
    expectSixDigits(s.a2, 0.911675, "a2");
    EXPECT_EQ(s.b1, s.a1);
    EXPECT_EQ(s.gainDb, 6.0f);
    EXPECT_EQ(s.frequencyHz, 1000.0f);
    EXPECT_EQ(s.q, 1.0f);
}

TEST(PeakingSection, WorkedImpulseResponseFromZeroedHistory)
{
    PeakingSection s = designed(6.0f, 1000.0f, 1.0f, 48000.0f);
    std::vector<float> impulse(4, 0.0f);
    impulse[0] = 1.0f;
    s.processInPlace(impulse.data(), 4, false);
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

        PeakingSection running = s;
        const std::vector<float> input = noise(512, 7);
        std::vector<float> output = input;
        running.processInPlace(output.data(), static_cast<AkInt32>(output.size()), false);
        for (std::size_t i = 0; i < input.size(); ++i) {
            ASSERT_NEAR(output[i], input[i], 2e-5f) << frequencyHz << " Hz, sample " << i;
        }
    }
}

TEST(PeakingSection, OppositeGainsGiveInverseResponses)
{
    for (const float gainDb : {3.0f, 6.0f, 12.0f, -9.0f}) {
        PeakingSection boost = designed(gainDb, 700.0f, 2.0f, 44100.0f);
        PeakingSection cut = designed(-gainDb, 700.0f, 2.0f, 44100.0f);
        std::vector<float> signal(2048, 0.0f);
        signal[0] = 1.0f;
        boost.processInPlace(signal.data(), static_cast<AkInt32>(signal.size()), false);
        cut.processInPlace(signal.data(), static_cast<AkInt32>(signal.size()), false);
        EXPECT_NEAR(signal[0], 1.0f, 1e-5f) << gainDb << " dB";
        for (std::size_t i = 1; i < signal.size(); ++i) {
            ASSERT_NEAR(signal[i], 0.0f, 1e-5f) << gainDb << " dB, sample " << i;
        }
    }
}

TEST(PeakingSection, SplitBlocksEqualOneBlockAtEverySplit)
{
    const PeakingSection fresh = designed(-4.5f, 2500.0f, 0.8f, 48000.0f);
    const std::vector<float> input = noise(64, 11);
    PeakingSection whole = fresh;
    std::vector<float> expected = input;
    whole.processInPlace(expected.data(), 64, false);

    for (AkInt32 split = 0; split <= 64; ++split) {
        PeakingSection parts = fresh;
        std::vector<float> output = input;
        parts.processInPlace(output.data(), split, false);
        parts.processInPlace(output.data() + split, 64 - split, false);
        EXPECT_EQ(std::memcmp(output.data(), expected.data(), 64 * sizeof(float)), 0) << "split at " << split;
        EXPECT_TRUE(sameBytes(parts, whole)) << "split at " << split;
    }
}

TEST(PeakingSection, CountOfZeroOrLessChangesNothing)
{
    PeakingSection s = designed(6.0f, 1000.0f, 1.0f, 48000.0f);
    std::vector<float> warmup = noise(16, 3);
    s.processInPlace(warmup.data(), 16, false);
    const PeakingSection before = s;
    for (const AkInt32 count : {0, -1, -1000}) {
        std::vector<float> samples = noise(4, 5);
        const std::vector<float> untouched = samples;
        s.processInPlace(samples.data(), count, false);
        s.processInPlace(samples.data(), count, true);
        EXPECT_EQ(samples, untouched) << "count " << count;
        EXPECT_TRUE(sameBytes(s, before)) << "count " << count;
    }
}

TEST(PeakingSection, EachHistoryIsLeftAloneByTheOther)
{
    for (const bool second : {false, true}) {
        PeakingSection s = designed(6.0f, 1000.0f, 1.0f, 48000.0f);
        std::vector<float> samples = noise(32, 9);
        s.processInPlace(samples.data(), 32, second);
        const PeakingHistory& other = s.histories[second ? 0 : 1];
        const PeakingHistory& used = s.histories[second ? 1 : 0];
        EXPECT_EQ(other.x1, 0.0f);
        EXPECT_EQ(other.x2, 0.0f);
        EXPECT_EQ(other.y1, 0.0f);
        EXPECT_EQ(other.y2, 0.0f);
        EXPECT_EQ(used.y1, samples[31]) << (second ? "second" : "first");
        EXPECT_EQ(used.y2, samples[30]) << (second ? "second" : "first");
    }
}

TEST(PeakingSection, UpdateKeepsTheHistoryAndZeroAllClearsEverything)
{
    PeakingSection s = designed(6.0f, 1000.0f, 1.0f, 48000.0f);
    std::vector<float> samples = noise(8, 13);
    s.processInPlace(samples.data(), 8, false);
    const PeakingHistory kept = s.histories[0];
    s.updateCoefficients(-3.0f, 4000.0f, 2.0f, 44100.0f);
    EXPECT_EQ(std::memcmp(&s.histories[0], &kept, sizeof kept), 0);

    s.zeroAll();
    const unsigned char zeros[sizeof(PeakingSection)] = {};
    EXPECT_EQ(std::memcmp(&s, zeros, sizeof s), 0);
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
                const double largest = std::max(std::abs((-double(s.a1) + root) / 2.0),
                                                std::abs((-double(s.a1) - root) / 2.0));
                EXPECT_LT(largest, 1.0) << gainDb << " dB, " << frequencyHz << " Hz, Q " << q;
                EXPECT_TRUE(s.hasStableCoefficients()) << gainDb << " dB, " << frequencyHz << " Hz, Q " << q;
            }
        }
    }
}

TEST(PeakingSection, SettingsWithoutAStableSectionAreRecognised)
{
    struct Case {
        const char* name;
        float gainDb, frequencyHz, q, sampleRate;
    };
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
        {"frequency NaN", 6.0f, kNaN, 1.0f, 48000.0f},
        {"gain NaN", kNaN, 1000.0f, 1.0f, 48000.0f},
        {"gain +infinity", kInf, 1000.0f, 1.0f, 48000.0f},
        {"gain -infinity", -kInf, 1000.0f, 1.0f, 48000.0f},
        {"sample rate 0", 6.0f, 1000.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const PeakingSection s = designed(c.gainDb, c.frequencyHz, c.q, c.sampleRate);
        EXPECT_FALSE(s.hasStableCoefficients()) << c.name;
    }
}

}  // namespace
}  // namespace quorbel
