// The ramped filter's transition state machine, against a straightforward
// re-implementation of the glide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"
#include "tests/filters/FilterTestSupport.h"

namespace quorbel::filters {
namespace {

using testing::params;

// The glide written out plainly for a low pass: one sample at a time, a new
// core for every transition sample, and the Direct Form II step spelled out.
class ReferenceGlide {
public:
    // Construction stands for the first apply: reached_ equals target_ and remaining_ stays 0, so
    // the first block runs on main_ without a glide.
    explicit ReferenceGlide(const ParamVector& first) : reached_(first), target_(first) { designMain(); }

    // reached_ is left alone, so a call in mid-glide starts a fresh 1024 samples from wherever the
    // last block stopped, not from the old target. main_ is redesigned at once, though block()
    // uses it only for samples after the glide.
    void apply(const ParamVector& p) {
        target_ = p;
        remaining_ = 1024;
        designMain();
    }

    // Splits the block in two: the first min(count, remaining_) samples each get a core designed
    // from stepped values, the rest run on main_. Both parts go through tick() and share w1_, w2_
    // and bias_, so the filter memory carries over where the cores change.
    void block(double* samples, int count) {
        const int transition = std::min(count, remaining_);
        if (transition > 0) {
            double step[3];
            for (int k = 0; k < 3; ++k) {
                // The step is worked out again for each block from the distance and samples left.
                // From 1000 to 6000 Hz over 1024 samples it is 5000 / 1024 = 4.8828125 Hz.
                // remaining_ cannot be 0 here, because transition is above 0.
                step[k] = (target_[k] - reached_[k]) * (1.0 / remaining_);
            }
            for (int i = 0; i < transition; ++i) {
                for (int k = 0; k < 3; ++k) {
                    // The values move before the design, so the first transition sample is already
                    // one step away from the start and the last one sits on the target up to
                    // rounding.
                    reached_[k] = step[k] + reached_[k];
                }
                DesignCore<ButterworthPrototype> core;
                // The sample rate glides along with the cutoff. The order is cut to an int, so a
                // value between 1 and 2 designs order 1.
                core.setupLowPass(static_cast<int>(reached_[1]), reached_[0], reached_[2]);
                samples[i] = tick(core.chain.stages[0], samples[i]);
            }
            remaining_ -= transition;
            if (remaining_ == 0) {
                // Repeated additions can miss the target by a rounding error; the copy makes the
                // end values exact.
                reached_ = target_;
            }
        }
        for (int i = transition; i < count; ++i) {
            samples[i] = tick(main_.chain.stages[0], samples[i]);
        }
    }

private:
    void designMain() { main_.setupLowPass(static_cast<int>(target_[1]), target_[0], target_[2]); }

    double tick(const SosStage& s, double x) {
        // The sign flips before the bias is used, so the first sample gets -1e-8. The grouping of
        // the sums below matters too: another order rounds differently and could exceed the 4 ULPs
        // that ASSERT_DOUBLE_EQ allows.
        bias_ = -bias_;
        const double w = ((x - s.a1 * w1_) - s.a2 * w2_) + bias_;
        const double y = (s.b1 * w1_ + s.b0 * w) + s.b2 * w2_;
        w2_ = w1_;
        w1_ = w;
        return y;
    }

    ParamVector reached_;
    ParamVector target_;
    int remaining_ = 0;
    DesignCore<ButterworthPrototype> main_;
    double w1_ = 0.0;
    double w2_ = 0.0;
    double bias_ = 1e-8;
};

class RampedLowPass : public ::testing::Test {
protected:
    // first_ to second_ moves the cutoff alone, while third_ changes the sample rate as well.
    // first_ has to be declared before reference_, whose initialiser reads it.
    const ParamVector first_ = params(48000, 2, 1000);
    const ParamVector second_ = params(48000, 2, 6000);
    const ParamVector third_ = params(44100, 2, 250);

    RampedFilter<ButterworthLowPassDesign> ramped_;
    ReferenceGlide reference_{first_};
    // Goes up with each block, so no two blocks of a test repeat the same noise. GoogleTest builds
    // a new fixture per test, which starts again at 100.
    std::uint32_t seed_ = 100;

