// Complex division, root layouts and the two analog prototypes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

#include "filters/ButterworthPrototype.h"
#include "filters/ButterworthShelfPrototype.h"
#include "filters/ComplexDivide.h"
#include "filters/RootLayout.h"
#include "filters/UnorderedEqual.h"

namespace quorbel::filters {
namespace {

// Checks the numeric building blocks of the filter design against worked values, from the bottom
// up: first the quotient and the NaN-tolerant comparison, then the record store for poles and
// zeros, then the two Butterworth prototypes that fill such a store. The prototype tests own the
// storage and hand the prototype a pointer to it, so they can read the roots directly and also
// overwrite them. Overwriting is how caching is observed: a tampered root survives a repeated
// design call and vanishes on a refill. Each prototype is told it has room for two roots while the
// storage holds a second record as a guard.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A NaN compares unequal even to itself, so its sign can only be read through signbit.
bool isPositiveNaN(double x) { return std::isnan(x) && !std::signbit(x); }

// ---------------------------------------------------------------- complexDivide

struct DivideCase {
    const char* label;
    Complex numerator;
    Complex denominator;
    double re;  // expected; NaN means the positive quiet NaN
    double im;
    // Needed where an invalid operation makes the NaN, as 0/0 does, because its sign depends on
    // the platform.
    bool signedNaN = false;  // NaN of either sign: an ordinary 0/0
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const DivideCase& c, std::ostream* out) { *out << c.label; }

class ComplexDivideCases : public ::testing::TestWithParam<DivideCase> {};

TEST_P(ComplexDivideCases, GivesTheDefinedQuotient) {
    const DivideCase& c = GetParam();
    const Complex q = complexDivide(c.numerator, c.denominator);
    for (const auto& [actual, expected, part] :
         {std::tuple{q.real(), c.re, "re"}, std::tuple{q.imag(), c.im, "im"}}) {
        // Must come before the plain NaN branch, which would also match these cases and insist on
        // a positive sign.
        if (std::isnan(expected) && c.signedNaN) {
            EXPECT_TRUE(std::isnan(actual)) << c.label << " " << part << " = " << actual;
        } else if (std::isnan(expected)) {
            EXPECT_TRUE(isPositiveNaN(actual)) << c.label << " " << part << " = " << actual;
        } else if (std::isinf(expected)) {
            // Infinity minus infinity is NaN, so a tolerance means nothing here; exact equality
            // also checks the sign of the infinity.
            EXPECT_EQ(actual, expected) << c.label << " " << part;
        } else {
            EXPECT_NEAR(actual, expected, 1e-15) << c.label << " " << part;
        }
    }
}

// The first two rows have the larger denominator part in turn in the imaginary and the real place:
// (1+2i)(3-4i)/25 = (11+2i)/25 = 0.44+0.08i, and (1+2i)(4-3i)/25 = (10+5i)/25 = 0.4+0.2i. Over a
// zero denominator each numerator part is divided by zero on its own, so 1+0i gives infinity and
// 0/0.
INSTANTIATE_TEST_SUITE_P(
    SpecialAndOrdinary, ComplexDivideCases,
    ::testing::Values(DivideCase{"(1+2i)/(3+4i)", {1, 2}, {3, 4}, 0.44, 0.08},
                      DivideCase{"(1+2i)/(4+3i), |d|<|c|", {1, 2}, {4, 3}, 0.4, 0.2},
                      DivideCase{"(1+2i)/0", {1, 2}, {0, 0}, kInf, kInf},
                      DivideCase{"(1+0i)/0", {1, 0}, {0, 0}, kInf, kNaN, true},
                      DivideCase{"(-1+2i)/0", {-1, 2}, {0, 0}, -kInf, kInf},
                      DivideCase{"NaN real part", {1, 2}, {kNaN, 1}, kNaN, kNaN},
                      DivideCase{"NaN imaginary part", {1, 2}, {1, kNaN}, kNaN, kNaN},
                      DivideCase{"negative NaN", {1, 2}, {-kNaN, -kNaN}, kNaN, kNaN},
                      DivideCase{"both parts infinite", {1, 2}, {kInf, kInf}, kNaN, kNaN},
                      DivideCase{"by infinity", {1, 2}, {kInf, 0}, 0.0, 0.0},
                      DivideCase{"purely imaginary", {2, 4}, {0, 2}, 2.0, -1.0}));

// Two values count as different only when they are ordered and unequal, so a NaN on either side
// gives true. Callers must not read true as proof that both hold the same number.
TEST(UnorderedEqual, CountsNaNAsEqual) {
    EXPECT_TRUE(unorderedEqual(1.5, 1.5));
    EXPECT_TRUE(unorderedEqual(-0.0, 0.0));
    EXPECT_TRUE(unorderedEqual(kNaN, 0.0));
    EXPECT_TRUE(unorderedEqual(0.0, kNaN));
    EXPECT_TRUE(unorderedEqual(kNaN, kNaN));
    EXPECT_FALSE(unorderedEqual(1.0, 2.0));
    EXPECT_FALSE(unorderedEqual(kInf, 0.0));
}

// ---------------------------------------------------------------- RootLayout

TEST(RootLayout, ConjugatePairAndRealRootFillConsecutiveRecords) {
    RootPair storage[2]{};
    // Two records hold up to four roots, hence the capacity of 4 for a storage of 2.
    RootLayout layout{0, 4, storage, 0.0, 1.0};
    layout.addConjugatePair({-0.5, 0.25}, {2.0, 0.0});
    layout.addRealRoot({-0.75, 0.5}, {3.0, 1.0});

    EXPECT_EQ(layout.rootCount, 3);
    // The pair count rounds up: three roots take one full record and one half-filled one.
    EXPECT_EQ(layout.pairCount(), 2);
    EXPECT_EQ(storage[0].pole2, Complex(-0.5, -0.25));
    EXPECT_EQ(storage[0].zero2.real(), 2.0);
    // Complex equality treats -0 and +0 as the same, so the sign of the conjugated zero needs its
    // own check.
    EXPECT_TRUE(std::signbit(storage[0].zero2.imag())) << "conjugate of 0 is -0";
    EXPECT_EQ(storage[1].pole1, Complex(-0.75, 0.5));
    EXPECT_EQ(storage[1].zero1, Complex(3.0, 1.0));
    // A real root uses only the first pole and zero of its record; the second ones stay at zero
    // and must not be taken for roots.
    EXPECT_EQ(storage[1].pole2, Complex(0.0, 0.0));
    EXPECT_EQ(storage[1].zero2, Complex(0.0, 0.0));

    // Clearing resets the count but keeps the normalisation and the old roots, so records past the
    // count may hold stale values.
    layout.clear();
    EXPECT_EQ(layout.rootCount, 0);
    EXPECT_EQ(storage[0].pole1, Complex(-0.5, 0.25)) << "clear leaves the storage";
    EXPECT_EQ(layout.normalGain, 1.0);
}

// ---------------------------------------------------------------- prototypes

// Room for two roots, plus a sentinel record behind it that no fill may touch.
struct PrototypeStorage {
    RootPair pairs[2]{};
    // A nonzero marker, so that a stray fill with zeros shows up as well as one with real roots.
    PrototypeStorage() { pairs[1].pole1 = Complex(7.0, 7.0); }
    bool sentinelIntact() const { return pairs[1].pole1 == Complex(7.0, 7.0) && pairs[1].zero1 == Complex(0.0, 0.0); }
};

void expectPointAtInfinity(Complex z, const std::string& what) {
    EXPECT_EQ(z.real(), kInf) << what;
    // Passes for -0 too, which lets the conjugated zero2 use this helper; its sign is tested
    // separately.
    EXPECT_EQ(z.imag(), 0.0) << what;
}

TEST(ButterworthPrototype, StartsEmptyAndNormalisedAtDc) {
    PrototypeStorage storage;
    ButterworthPrototype prototype(storage.pairs, 2);
    EXPECT_EQ(prototype.rootCount, 0);
    EXPECT_EQ(prototype.capacity, 2);
    // -1 means no design is held, so a first call with order 1 or 2 cannot be mistaken for a
    // repeat.
    EXPECT_EQ(prototype.cachedOrder, -1);
    EXPECT_EQ(prototype.normalW, 0.0);
    EXPECT_EQ(prototype.normalGain, 1.0);
}

TEST(ButterworthPrototype, OrderTwoIsOneConjugatePairOnTheUnitCircle) {
    PrototypeStorage storage;
    ButterworthPrototype prototype(storage.pairs, 2);
    prototype.design(2);

    EXPECT_EQ(prototype.rootCount, 2);
    EXPECT_EQ(prototype.cachedOrder, 2);
    const RootPair& r = storage.pairs[0];
    // The upper pole lies at 135 degrees on the unit circle: cos = -0.7071, sin = 0.7071.
    EXPECT_DOUBLE_EQ(r.pole1.real(), -0.7071067811865475);
    EXPECT_DOUBLE_EQ(r.pole1.imag(), 0.7071067811865476);
    EXPECT_EQ(r.pole2, std::conj(r.pole1));
    expectPointAtInfinity(r.zero1, "zero1");
    expectPointAtInfinity(r.zero2, "zero2");
    EXPECT_TRUE(std::signbit(r.zero2.imag()));
    EXPECT_EQ(prototype.normalW, 0.0);
    EXPECT_EQ(prototype.normalGain, 1.0);
    EXPECT_TRUE(storage.sentinelIntact());
}

TEST(ButterworthPrototype, OrderOneIsASingleRealPole) {
    PrototypeStorage storage;
    ButterworthPrototype prototype(storage.pairs, 2);
    prototype.design(1);

    EXPECT_EQ(prototype.rootCount, 1);
    const RootPair& r = storage.pairs[0];
    EXPECT_EQ(r.pole1, Complex(-1.0, 0.0));
    expectPointAtInfinity(r.zero1, "zero1");
    EXPECT_EQ(r.pole2, Complex(0.0, 0.0));
    EXPECT_EQ(r.zero2, Complex(0.0, 0.0));
    // A negative zero here would mean that the unused slot had been filled by conjugating a real
    // root.
    EXPECT_FALSE(std::signbit(r.pole2.imag()));
}

TEST(ButterworthPrototype, SameOrderDoesNoWorkAndANewOrderRefills) {
    PrototypeStorage storage;
    ButterworthPrototype prototype(storage.pairs, 2);
    prototype.design(2);
    storage.pairs[0].pole1 = Complex(5.0, 5.0);  // a refill would overwrite this
    prototype.design(2);
    EXPECT_EQ(storage.pairs[0].pole1, Complex(5.0, 5.0));

    prototype.design(1);
    EXPECT_EQ(storage.pairs[0].pole1, Complex(-1.0, 0.0));
    EXPECT_EQ(prototype.rootCount, 1);
}

TEST(ButterworthPrototype, OrdersBeyondTheCapacityNeverWritePastTheStorage) {
    // Orders above the capacity and orders below one both have to end up with one or two roots, so
    // even 0 and -5 give a usable prototype.
    for (int order : {3, 4, 17, 0, -5}) {
        PrototypeStorage storage;
        ButterworthPrototype prototype(storage.pairs, 2);
        prototype.design(order);
        EXPECT_GE(prototype.rootCount, 1) << "order " << order;
        EXPECT_LE(prototype.rootCount, 2) << "order " << order;
        EXPECT_TRUE(storage.sentinelIntact()) << "order " << order;
    }
}

// The analog shelf's gain at s = 0 is prod(z) / prod(p).
Complex analogDcGain(const RootLayout& layout) {
    Complex top(1.0, 0.0);
    Complex bottom(1.0, 0.0);
    for (int i = 0; i < layout.pairCount(); ++i) {
        const RootPair& r = layout.pairs[i];
        // True only for the last record of an odd count: with three roots, record 1 gives 1 * 2 +
        // 1 = 3.
        const bool single = (i * 2 + 1 == layout.rootCount);
        // At s = 0 each factor (s - z) is -z. The two signs cancel in a pair but not for a lone
        // root, whose zero second slot would also wipe out the product.
        top *= single ? -r.zero1 : r.zero1 * r.zero2;
        bottom *= single ? -r.pole1 : r.pole1 * r.pole2;
    }
    return top / bottom;
}

TEST(ButterworthShelfPrototype, StartsEmptyAndNormalisedAtTheTopOfTheBand) {
    PrototypeStorage storage;
    ButterworthShelfPrototype prototype(storage.pairs, 2);
    EXPECT_EQ(prototype.rootCount, 0);
    EXPECT_EQ(prototype.cachedOrder, -1);
    // Pi is the Nyquist frequency in radians per sample. The shelf's gain acts at DC, so unity is
    // pinned at the other end of the band.
    EXPECT_DOUBLE_EQ(prototype.normalW, 3.141592653589793);
    EXPECT_EQ(prototype.normalGain, 1.0);
}

TEST(ButterworthShelfPrototype, OrderTwoCutBySixDecibels) {
    PrototypeStorage storage;
    ButterworthShelfPrototype prototype(storage.pairs, 2);
    prototype.design(2, -6.0);

    EXPECT_EQ(prototype.rootCount, 2);
    EXPECT_EQ(prototype.cachedGainDb, -6.0);
    const RootPair& r = storage.pairs[0];
    EXPECT_DOUBLE_EQ(r.pole1.real(), -0.8403979844760322);
    // The first pole is the lower one of the pair here, whereas the pass prototype puts the upper
    // one first.
    EXPECT_DOUBLE_EQ(r.pole1.imag(), -0.8403979844760321);
    EXPECT_DOUBLE_EQ(r.zero1.real(), -0.5949562103147331);
    EXPECT_DOUBLE_EQ(r.zero1.imag(), -0.594956210314733);
    EXPECT_EQ(r.pole2, std::conj(r.pole1));
    EXPECT_EQ(r.zero2, std::conj(r.zero1));
    // Radius 1/g with g = 10^(-6/20)^(1/4).
    EXPECT_NEAR(std::abs(r.pole1), 1.0 / 0.841395141645195, 1e-14);
    // The zeros sit at radius g and the poles at 1/g, so the DC gain is g^2 / (1/g^2) = g^4. For
    // -6 dB, 0.8413951^4 = 0.5011872.
    EXPECT_NEAR(std::abs(r.zero1), 0.841395141645195, 1e-14);
    EXPECT_NEAR(analogDcGain(prototype).real(), std::pow(10.0, -6.0 / 20.0), 1e-14);
    EXPECT_NEAR(analogDcGain(prototype).real(), 0.5011872, 1e-7);
    EXPECT_TRUE(storage.sentinelIntact());
}

TEST(ButterworthShelfPrototype, OrderOneLiftBySixDecibels) {
    PrototypeStorage storage;
    ButterworthShelfPrototype prototype(storage.pairs, 2);
    prototype.design(1, 6.0);

    EXPECT_EQ(prototype.rootCount, 1);
    const RootPair& r = storage.pairs[0];
    // With one root g is the square root of the linear gain: 10^(6/20) = 1.99526 gives g =
    // 1.41254, the pole at -1/g, the zero at -g and a DC gain of g^2.
    EXPECT_DOUBLE_EQ(r.pole1.real(), -0.7079457843841379);
    EXPECT_EQ(r.pole1.imag(), 0.0);
    EXPECT_DOUBLE_EQ(r.zero1.real(), -1.4125375446227544);
    EXPECT_EQ(r.zero1.imag(), 0.0);
    EXPECT_EQ(r.pole2, Complex(0.0, 0.0));
    EXPECT_EQ(r.zero2, Complex(0.0, 0.0));
    EXPECT_NEAR(analogDcGain(prototype).real(), std::pow(10.0, 6.0 / 20.0), 1e-14);
}

// At 0 dB g is exactly 1, so poles and zeros coincide and cancel, leaving a flat response; the
// comparison is therefore exact.
TEST(ButterworthShelfPrototype, ZeroGainPutsEachPoleOnItsZero) {
    for (int order : {1, 2}) {
        PrototypeStorage storage;
        ButterworthShelfPrototype prototype(storage.pairs, 2);
        prototype.design(order, 0.0);
        EXPECT_EQ(storage.pairs[0].pole1, storage.pairs[0].zero1) << "order " << order;
        EXPECT_EQ(storage.pairs[0].pole2, storage.pairs[0].zero2) << "order " << order;
    }
}

TEST(ButterworthShelfPrototype, CacheHoldsForSameOrderAndGainOnly) {
    PrototypeStorage storage;
    ButterworthShelfPrototype prototype(storage.pairs, 2);
    prototype.design(2, -6.0);
    const Complex tampered(5.0, 5.0);  // a refill would overwrite this

    storage.pairs[0].pole1 = tampered;
    prototype.design(2, -6.0);
    EXPECT_EQ(storage.pairs[0].pole1, tampered) << "same order and gain: no work";

    prototype.design(2, -3.0);
    EXPECT_NE(storage.pairs[0].pole1, tampered) << "a new gain refills";
    EXPECT_EQ(prototype.cachedGainDb, -3.0);

    storage.pairs[0].pole1 = tampered;
    // A NaN gain counts as equal to the cached one, as in unorderedEqual, so this is a cache hit
    // and the cached gain stays at -3.
    prototype.design(2, kNaN);
    EXPECT_EQ(storage.pairs[0].pole1, tampered) << "NaN gain with the same order keeps the roots";
    EXPECT_EQ(prototype.cachedGainDb, -3.0);

    // The changed order alone forces the refill, and the NaN then spreads into the roots.
    prototype.design(1, kNaN);
    EXPECT_TRUE(std::isnan(storage.pairs[0].pole1.real())) << "NaN gain with a new order gives NaN roots";
}

// The first pair's cosine and sine are kept across refills of one order: a
// prototype that has gone through other orders and gains fills the same
// roots, bit for bit, as a new one given the same order and gain.
TEST(ButterworthShelfPrototype, RefillsAsANewPrototypeWould) {
    // Repeats, returns to an earlier order, and the out-of-range 3 and 0 cover both reuse and
    // replacement of the kept cosine and sine.
    const int orders[] = {2, 2, 1, 2, 3, 2, 0, 1, 1, 2};
    // NaN is left out because the two prototypes would rightly differ: with an unchanged order the
    // running one keeps its roots, while a new one fills in NaN.
    const double gains[] = {-6.0, 6.0, -24.0, 0.0, 24.0, 1e-300, -0.0, 12.5, kInf, -kInf, 3.0, 1e6};
    PrototypeStorage running;
    ButterworthShelfPrototype prototype(running.pairs, 2);
    int step = 0;
    for (const int order : orders) {
        for (const double gainDb : gains) {
            prototype.design(order, gainDb);
            PrototypeStorage fresh;
            ButterworthShelfPrototype reference(fresh.pairs, 2);
            reference.design(order, gainDb);
            ASSERT_EQ(prototype.rootCount, reference.rootCount) << "step " << step;
            // The loop below steps over pole1 and the three values after it, so RootPair must keep
            // its four complex members back to back with pole1 first.
            const Complex* got = &running.pairs[0].pole1;
            const Complex* expected = &fresh.pairs[0].pole1;
            for (int part = 0; part < 4; ++part) {
                // Comparing bytes tells -0 from +0, which == would not. Parts whose real values
                // are both NaN pass whatever their bits, as infinite gains can lead to them.
                const bool same = std::memcmp(&got[part], &expected[part], sizeof(Complex)) == 0 ||
                                  (std::isnan(got[part].real()) && std::isnan(expected[part].real()));
                ASSERT_TRUE(same) << "order " << order << ", gain " << gainDb << " dB, step " << step << ", part "
                                  << part << ": " << got[part] << " against " << expected[part];
            }
            ++step;
        }
    }
}

TEST(ButterworthShelfPrototype, OrdersBeyondTheCapacityNeverWritePastTheStorage) {
    // The sentinel lies directly behind the only record the prototype may use, so a third root
    // would land on it.
    for (int order : {3, 5, 0, -1}) {
        PrototypeStorage storage;
        ButterworthShelfPrototype prototype(storage.pairs, 2);
        prototype.design(order, 12.0);
        EXPECT_LE(prototype.rootCount, 2) << "order " << order;
        EXPECT_TRUE(storage.sentinelIntact()) << "order " << order;
    }
}

}  // namespace
}  // namespace quorbel::filters
