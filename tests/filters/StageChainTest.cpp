// Second-order stages and their chain: coefficients, normalisation, the
// response, and Direct Form II processing checked against that response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "filters/ButterworthDesigns.h"
#include "filters/ChannelState.h"
#include "filters/PlainFilter.h"
#include "filters/SosStage.h"
#include "filters/StageChain.h"
#include "tests/filters/FilterTestSupport.h"

namespace quorbel::filters {
namespace {

using testing::params;

// Stands for a second root that must not be read.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Designs through a PlainFilter and returns the stage by value, since the filter is gone when the
// function ends. Meant for orders 1 and 2, which fit in one stage; more stages fail the check.
template <class Design>
SosStage designedStage(const ParamVector& p) {
    PlainFilter<Design> filter;
    filter.assignParams(p);
    EXPECT_EQ(filter.core().chain.numStages, 1);
    return filter.core().chain.stages[0];
}

// ---------------------------------------------------------------- stages

struct StageCase {
    const char* label;
    // A callable rather than a finished stage, so the design runs inside the test body and a
    // failed check in designedStage() counts against that case.
    std::function<SosStage()> design;
    double a1, a2, b0, b1, b2;
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it a failing
// case would be shown as raw bytes.
void PrintTo(const StageCase& c, std::ostream* out) { *out << c.label; }

class WorkedStages : public ::testing::TestWithParam<StageCase> {};

TEST_P(WorkedStages, At48kHzAnd1kHzOrderTwo) {
    const StageCase& c = GetParam();
    SCOPED_TRACE(c.label);
    const SosStage s = c.design();
    EXPECT_EQ(s.a0, 1.0);
    EXPECT_TWELVE_DIGITS(s.a1, c.a1);
    EXPECT_TWELVE_DIGITS(s.a2, c.a2);
    EXPECT_TWELVE_DIGITS(s.b0, c.b0);
    EXPECT_TWELVE_DIGITS(s.b1, c.b1);
    EXPECT_TWELVE_DIGITS(s.b2, c.b2);
}

// The numbers can be cross-checked. Low and high pass share their poles; b1 is 2 * b0 for a double
// zero at z = -1 and -2 * b0 for one at z = 1. The two shelves share poles as well, and the high
// shelf's numerator is the low shelf's times 10^(6/20) = 1.99526.
INSTANTIATE_TEST_SUITE_P(
    FourDesigns, WorkedStages,
    ::testing::Values(
        StageCase{"low pass", [] { return designedStage<ButterworthLowPassDesign>(params(48000, 2, 1000)); },
                  -1.8153410827, 0.831005589347, 0.00391612666055, 0.00783225332109, 0.00391612666055},
        StageCase{"high pass", [] { return designedStage<ButterworthHighPassDesign>(params(48000, 2, 1000)); },
                  -1.8153410827, 0.831005589347, 0.911586668013, -1.82317333603, 0.911586668013},
        StageCase{"low shelf -6",
                  [] { return designedStage<ButterworthLowShelfDesign>(params(48000, 2, 1000, -6)); },
                  -1.7808674068, 0.802612624183, 0.968464394382, -1.78629080282, 0.828724833782},
        StageCase{"high shelf +6",
                  [] { return designedStage<ButterworthHighShelfDesign>(params(48000, 2, 1000, 6)); },
                  -1.7808674068, 0.802612624183, 1.9323405095, -3.56411872244, 1.65352343032}));

TEST(SosStage, FirstOrderHasTheZeroInTheLeadingTerm) {
    SosStage s;
    // Pole 0.25 and zero -0.5; the imaginary parts of 9 must be ignored. The numerator becomes
    // -zero + z^-1 = 0.5 + z^-1 instead of 1 + 0.5 z^-1, which has the same magnitude at every
    // frequency but another phase.
    s.fromRealRoot({0.25, 9.0}, {-0.5, 9.0});
    EXPECT_EQ(s.a0, 1.0);
    EXPECT_EQ(s.a1, -0.25);
    EXPECT_EQ(s.a2, 0.0);
    EXPECT_EQ(s.b0, 0.5);
    EXPECT_EQ(s.b1, 1.0);
    EXPECT_EQ(s.b2, 0.0);
}

TEST(SosStage, RootPairWithRealOrConjugateRoots) {
    SosStage s;
    // The poles give a1 = -(0.5 + 0.25) and a2 = 0.5 * 0.25, exact in binary. The zeros 0.3 +-
    // 0.4i give b1 = -2 * 0.3 and b2 = 0.09 + 0.16, which may be off by rounding and so use
    // EXPECT_DOUBLE_EQ.
    s.fromRootPair({0.5, 0.0}, {0.3, 0.4}, {0.25, 0.0}, {123.0, 456.0});  // zero2 is taken as conj(zero1)
    EXPECT_EQ(s.a1, -0.75);
    EXPECT_EQ(s.a2, 0.125);
    EXPECT_DOUBLE_EQ(s.b1, -0.6);
    EXPECT_DOUBLE_EQ(s.b2, 0.25);
    EXPECT_EQ(s.a0, 1.0);
    EXPECT_EQ(s.b0, 1.0);

    // Only the b coefficients scale; touching a1 or a2 would move the poles.
    s.scaleNumerator(2.0);
    EXPECT_EQ(s.b0, 2.0);
    EXPECT_DOUBLE_EQ(s.b1, -1.2);
    EXPECT_EQ(s.a1, -0.75);
}

TEST(StageChain, NaNInTheSecondEntriesStillMarksASingleRoot) {
    // One NaN sits in a real part and the other in an imaginary part, so both ways of being NaN
    // are covered. a2 and b2 must come out as exactly 0, with nothing of the second pole or zero
    // in them.
    RootPair pair{{0.5, 0.0}, {kNaN, 0.0}, {-1.0, 0.0}, {0.0, kNaN}};
    RootLayout layout{1, 2, &pair, 0.0, 1.0};
    SosStage stage{};
    // The chain works on stage storage owned by the caller: room for one, none in use until
    // build() sets numStages.
    StageChain chain{0, 1, &stage};
    chain.build(layout);
    EXPECT_EQ(chain.numStages, 1);
    EXPECT_EQ(stage.a2, 0.0);
    EXPECT_EQ(stage.b2, 0.0);
    EXPECT_EQ(stage.a1, -0.5);
}

TEST(StageChain, EmptyLayoutGivesNoStagesAndResponseOne) {
    RootPair pair{};
    RootLayout layout{0, 2, &pair, 0.0, 1.0};
    SosStage stage{};
    StageChain chain{0, 1, &stage};
    chain.build(layout);
    EXPECT_EQ(chain.numStages, 0);
    // With no stages the response is an empty product, so it is exactly 1 at any frequency.
    EXPECT_EQ(chain.response(0.1), Complex(1.0, 0.0));
}

// The minus sign comes from the first-order numerator, -zero + z^-1. For the high pass the zero is
// 1, so at z = -1 the numerator is -0.938488 - 0.938488 = -1.876976 over a denominator of 1 +
// 0.876976, which makes -1.
TEST(StageChain, FirstOrderHighPassAndLowShelfAreMinusOneAtNyquist) {
    const SosStage s = designedStage<ButterworthHighPassDesign>(params(48000, 1, 1000));
    EXPECT_TWELVE_DIGITS(s.a1, -0.876976462993);
    EXPECT_TWELVE_DIGITS(s.b0, -0.938488231496);
    EXPECT_TWELVE_DIGITS(s.b1, 0.938488231496);
    EXPECT_EQ(s.a2, 0.0);
    EXPECT_EQ(s.b2, 0.0);

    PlainFilter<ButterworthHighPassDesign> highPass;
    highPass.assignParams(params(48000, 1, 1000));
    EXPECT_NEAR(highPass.responseAt(0.5).real(), -1.0, 1e-12);
    EXPECT_NEAR(highPass.responseAt(0.5).imag(), 0.0, 1e-12);

    PlainFilter<ButterworthLowShelfDesign> lowShelf;
    lowShelf.assignParams(params(48000, 1, 1000, -6));
    EXPECT_NEAR(lowShelf.responseAt(0.5).real(), -1.0, 1e-12);
    EXPECT_NEAR(lowShelf.responseAt(0.5).imag(), 0.0, 1e-12);
}

// ---------------------------------------------------------------- named points

struct Setting {
    double rate;
    double cutoff;
};
// The cutoffs span 0.00125 of the sample rate (60 Hz at 48000) to about 0.4535 (5000 Hz at 11025),
// close to both ends of the usable range.
constexpr Setting kSettings[] = {{48000, 1000}, {48000, 60}, {44100, 12000}, {96000, 300}, {11025, 5000}};

// normalW of LP and HS is 0 (DC), of HP and LS pi (Nyquist).
double normalisationPoint(FilterShape shape) {
    // Frequencies are passed as fractions of the sample rate, so pi becomes pi / (2 * pi) = 0.5.
    return (shape == FilterShape::LowPass || shape == FilterShape::HighShelf) ? 0.0 : 0.5;
}

TEST(StageChain, MagnitudeOneAtEachDesignsNormalisationPoint) {
    for (const testing::DesignKind& kind : testing::designKinds()) {
        for (const Setting s : kSettings) {
            for (double order : {1.0, 2.0}) {
                auto filter = kind.makePlain();
                // For a shelf the point checked is the end its gain leaves alone, so none of the
                // 9.5 dB may show there.
                filter->assignParams(params(s.rate, order, s.cutoff, 9.5));
                const double f = normalisationPoint(kind.shape);
                // The magnitude is compared, not the value, because first-order high passes and
                // low shelves give -1 here.
                EXPECT_NEAR(std::abs(filter->responseAt(f)), 1.0, 1e-10)
                    << kind.name << " order " << order << ", " << s.cutoff << " Hz at " << s.rate << " Hz, f " << f;
            }
        }
    }
}

TEST(StageChain, PassFiltersAreThreeDecibelsDownAtTheCutoff) {
    for (const testing::DesignKind& kind : testing::designKinds()) {
        if (kind.shelf) {
            continue;
        }
        for (const Setting s : kSettings) {
            for (double order : {1.0, 2.0}) {
                auto filter = kind.makePlain();
                filter->assignParams(params(s.rate, order, s.cutoff));
                // A Butterworth magnitude at the cutoff is 1 / sqrt(2), about 0.7071, whatever the
                // order, so one expected value serves both. It also shows that the digital cutoff
                // lands on the requested frequency, even near Nyquist.
                EXPECT_NEAR(std::abs(filter->responseAt(s.cutoff / s.rate)), 1.0 / std::sqrt(2.0), 1e-10)
                    << kind.name << " order " << order << ", " << s.cutoff << " Hz at " << s.rate << " Hz";
            }
        }
    }
}

TEST(StageChain, ShelvesHaveHalfTheirGainAtTheCutoffAndTheFullGainAtTheFarEnd) {
    for (const testing::DesignKind& kind : testing::designKinds()) {
        if (!kind.shelf) {
            continue;
        }
        for (const Setting s : kSettings) {
            for (double gain : {-6.0, 6.0, -24.0, 17.0}) {
                for (double order : {1.0, 2.0}) {
                    auto filter = kind.makePlain();
                    filter->assignParams(params(s.rate, order, s.cutoff, gain));
                    const std::string label = std::string(kind.name) + " order " + std::to_string(order) + ", gain " +
                                              std::to_string(gain) + ", " + std::to_string(s.cutoff) + " Hz at " +
                                              std::to_string(s.rate) + " Hz";
                    const double atCutoff = 20.0 * std::log10(std::abs(filter->responseAt(s.cutoff / s.rate)));
                    // Half the gain in decibels, so a shelf of -24 dB reads -12 dB at its cutoff,
                    // for either order and either sign of gain.
                    EXPECT_NEAR(atCutoff, gain / 2.0, 1e-9) << label;
                    // The end opposite the normalisation point: DC for a low shelf, Nyquist for a
                    // high shelf.
                    const double farEnd = kind.shape == FilterShape::LowShelf ? 0.0 : 0.5;
                    EXPECT_NEAR(20.0 * std::log10(std::abs(filter->responseAt(farEnd))), gain, 1e-9) << label;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- processing

TEST(StageChainProcess, ImpulseResponseAgreesWithTheResponse) {
    const double frequencies[] = {0.0, 0.004, 0.02, 0.05, 0.1, 0.21, 0.33, 0.45, 0.5};
    for (const testing::DesignKind& kind : testing::designKinds()) {
        for (const Setting s : {Setting{48000, 200}, Setting{48000, 1000}, Setting{44100, 9000}}) {
            for (double order : {1.0, 2.0}) {
                const ParamVector p = params(s.rate, order, s.cutoff, -12.0);
                auto reference = kind.makePlain();
                reference->assignParams(p);
                // A factory rather than a filter, so that each call yields one with empty memory
                // and the initial bias. reference never processes samples and only supplies the
                // expected response.
                const auto makeKind = [&] {
                    auto filter = kind.makePlain();
                    filter->assignParams(p);
                    return filter;
                };
                // 8192 samples leave no tail that matters: the first-order low pass at 200 Hz has
                // its pole near 0.974, and 0.974 to the power 8192 is far below the 1e-9
                // tolerance.
                const std::vector<double> h = testing::measuredImpulseResponse(makeKind, 1 << 13);
                for (double f : frequencies) {
                    const Complex measured = testing::dft(h, f);
                    const Complex expected = reference->responseAt(f);
                    // Comparing the complex difference checks phase as well as magnitude, so a
                    // sign error in a first-order stage would fail here.
                    EXPECT_NEAR(std::abs(measured - expected), 0.0, 1e-9)
                        << kind.name << " order " << order << ", " << s.cutoff << " Hz at " << s.rate
                        << " Hz, f " << f << ": measured " << measured << ", response " << expected;
                }
            }
        }
    }
}

TEST(StageChainProcess, SilenceFromAFreshStateGivesTheBiasThroughTheFilter) {
    PlainFilter<ButterworthLowPassDesign> filter;
    filter.assignParams(params(48000, 2, 1000));
    std::vector<double> samples(64, 0.0);
    testing::runDouble(filter, samples);
    // The bias flips to -1e-8 before use and the memory is empty, so the first output is b0 *
    // -1e-8 = 0.00391612666055 * -1e-8.
    EXPECT_TWELVE_DIGITS(samples[0], -3.91612666055e-11);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NE(samples[i], 0.0) << "sample " << i;
        EXPECT_LT(std::fabs(samples[i]), 1e-9) << "sample " << i;
    }
}

TEST(StageChainProcess, BiasFlipsOncePerSampleAndOnlyThen) {
    PlainFilter<ButterworthLowShelfDesign> filter;
    filter.assignParams(params(48000, 2, 1000, -6));
    EXPECT_EQ(filter.channelState().bias, 1e-8);

    std::vector<double> samples{0.25, -0.5, 1.0};
    const std::vector<double> untouched = samples;
    double* channels[] = {samples.data()};
    // Counts of zero and below must leave samples, bias and memory untouched.
    filter.filterBlock(0, channels);
    filter.filterBlock(-4, channels);
    EXPECT_EQ(samples, untouched);
    EXPECT_EQ(filter.channelState().bias, 1e-8);
    EXPECT_EQ(filter.channelState().sections[0].w1, 0.0);

    // The filter is not reset between blocks, so the sign carries over: an odd count leaves it
    // flipped, an even count brings it back. Starting from plus, the five blocks end on minus,
    // minus, plus, minus, minus.
    for (int count : {1, 2, 3, 5, 8}) {
        const double before = filter.channelState().bias;
        std::vector<double> block(static_cast<std::size_t>(count), 0.1);
        testing::runDouble(filter, block);
        EXPECT_EQ(filter.channelState().bias, count % 2 == 0 ? before : -before) << "count " << count;
    }
}

TEST(StageChainProcess, ResetZeroesTheMemoryAndKeepsTheBiasSign) {
    PlainFilter<ButterworthHighPassDesign> filter;
    filter.assignParams(params(48000, 2, 1000));
    // An odd count, so the bias is negative when the state is cleared. After an even count,
    // keeping the sign could not be told apart from going back to the initial value.
    std::vector<double> samples = testing::noise(7, 3);
    testing::runDouble(filter, samples);
    ASSERT_NE(filter.channelState().sections[0].w1, 0.0);

    filter.clearState();
    EXPECT_EQ(filter.channelState().sections[0].w1, 0.0);
    EXPECT_EQ(filter.channelState().sections[0].w2, 0.0);
    EXPECT_EQ(filter.channelState().bias, -1e-8);
}

TEST(StageChainProcess, FloatFormRoundsTheDoubleFormsResult) {
    for (const testing::DesignKind& kind : testing::designKinds()) {
        const ParamVector p = params(44100, 2, 3000, 4.5);
        auto asDouble = kind.makePlain();
        auto asFloat = kind.makePlain();
        asDouble->assignParams(p);
        asFloat->assignParams(p);
        const std::vector<double> input = testing::noise(4096, 11);
        std::vector<float> floats(input.begin(), input.end());
        // Both filters need identical input, or differences from narrowing would hide whether only
        // the output is rounded.
        std::vector<double> doubles(floats.begin(), floats.end());  // the same, float-representable input
        // Uneven block splits: the state carries over between calls.
        for (std::size_t start = 0, size = 1; start < input.size(); start += size, size = size * 3 % 509 + 1) {
            const int count = static_cast<int>(std::min(size, input.size() - start));
            double* d[] = {doubles.data() + start};
            float* f[] = {floats.data() + start};
            asDouble->filterBlock(count, d);
            asFloat->filterBlock(count, f);
        }
        for (std::size_t i = 0; i < input.size(); ++i) {
            ASSERT_EQ(floats[i], static_cast<float>(doubles[i])) << kind.name << ", sample " << i;
        }
    }
}

TEST(StageChainProcess, LaterStagesRunWithoutTheBias) {
    // A two-stage chain built by hand, against the cascade written out.
    SosStage stages[2];
    stages[0] = SosStage{1.0, -0.5, 0.25, 0.3, 0.2, 0.7};
    stages[1] = SosStage{1.0, 0.4, 0.1, -0.6, 0.5, 0.9};
    // The chain and the state only point at these arrays, so both arrays have to outlive them.
    // Each stage needs a section of its own, hence two of each.
    StageChain chain{2, 2, stages};
    SectionState sections[2]{};
    ChannelState state{kInitialAlternatingBias, sections, 2};

    const std::vector<double> input = testing::noise(50, 5);
    std::vector<double> output = input;
    chain.process(static_cast<int>(output.size()), output.data(), state);

    double w[2][2] = {};
    double bias = 1e-8;
    for (std::size_t i = 0; i < input.size(); ++i) {
        bias = -bias;
        double x = input[i];
        for (int s = 0; s < 2; ++s) {
            const SosStage& k = stages[s];
            // Only stage 0 gets the bias; adding it again in stage 1 would change the output. The
            // brackets keep the order of operations fixed, since the comparison below is exact.
            const double v = ((x - k.a1 * w[s][0]) - k.a2 * w[s][1]) + (s == 0 ? bias : 0.0);
            x = (k.b1 * w[s][0] + k.b0 * v) + k.b2 * w[s][1];
            // The older value is saved before the newer one is overwritten; swapped, both slots
            // would hold v.
            w[s][1] = w[s][0];
            w[s][0] = v;
        }
        EXPECT_EQ(output[i], x) << "sample " << i;
    }
    // The second stage's memory and the bias are checked too, because a later block would continue
    // from them.
    EXPECT_EQ(sections[1].w1, w[1][0]);
    EXPECT_EQ(state.bias, bias);

    const Complex h = chain.response(0.1);
    // Two one-stage chains over the same array: the response of a cascade is the product of its
    // stages' responses, up to rounding.
    StageChain first{1, 1, &stages[0]};
    StageChain second{1, 1, &stages[1]};
    EXPECT_NEAR(std::abs(h - first.response(0.1) * second.response(0.1)), 0.0, 1e-14);
}

TEST(StageChainProcess, NeverAppliedFilterPassesSamplesThrough) {
    for (const testing::DesignKind& kind : testing::designKinds()) {
        // Plain and ramped forms have to agree here, in both sample types. The comparison is
        // exact, so even the small bias must not be added while there are no parameters.
        for (const auto& make : {kind.makePlain, kind.makeRamped}) {
            auto filter = make();
            std::vector<double> samples = testing::noise(100, 2);
            const std::vector<double> untouched = samples;
            testing::runDouble(*filter, samples);
            EXPECT_EQ(samples, untouched) << kind.name;
            std::vector<float> floats(untouched.begin(), untouched.end());
            const std::vector<float> untouchedFloats = floats;
            testing::runFloat(*filter, floats);
            EXPECT_EQ(floats, untouchedFloats) << kind.name;
        }
    }
}

}  // namespace
}  // namespace quorbel::filters