    // Runs one block of noise through both and expects identical output.
    void runBlock(int count, const std::string& label) {
        std::vector<double> input = testing::noise(static_cast<std::size_t>(count), seed_++);
        std::vector<double> expected = input;
        // Both sides need the same parameter changes and the same block sizes up to here, since
        // the step depends on where blocks start and the filter memory on everything run before.
        reference_.block(expected.data(), count);
        testing::runDouble(ramped_, input);
        for (int i = 0; i < count; ++i) {
            // A failed ASSERT leaves runBlock() only; the calling test goes on with its next
            // statement.
            ASSERT_DOUBLE_EQ(input[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])
                << label << ", sample " << i << " of " << count;
        }
    }

    // Gives ramped_ the parameters that reference_ already got from its constructor, then fills
    // the memory of both with 300 samples, so that a later glide starts from a running filter.
    void settle() {
        ramped_.assignParams(first_);
        runBlock(300, "settled");
    }
};

TEST_F(RampedLowPass, FirstApplyStartsNoTransition) {
    ramped_.assignParams(first_);
    EXPECT_EQ(ramped_.rampRemaining(), 0);
    EXPECT_EQ(ramped_.transitionParams(), first_);
    EXPECT_EQ(ramped_.transitionCore().chain.numStages, 0) << "the transition core is not designed";

    PlainFilter<ButterworthLowPassDesign> plain;
    plain.assignParams(first_);
    std::vector<double> a = testing::noise(777, 9);
    std::vector<double> b = a;
    testing::runDouble(ramped_, a);
    testing::runDouble(plain, b);
    // Exact equality holds because with no transition both filters do the same arithmetic on the
    // same design.
    EXPECT_EQ(a, b);
}

TEST_F(RampedLowPass, TransitionOverBlocksOf256) {
    settle();
    ramped_.assignParams(second_);
    reference_.apply(second_);
    EXPECT_EQ(ramped_.rampRemaining(), 1024);
    EXPECT_EQ(ramped_.transitionParams(), first_);
    EXPECT_EQ(ramped_.currentParams(), second_);

    for (int block = 1; block <= 6; ++block) {
        runBlock(256, "block " + std::to_string(block));
        // Four blocks use up the 1024 samples, so blocks 5 and 6 run on the main core and the
        // expected count is held at 0.
        EXPECT_EQ(ramped_.rampRemaining(), std::max(0, 1024 - 256 * block)) << "block " << block;
        // The cutoff reads about 2250, 3500 and 4750 Hz after blocks 1 to 3, strictly between the
        // two settings. Block 4 lands on the target, so it is left out.
        if (block < 4) {
            EXPECT_NE(ramped_.transitionParams()[2], second_[2]) << "block " << block;
            EXPECT_GT(ramped_.transitionParams()[2], first_[2]) << "block " << block;
        }
    }
    EXPECT_EQ(ramped_.transitionParams(), ramped_.currentParams());
}

TEST_F(RampedLowPass, TransitionInsideOneBlockOf1500) {
    settle();
    ramped_.assignParams(second_);
    reference_.apply(second_);
    // The switch falls inside the block: samples 0 to 1023 glide and the other 476 use the main
    // core, with the memory carried across.
    runBlock(1500, "one block");
    EXPECT_EQ(ramped_.rampRemaining(), 0);
    EXPECT_EQ(ramped_.transitionParams(), second_);
    runBlock(100, "after");
}

TEST_F(RampedLowPass, AfterTheTransitionItRunsLikeThePlainFilter) {
    settle();
    ramped_.assignParams(second_);
    // From here ramped_ runs without reference_, so runBlock() can no longer be used in this test.
    std::vector<double> transition = testing::noise(1024, 3);
    testing::runDouble(ramped_, transition);
    ASSERT_EQ(ramped_.rampRemaining(), 0);

    // 300 + 1024 samples so far: an even count leaves the bias where a fresh
    // filter starts, and clearing the state leaves nothing else behind.
    ramped_.clearState();
    PlainFilter<ButterworthLowPassDesign> plain;
    plain.assignParams(second_);
    ASSERT_EQ(plain.channelState().bias, ramped_.channelState().bias);

    std::vector<double> a = testing::noise(500, 77);
    std::vector<double> b = a;
    testing::runDouble(ramped_, a);
    testing::runDouble(plain, b);
    EXPECT_EQ(a, b);
}

TEST_F(RampedLowPass, ApplyDuringATransitionRestartsFromTheValuesReached) {
    settle();
    ramped_.assignParams(second_);
    reference_.apply(second_);
    runBlock(300, "first leg");
    // 1024 - 300 = 724 samples are left, and the cutoff has reached about 1000 + 300 * 4.8828 =
    // 2464.8 Hz.
    EXPECT_EQ(ramped_.rampRemaining(), 724);
    const ParamVector reached = ramped_.transitionParams();
    EXPECT_GT(reached[2], first_[2]);
    EXPECT_LT(reached[2], second_[2]);

    ramped_.assignParams(third_);
    reference_.apply(third_);
    EXPECT_EQ(ramped_.rampRemaining(), 1024);
    EXPECT_EQ(ramped_.transitionParams(), reached);
    // 11 blocks of 100 pass the end of the glide: 24 samples are left after the tenth, so the last
    // block has 24 transition samples and 76 on the main core.
    for (int block = 0; block < 11; ++block) {
        runBlock(100, "second leg, block " + std::to_string(block));
    }
    EXPECT_EQ(ramped_.rampRemaining(), 0);
    EXPECT_EQ(ramped_.transitionParams(), third_);
}

TEST_F(RampedLowPass, UnchangedApplyStillRampsAndSoundsLikeTheMainDesign) {
    PlainFilter<ButterworthLowPassDesign> plain;
    plain.assignParams(first_);
    ramped_.assignParams(first_);
    // The second call starts a transition even with equal values. Its steps are 0, so each
    // transition core gets the main core's parameters and the output must match the plain filter
    // bit for bit.
    ramped_.assignParams(first_);
    EXPECT_EQ(ramped_.rampRemaining(), 1024);

    std::vector<double> a = testing::noise(1500, 21);
    std::vector<double> b = a;
    for (std::size_t start = 0; start < a.size(); start += 250) {
        double* ca[] = {a.data() + start};
        double* cb[] = {b.data() + start};
        ramped_.filterBlock(250, ca);
        plain.filterBlock(250, cb);
        EXPECT_EQ(ramped_.transitionParams(), first_) << "zero steps keep the values, sample " << start;
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(ramped_.rampRemaining(), 0);
}

TEST_F(RampedLowPass, ClearStateDuringATransitionKeepsTheTransition) {
    settle();
    ramped_.assignParams(second_);
    std::vector<double> samples = testing::noise(100, 5);
    testing::runDouble(ramped_, samples);
    const ParamVector reached = ramped_.transitionParams();
    const double bias = ramped_.channelState().bias;

    ramped_.clearState();
    // 1024 - 100 = 924: clearing empties the section memory but neither restarts nor ends the
    // glide.
    EXPECT_EQ(ramped_.rampRemaining(), 924);
    EXPECT_EQ(ramped_.transitionParams(), reached);
    EXPECT_EQ(ramped_.channelState().sections[0].w1, 0.0);
    EXPECT_EQ(ramped_.channelState().sections[0].w2, 0.0);
    EXPECT_EQ(ramped_.channelState().bias, bias);
}

TEST_F(RampedLowPass, EmptyBlockChangesNothing) {
    settle();
    ramped_.assignParams(second_);
    const ParamVector reached = ramped_.transitionParams();
    const double bias = ramped_.channelState().bias;
    double sample = 0.5;
    double* channels[] = {&sample};
    // Zero and negative counts both return without a step: the glide, the bias and the sample
    // behind the pointer stay as they were.
    ramped_.filterBlock(0, channels);
    ramped_.filterBlock(-3, channels);
    EXPECT_EQ(ramped_.rampRemaining(), 1024);
    EXPECT_EQ(ramped_.transitionParams(), reached);
    EXPECT_EQ(ramped_.channelState().bias, bias);
    EXPECT_EQ(sample, 0.5);
}

TEST_F(RampedLowPass, AdoptingFromItTakesTheTargetNotTheValuesReached) {
    settle();
    ramped_.assignParams(second_);
    std::vector<double> samples(200, 0.0);
    testing::runDouble(ramped_, samples);
    PlainFilter<ButterworthLowPassDesign> plain;
    plain.adoptParamsFrom(&ramped_);
    // After 200 samples the glide is only at about 1976.6 Hz, yet the adopted cutoff is the full
    // 6000 Hz.
    EXPECT_EQ(plain.currentParams(), second_);
}

TEST(RampedFilter, FloatBlocksRoundTheDoubleBlocks) {
    RampedFilter<ButterworthHighPassDesign> asDouble;
    RampedFilter<ButterworthHighPassDesign> asFloat;
    for (auto* filter : {static_cast<DesignedFilter*>(&asDouble), static_cast<DesignedFilter*>(&asFloat)}) {
        filter->assignParams(params(48000, 2, 300));
        // The first call sets the filter up, this one starts the glide, so the 2000 samples cover
        // both transition and main core.
        filter->assignParams(params(48000, 2, 3000));
    }
    const std::vector<double> input = testing::noise(2000, 8);
    std::vector<float> floats(input.begin(), input.end());
    // The doubles are taken from the rounded floats, not from input; otherwise the two filters
    // would start from different samples.
    std::vector<double> doubles(floats.begin(), floats.end());
    for (std::size_t start = 0; start < input.size(); start += 400) {
        double* d[] = {doubles.data() + start};
        float* f[] = {floats.data() + start};
        asDouble.filterBlock(400, d);
        asFloat.filterBlock(400, f);
    }
    for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(floats[i], static_cast<float>(doubles[i])) << "sample " << i;
    }
}

TEST(RampedFilter, ShelfGainGlideRedesignsThePrototypeEverySample) {
    RampedFilter<ButterworthLowShelfDesign> filter;
    filter.assignParams(params(48000, 2, 1000, -6));
    filter.assignParams(params(48000, 2, 1000, 6));
    double previousGain = -6.0;
    std::vector<double> sample(1);
    // Blocks of one sample let the test see every step. The gain climbs by 12 / 1024 = 0.01171875
    // dB each time, and the order stays at exactly 2.0 because its step is 0.
    for (int i = 0; i < 1024; ++i) {
        testing::runDouble(filter, sample);
        const double gain = filter.transitionParams()[3];
        ASSERT_EQ(filter.transitionParams()[1], 2.0) << "sample " << i;
        ASSERT_GT(gain, previousGain) << "sample " << i;
        // The last sample designs from the stepped value, then lands exactly on the target.
        if (i < 1023) {
            ASSERT_EQ(filter.transitionCore().analog.cachedGainDb, gain) << "sample " << i;
        } else {
            ASSERT_NEAR(filter.transitionCore().analog.cachedGainDb, gain, 1e-12);
        }
        ASSERT_EQ(filter.transitionCore().analog.cachedOrder, 2) << "sample " << i;
        previousGain = gain;
    }
    EXPECT_EQ(filter.rampRemaining(), 0);
    EXPECT_EQ(filter.transitionParams()[3], 6.0);
}

TEST(RampedFilter, OrderGlideDownToOneNeverLeavesTheCoresRange) {
    RampedFilter<ButterworthHighShelfDesign> filter;
    filter.assignParams(params(48000, 2, 1000, 6));
    filter.assignParams(params(48000, 1, 1000, 6));
    // 157 blocks of 7 make 1099 samples, enough to finish the 1024. The order is fractional on the
    // way, 2 - 1/1024 after the first sample, and has to become a whole 1 or 2 for the core.
    for (int i = 0; i < 1100 / 7; ++i) {
        std::vector<float> block(7, 0.25f);
        testing::runFloat(filter, block);
        const int roots = filter.transitionCore().digital.rootCount;
        ASSERT_TRUE(roots == 1 || roots == 2) << "block " << i;
        // The last sample is enough: a NaN in the recursive memory would stay there and show up in
        // every later output.
        ASSERT_TRUE(std::isfinite(block[6])) << "block " << i;
    }
    EXPECT_EQ(filter.rampRemaining(), 0);
    EXPECT_EQ(filter.core().digital.rootCount, 1);
}

TEST(RampedFilter, UnsetFilterPassesSamplesThrough) {
    RampedFilter<ButterworthLowShelfDesign> filter;
    std::vector<double> samples = testing::noise(50, 1);
    const std::vector<double> untouched = samples;
    testing::runDouble(filter, samples);
    EXPECT_EQ(samples, untouched);
    // -1 marks a filter that never got parameters, as opposed to 0 for one with no transition
    // running. The unchanged bias shows that no sample went through a stage.
    EXPECT_EQ(filter.rampRemaining(), -1);
    EXPECT_EQ(filter.channelState().bias, 1e-8);
}

}  // namespace
}  // namespace quorbel::filters
