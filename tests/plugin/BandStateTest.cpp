// A Butterworth band's memory across a change of coefficients: the Direct
// Form II memory that its last inputs and outputs give, at the extremes of
// the designs, and the band going on from it exactly as a Direct Form I
// section with that history.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/ButterworthHistory.h"
#include "filters/ChannelState.h"

namespace quorbel::test {
namespace {

constexpr ButterworthTypeCode kLowPass = 0;
constexpr ButterworthTypeCode kHighShelf = 1;
constexpr ButterworthTypeCode kHighPass = 2;
constexpr ButterworthTypeCode kLowShelf = 3;

// The band's section as the effect designs it.
SectionCoefficients<double> designed(ButterworthTypeCode type, double fs, double cutoffHz, double gainDb = 0.0)
{
    const BandSettings settings{1, 0, static_cast<float>(gainDb), static_cast<float>(cutoffHz), type, 1.0f};
    return designButterworthBand(settings, fs).section;
}

struct Stage {
    std::string name;
    SectionCoefficients<double> stage;
};

std::vector<Stage> extremes()
{
    return {
        {"low pass 10 Hz at 192 kHz", designed(kLowPass, 192000, 10)},
        {"high pass 10 Hz at 192 kHz", designed(kHighPass, 192000, 10)},
        {"low pass 20 kHz at 44.1 kHz", designed(kLowPass, 44100, 20000)},
        {"high pass 21 kHz at 44.1 kHz", designed(kHighPass, 44100, 21000)},
        {"low pass 1 kHz at 48 kHz", designed(kLowPass, 48000, 1000)},
        {"low shelf +24 dB at 20 Hz at 192 kHz", designed(kLowShelf, 192000, 20, 24)},
        {"low shelf -24 dB at 20 Hz at 192 kHz", designed(kLowShelf, 192000, 20, -24)},
        {"high shelf +24 dB at 18 kHz at 48 kHz", designed(kHighShelf, 48000, 18000, 24)},
        {"high shelf -24 dB at 18 kHz at 48 kHz", designed(kHighShelf, 48000, 18000, -24)},
        {"low shelf 0 dB at 120 Hz", designed(kLowShelf, 48000, 120, 0)},
        {"high shelf 0 dB at 5 kHz", designed(kHighShelf, 48000, 5000, 0)},
        {"high shelf +0.01 dB at 5 kHz", designed(kHighShelf, 48000, 5000, 0.01)},
    };
}

ButterworthSection kernelOf(const SectionCoefficients<double>& stage)
{
    ButterworthSection k{};
    k.c = stage;
    k.memory.bias = filters::kInitialAlternatingBias;
    return k;
}

using SectionHistory = DirectForm1Memory<double>;

// Direct Form I in double, from a history.
double directForm1(const SectionCoefficients<double>& c, SectionHistory& h, double x)
{
    const double y = c.b0 * x + c.b1 * h.x1 + c.b2 * h.x2 - c.a1 * h.y1 - c.a2 * h.y2;
    h = {x, h.x1, y, h.y1};
    return y;
}

TEST(BandState, AMemoryTakenFromItsHistoryGoesOnAsTheHistoryDoesUnderAnyDesign)
{
    const std::vector<Stage> stages = extremes();
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    for (const Stage& from : stages) {
        for (const Stage& to : stages) {
            // A history made by the first design...
            ButterworthSection band = kernelOf(from.stage);
            for (int i = 0; i < 3000; ++i) band.stepSample(static_cast<float>(0.5 * sample(generator)));
            const SectionHistory history = historyOf(band);
            for (const double v : {history.x1, history.x2, history.y1, history.y2}) ASSERT_TRUE(std::isfinite(v));

            // ...taken by the second, then both go on over the same input
            // without the bias, which the history leaves out. A memory too
            // large to hold the history (a history far from any the second
            // design makes, as a low pass's for a 10 Hz high pass, or
            // outputs other than the inputs for a shelf at 0 dB) is refused;
            // the band then goes on in Direct Form I with the new design and
            // tries again a glide's length later, and once its history is
            // one the design makes itself it is taken.
            ButterworthSection next = kernelOf(to.stage);
            const std::string name = from.name + " to " + to.name;
            SectionHistory reference = history;
            int tries = 1;
            while (!takeHistory(next, reference) && tries < 64) {
                for (int i = 0; i < 64; ++i) directForm1(to.stage, reference, static_cast<float>(0.5 * sample(generator)));
                ++tries;
            }
            ASSERT_LT(tries, 64) << name;
            if (from.name == to.name) {
                EXPECT_EQ(tries, 1) << name << ": a history the design made itself";
            }
            next.memory.bias = 0.0;
            double error = 0.0, energy = 0.0;
            for (int i = 0; i < 200; ++i) {
                const double x = static_cast<float>(0.5 * sample(generator));
                const double expected = directForm1(to.stage, reference, x);
                const double got = next.step(x);
                ASSERT_TRUE(std::isfinite(got)) << name;
                error += (got - expected) * (got - expected);
                energy += expected * expected;
            }
            // -100 dB: the rounding of a memory many times the signal.
            EXPECT_LT(error, 1e-10 * energy + 1e-30) << name;
        }
    }
}

TEST(BandState, AHistoryOfSilenceIsASilentMemory)
{
    for (const Stage& s : extremes()) {
        ButterworthSection band = kernelOf(s.stage);
        band.memory.w1 = band.memory.w2 = band.memory.w3 = band.memory.w4 = 1.0;
        ASSERT_TRUE(takeHistory(band, {0.0, 0.0, 0.0, 0.0})) << s.name;
        EXPECT_EQ(band.memory.w1, 0.0);
        EXPECT_EQ(band.memory.w2, 0.0);
        EXPECT_EQ(band.memory.w3, 0.0);
        EXPECT_EQ(band.memory.w4, 0.0);
    }
}

}  // namespace
}  // namespace quorbel::test
