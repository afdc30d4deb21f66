// A band's glide inside the band chain: the weight it moves by, a change
// during a glide going on at the speed the band had, and the glide ending on
// the band's own design bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "SoundEnginePlugin/BandChain.h"
#include "SoundEnginePlugin/GlideWeight.h"
#include "SoundEnginePlugin/BandDesign.h"

namespace quorbel::test {
namespace {

constexpr double kRate = 48000.0;

TEST(Glide, TheWeightRisesFromZeroToOneAndEndsStill)
{
    for (const double slope : {0.0, 0.5, 1.0, 2.0, 3.0}) {
        const GlideWeight w{slope};
        EXPECT_EQ(w.at(0.0), 0.0) << slope;
        EXPECT_NEAR(w.at(1.0), 1.0, 1e-15) << slope;
        EXPECT_NEAR(w.slopeAt(0.0), slope, 1e-15);
        EXPECT_NEAR(w.slopeAt(1.0), 0.0, 1e-15) << slope;
        // Never falling, never past 1, and its slope what a difference gives.
        double last = 0.0;
        for (int k = 1; k <= 1000; ++k) {
            const double t = k / 1000.0;
            EXPECT_GE(w.at(t), last) << slope << " at " << t;
            EXPECT_LE(w.at(t), 1.0 + 1e-15) << slope << " at " << t;
            EXPECT_NEAR((w.at(t) - w.at(t - 1e-6)) / 1e-6, w.slopeAt(t), 1e-5) << slope << " at " << t;
            last = w.at(t);
        }
        // The first sample to reach a level, against a search of every sample.
        for (const int length : {8, 37, 128, 2048}) {
            for (const double level : {0.001, 0.25, 0.5, 0.999, 1.0}) {
                int expected = length;
                for (int k = 1; k <= length; ++k) {
                    if (w.at(k / static_cast<double>(length)) >= level) {
                        expected = k;
                        break;
                    }
                }
                EXPECT_EQ(w.firstReaching(level, length), expected) << slope << ", " << length << ", " << level;
            }
        }
    }
}

// Band 1 as a low pass at the cutoff, mid, through the effect's design step.
BandDesign<double> lowPass(double cutoffHz)
{
    const BandSettings settings{1, 0, 0.0f, static_cast<float>(cutoffHz), 0, 1.0f};
    return designButterworthBand(settings, kRate);
}

// Band 1's a1 after each sample of a glide from 1 kHz, aimed at `first` and,
// `after` samples in, at `second`; the band runs on silence one sample at a time.
std::vector<double> a1Along(double first, double second, int after, int samples)
{
    std::vector<float> buffer(1, 0.0f);
    BandChain chain;
    chain.rate = kRate;
    chain.useBuffers(buffer.data(), buffer.data());
    chain.setAtOnce(0, lowPass(1000.0), false, true);
    chain.glideTo(0, lowPass(first));
    std::vector<double> a1;
    for (int n = 0; n < samples; ++n) {
        if (n == after) chain.glideTo(0, lowPass(second));
        buffer[0] = 0.0f;
        chain.run(1);
        a1.push_back(chain.has(chain.moving, 0) ? chain.at<0>().moving.now().a1 : chain.at<0>().rest.c.a1);
    }
    return a1;
}

TEST(Glide, AChangeDuringAGlideGoesOnAtTheSpeedTheBandHad)
{
    // An octave up, and halfway there a change to two octaves up: the speed
    // of a1 goes on with no corner. Restarted from rest it would drop to 0
    // at the change, a corner as large as the speed itself.
    const std::vector<double> a1 = a1Along(2000.0, 4000.0, 64, 400);
    const auto speed = [&a1](int n) { return a1[static_cast<std::size_t>(n)] - a1[static_cast<std::size_t>(n) - 1]; };
    const double before = std::fabs(speed(63));
    ASSERT_GT(before, 0.0);
    EXPECT_LT(std::fabs(speed(64) - speed(63)), 0.05 * before);
    EXPECT_LT(std::fabs(speed(65) - speed(64)), 0.05 * before);
    // And the glide ends still, on the band's own design.
    EXPECT_LT(std::fabs(speed(399)), 1e-12);
    const BandDesign<double> end = lowPass(4000.0);
    EXPECT_EQ(std::memcmp(&a1.back(), &end.section.a1, sizeof end.section.a1), 0);
}

TEST(Glide, AGlideEndsAtRestOnTheBandsOwnDesignBitForBit)
{
    std::vector<float> buffer(64, 0.25f);
    BandChain chain;
    chain.rate = kRate;
    chain.useBuffers(buffer.data(), buffer.data());
    chain.setAtOnce(0, lowPass(20000.0), false, true);
    const SectionCoefficients<double> end = lowPass(10.0).section;
    chain.glideTo(0, lowPass(10.0));
    for (int block = 0; block < 40; ++block) chain.run(64);
    EXPECT_FALSE(chain.has(chain.moving, 0));
    const SectionCoefficients<double>& c = chain.at<0>().rest.c;
    const double got[] = {c.b0, c.b1, c.b2, c.a1, c.a2};
    const double expected[] = {end.b0, end.b1, end.b2, end.a1, end.a2};
    EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0);
}

}  // namespace
}  // namespace quorbel::test
