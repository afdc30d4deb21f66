// Bilinear maps, the four design setups, and the stability of every design
// the parameter ranges can reach.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "filters/BilinearMaps.h"
#include "filters/ButterworthPrototype.h"
#include "filters/DesignCore.h"
#include "filters/StageChain.h"
#include "tests/filters/FilterTestSupport.h"

namespace quorbel::filters {
namespace {

using testing::params;

constexpr double kPiValue = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using PassCore = DesignCore<ButterworthPrototype>;
using ShelfCore = DesignCore<ButterworthShelfPrototype>;

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ here, while two NaNs with the same bits
// match.
bool sameBits(const SosStage& x, const SosStage& y) {
    return std::memcmp(&x, &y, sizeof(SosStage)) == 0;
}

// ---------------------------------------------------------------- maps

TEST(BilinearMaps, PrewarpAtOneKilohertzOf48) {
    // The low-pass value is tan(pi * 1000 / 48000), about 0.0655, and the high-pass value is its
    // reciprocal, about 15.257.
    RootPair analogStorage[1]{};
    RootPair digitalStorage[1]{};
    ButterworthPrototype analog(analogStorage, 2);
    analog.design(2);
    RootLayout digital{0, 2, digitalStorage, 0.0, 0.0};

    BilinearLowPassMap lowPass;
    lowPass.map(1000.0 / 48000.0, analog, digital);
    EXPECT_TWELVE_DIGITS(lowPass.prewarp, 0.0655434628152);

    BilinearHighPassMap highPass;
    highPass.map(1000.0 / 48000.0, analog, digital);
    EXPECT_TWELVE_DIGITS(highPass.prewarp, 15.2570516883);
}

TEST(BilinearMaps, PointAtInfinityGoesToMinusOneOrPlusOne) {
    BilinearLowPassMap lowPass;
    lowPass.prewarp = 0.3;
    BilinearHighPassMap highPass;
    highPass.prewarp = 0.3;
    // A point counts as infinite when its real part is +inf with a zero imaginary part of either
    // sign, or when either part is NaN; these four inputs cover both routes.
    for (const Complex s : {Complex(kInf, 0.0), Complex(kInf, -0.0), Complex(kNaN, 0.0), Complex(kInf, kNaN)}) {
        EXPECT_EQ(lowPass.transform(s), Complex(-1.0, 0.0)) << s;
        EXPECT_EQ(highPass.transform(s), Complex(1.0, 0.0)) << s;
    }
    // Not at infinity: an infinite imaginary part, or -inf.
    EXPECT_NE(lowPass.transform(Complex(kInf, 1.0)), Complex(-1.0, 0.0));
    // EXPECT_NE also passes on a NaN result, so this shows just that the special case was not
    // taken.
    EXPECT_NE(lowPass.transform(Complex(-kInf, 0.0)), Complex(-1.0, 0.0));
}

TEST(BilinearMaps, FiniteRootsFollowTheClosedForm) {
    const double f = 0.4;
    const Complex s(-0.3, 0.8);
    BilinearLowPassMap lowPass;
    lowPass.prewarp = f;
    BilinearHighPassMap highPass;
    highPass.prewarp = f;
    // Here f * s is (-0.12, 0.32), so the result is about (0.651, 0.472): a point in the left half
    // plane lands inside the unit circle.
    const Complex expected = (1.0 + f * s) / (1.0 - f * s);
    EXPECT_NEAR(std::abs(lowPass.transform(s) - expected), 0.0, 1e-15);
    // The high-pass map is the negated low-pass one for an equal prewarp, so the sum has to
    // vanish.
    EXPECT_NEAR(std::abs(highPass.transform(s) + expected), 0.0, 1e-15);
}

// ---------------------------------------------------------------- setups

struct DigitalCase {
    const char* label;
    std::function<void(RootLayout&)> setup;  // runs the setup, copies the digital layout out
    Complex pole1;
    Complex zero1;
    double normalW;
};

void PrintTo(const DigitalCase& c, std::ostream* out) { *out << c.label; }

// Runs a setup on a fresh core and hands back its digital layout's values
// (the pair copied into the caller's storage).
template <class Core, class Setup>
std::function<void(RootLayout&)> onFreshCore(Setup setup) {
    // The core dies when the lambda returns, so the pair is copied by value into the caller's
    // storage; handing out its pointer would leave it dangling.
    return [setup](RootLayout& out) {
        Core core;
        setup(core);
        out.rootCount = core.digital.rootCount;
        out.normalW = core.digital.normalW;
        out.normalGain = core.digital.normalGain;
        out.pairs[0] = core.digital.pairs[0];
    };
}

class DigitalRoots : public ::testing::TestWithParam<DigitalCase> {};

TEST_P(DigitalRoots, At48kHzAnd1kHz) {
    const DigitalCase& c = GetParam();
    RootPair pair{};
    // The NaNs make sure that normalW and normalGain are really written by the setup, since NaN
    // fails the checks below.
    RootLayout digital{0, 2, &pair, kNaN, kNaN};
    c.setup(digital);
    SCOPED_TRACE(c.label);

    EXPECT_EQ(digital.rootCount, 2);
    EXPECT_TWELVE_DIGITS(pair.pole1.real(), c.pole1.real());
    EXPECT_TWELVE_DIGITS(pair.pole1.imag(), c.pole1.imag());
    EXPECT_TWELVE_DIGITS(pair.zero1.real(), c.zero1.real());
    EXPECT_TWELVE_DIGITS(pair.zero1.imag(), c.zero1.imag());
    // The second root must be the exact conjugate, so it is compared without tolerance, unlike the
    // first, which is held to reference digits.
    EXPECT_EQ(pair.pole2, std::conj(pair.pole1));
    EXPECT_EQ(pair.zero2, std::conj(pair.zero1));
    EXPECT_DOUBLE_EQ(digital.normalW, c.normalW);
    EXPECT_EQ(digital.normalGain, 1.0);
}

// normalW sits at the end of the spectrum that each shape leaves at unit gain: 0 for the low pass
// and high shelf, pi for the high pass and low shelf. The -6 dB low shelf and the +6 dB high shelf
// have the same roots apart from the sign of the imaginary parts.
INSTANTIATE_TEST_SUITE_P(
    FourSetups, DigitalRoots,
    ::testing::Values(
        DigitalCase{"low pass", onFreshCore<PassCore>([](PassCore& k) { k.setupLowPass(2, 48000.0, 1000.0); }),
                    {0.907670541352, 0.0844972053266}, {-1.0, 0.0}, 0.0},
        DigitalCase{"high pass", onFreshCore<PassCore>([](PassCore& k) { k.setupHighPass(2, 48000.0, 1000.0); }),
                    {0.907670541352, -0.0844972053266}, {1.0, 0.0}, kPiValue},
        DigitalCase{"low shelf -6",
                    onFreshCore<ShelfCore>([](ShelfCore& k) { k.setupLowShelf(2, 48000.0, 1000.0, -6.0); }),
                    {0.8904337034, -0.0986936879084}, {0.92222843358, -0.0721449138506}, kPiValue},
        DigitalCase{"high shelf +6",
                    onFreshCore<ShelfCore>([](ShelfCore& k) { k.setupHighShelf(2, 48000.0, 1000.0, 6.0); }),
                    {0.8904337034, 0.0986936879084}, {0.92222843358, 0.0721449138506}, 0.0}));

TEST(DesignCore, LowPassZerosAreMinusOneWithSignedZeroImaginaryParts) {
    PassCore core;
    core.setupLowPass(2, 48000.0, 1000.0);
    const RootPair& r = core.digital.pairs[0];
    EXPECT_EQ(r.zero1, Complex(-1.0, 0.0));
    // -0.0 == 0.0 holds, so the equality above cannot see the sign; the sign bit shows that zero2
    // is the conjugate of zero1.
    EXPECT_FALSE(std::signbit(r.zero1.imag()));
    EXPECT_EQ(r.zero2, Complex(-1.0, 0.0));
    EXPECT_TRUE(std::signbit(r.zero2.imag()));
}

TEST(DesignCore, FirstOrderLowPassIsASingleRecord) {
    PassCore core;
    core.setupLowPass(1, 48000.0, 1000.0);
    const RootPair& r = core.digital.pairs[0];
    EXPECT_EQ(core.digital.rootCount, 1);
    EXPECT_EQ(core.chain.numStages, 1);
    // The analogue pole of order one is -1, which maps to (1 - f) / (1 + f); with f = 0.0655434628
    // that is 0.934457 / 1.065543 = 0.876976.
    EXPECT_TWELVE_DIGITS(r.pole1.real(), 0.876976462993);
    EXPECT_EQ(r.pole1.imag(), 0.0);
    EXPECT_EQ(r.zero1.real(), -1.0);
    EXPECT_EQ(r.zero1.imag(), 0.0);
    // An odd order leaves the second half of the pair at zero, not at stale values.
    EXPECT_EQ(r.pole2, Complex(0.0, 0.0));
    EXPECT_EQ(r.zero2, Complex(0.0, 0.0));
}

// Two roots share one pair and one stage, so a capacity of two goes with a single stage.
// cachedOrder starts at -1, which matches neither order a design can have.
TEST(DesignCore, ConstructedEmpty) {
    ShelfCore core;
    EXPECT_EQ(core.chain.numStages, 0);
    EXPECT_EQ(core.chain.maxStages, 1);
    EXPECT_EQ(core.digital.rootCount, 0);
    EXPECT_EQ(core.digital.capacity, 2);
    EXPECT_EQ(core.analog.capacity, 2);
    EXPECT_EQ(core.analog.cachedOrder, -1);
    EXPECT_EQ(core.analog.pairs[0].pole1, Complex(0.0, 0.0));
    EXPECT_EQ(core.digital.pairs[0].zero2, Complex(0.0, 0.0));
}

TEST(DesignCore, SetupIsPrototypeThenMapThenBuildWithNothingAltered) {
    // The same pipeline assembled by hand from the parts.
    RootPair analogStorage[1]{};
    RootPair digitalStorage[1]{};
    SosStage stageStorage[1]{};
    ButterworthPrototype analog(analogStorage, 2);
    RootLayout digital{0, 2, digitalStorage, 0.0, 0.0};
    StageChain chain{0, 1, stageStorage};
    // The prototype has to be designed before it is mapped, and mapped before the stages are
    // built, since each step reads what the one before it wrote.
    analog.design(2);
    BilinearLowPassMap map;
    map.map(1234.5 / 44100.0, analog, digital);
    chain.build(digital);

    PassCore core;
    core.setupLowPass(2, 44100.0, 1234.5);
    EXPECT_TRUE(sameBits(core.chain.stages[0], stageStorage[0]));
}

TEST(DesignCore, RepeatedSetupReproducesTheStagesBitForBit) {
    ShelfCore core;
    core.setupHighShelf(2, 48000.0, 1000.0, 6.0);
    const SosStage first = core.chain.stages[0];
    core.setupHighShelf(2, 48000.0, 1000.0, 6.0);
    EXPECT_TRUE(sameBits(core.chain.stages[0], first));
    // The detour keeps the order but changes cutoff and gain, so anything carried over from the
    // design in between would show up in the bits.
    core.setupHighShelf(2, 48000.0, 3000.0, -2.0);
    core.setupHighShelf(2, 48000.0, 1000.0, 6.0);
    EXPECT_TRUE(sameBits(core.chain.stages[0], first));
}

TEST(DesignCore, OrdersOutsideOneToTwoAreBroughtIntoRange) {
    PassCore one;
    one.setupLowPass(1, 48000.0, 1000.0);
    PassCore two;
    two.setupLowPass(2, 48000.0, 1000.0);

    struct Case {
        int order;
        const PassCore* same;
    };
    // INT_MIN and INT_MAX would expose arithmetic done on the order before it is limited, which
    // could overflow.
    for (const Case c : {Case{0, &one}, Case{-3, &one}, Case{INT_MIN, &one}, Case{3, &two}, Case{INT_MAX, &two}}) {
        PassCore core;
        core.setupLowPass(c.order, 48000.0, 1000.0);
        EXPECT_EQ(core.digital.rootCount, c.same->digital.rootCount) << "order " << c.order;
        EXPECT_TRUE(sameBits(core.chain.stages[0], c.same->chain.stages[0])) << "order " << c.order;
    }
}

TEST(DesignCore, NormalisedCutoffIsBoundedJustBelowHalfTheRate) {
    EXPECT_EQ(boundedNormalisedCutoff(1000.0, 48000.0), 1000.0 / 48000.0);
    // 23951 / 48000 is about 0.49898 and must pass unchanged, while the exact half, 0.5, on the
    // next line is already replaced by the bound.
    EXPECT_EQ(boundedNormalisedCutoff(23951.0, 48000.0), 23951.0 / 48000.0) << "just below the bound";
    EXPECT_EQ(boundedNormalisedCutoff(24000.0, 48000.0), kMaxNormalisedCutoff);
    EXPECT_EQ(boundedNormalisedCutoff(20000.0, 11025.0), kMaxNormalisedCutoff);
    // Dividing by a zero rate gives +inf, which is limited like any other ratio that is too large.
    EXPECT_EQ(boundedNormalisedCutoff(1000.0, 0.0), kMaxNormalisedCutoff);
    // NaN compares false with everything, so the order of the comparison decides whether it
    // survives or turns into the bound; it must survive.
    EXPECT_TRUE(std::isnan(boundedNormalisedCutoff(kNaN, 48000.0)));
    EXPECT_TRUE(std::isnan(boundedNormalisedCutoff(1000.0, kNaN)));
}

TEST(DesignCore, CutoffAboveHalfTheRateIsDesignedAtTheBound) {
    PassCore above;
    above.setupLowPass(2, 11025.0, 20000.0);
    PassCore atBound;
    // With a rate of 1 the cutoff is itself the normalised value, so this core is designed exactly
    // at the bound. The bound is needed because tan(pi * f) grows without limit as f nears 0.5.
    atBound.setupLowPass(2, 1.0, kMaxNormalisedCutoff);
    EXPECT_TRUE(sameBits(above.chain.stages[0], atBound.chain.stages[0]));
    EXPECT_LT(std::abs(above.digital.pairs[0].pole1), 1.0);

    ShelfCore shelf;
    shelf.setupHighShelf(2, 11025.0, 22040.0, 24.0);
    EXPECT_LT(std::abs(shelf.digital.pairs[0].pole1), 1.0);
    EXPECT_TRUE(std::isfinite(shelf.chain.stages[0].b0));
}

TEST(DesignCore, NaNCutoffPropagates) {
    PassCore core;
    // A NaN cutoff has to stay visible in the roots and coefficients instead of turning into a
    // plausible design.
    core.setupLowPass(2, 48000.0, kNaN);
    EXPECT_TRUE(std::isnan(core.digital.pairs[0].pole1.real()));
    EXPECT_TRUE(std::isnan(core.chain.stages[0].a1));
}

// ---------------------------------------------------------------- stability

TEST(Stability, EveryReachableDesignHasPolesInsideTheCircleAndStaysFinite) {
    // For each shelf kind this makes 6 rates * 7 cutoffs * 3 gains * 2 orders = 252 designs, and
    // 84 for each pass kind. At 11025 Hz the cutoffs from 10000 Hz up lie above half the rate, so
    // the bound is exercised too.
    const double rates[] = {11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    const double cutoffs[] = {10.0, 40.0, 1000.0, 5000.0, 10000.0, 20000.0, 22040.0};
    for (const testing::DesignKind& kind : testing::designKinds()) {
        const std::vector<double> gains = kind.shelf ? std::vector<double>{-24.0, 0.0, 24.0} : std::vector<double>{0.0};
        for (double rate : rates) {
            // One second of noise at this rate, made once and copied for each design because the
            // run overwrites its samples.
            const std::vector<double> input = testing::noise(static_cast<std::size_t>(rate), 7);
            for (double cutoff : cutoffs) {
                for (double gain : gains) {
                    for (double order : {1.0, 2.0}) {
                        auto filter = kind.makePlain();
                        filter->assignParams(params(rate, order, cutoff, gain));
                        const std::string label = std::string(kind.name) + " order " + std::to_string(order) +
                                                  " cutoff " + std::to_string(cutoff) + " Hz at " +
                                                  std::to_string(rate) + " Hz, gain " + std::to_string(gain);
                        const std::vector<RootPair> pairs = filter->listRootPairs();
                        // ASSERT rather than EXPECT, since pairs[0] is read next and must exist.
                        ASSERT_EQ(pairs.size(), 1u) << label;
                        EXPECT_LT(std::abs(pairs[0].pole1), 1.0) << label;
                        EXPECT_LT(std::abs(pairs[0].pole2), 1.0) << label;

                        std::vector<float> samples(input.begin(), input.end());
                        testing::runFloat(*filter, samples);
                        double peak = 0.0;
                        for (float s : samples) {
                            // fmax ignores a NaN argument, so a bad sample is turned into infinity
                            // explicitly. Infinity then sticks through the later fmax calls and
                            // fails the limit below.
                            peak = std::isfinite(s) ? std::fmax(peak, std::fabs(s)) : kInf;
                        }
                        // The largest shelf gain, 24 dB, is a factor of about 15.8; the limit is
                        // meant to catch runaway output, not to check the gain.
                        EXPECT_LT(peak, 100.0) << label;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorbel::filters
