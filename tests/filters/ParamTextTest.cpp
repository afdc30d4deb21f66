// Value texts, the four descriptors, their mappings and the clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "filters/ParamDescriptor.h"
#include "filters/ValueText.h"

namespace quorbel::filters {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- texts

struct TextCase {
    FormatValue format;
    const char* function;
    double value;
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a case as, say,
// decibelText(-6) rather than as the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.function << "(" << c.value << ")"; }

class ValueTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ValueTexts, ClassicFixedNotation) {
    const TextCase& c = GetParam();
    // The descriptor is a default one, so the expected text cannot rest on the range or default of
    // a real parameter.
    EXPECT_EQ(c.format(ParamDescriptor{}, c.value), c.text) << c.function << "(" << c.value << ")";
}

// Decibels get three decimals below a magnitude of 1, two below 10 and one from 10 up. The choice
// comes before the rounding, so 9.996 keeps two decimals and reads 10.00, and a minus sign
// survives rounding to zero. Hertz and integers drop the fraction towards zero: 2000.9 gives 2000
// and -1.5 gives -1. What does not fit a 32-bit integer after that, NaN and infinity included,
// gives -2147483648, while 2147483647.9 still fits.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueTexts,
    ::testing::Values(TextCase{decibelText, "decibelText", -6.0, "-6.00 dB"},
                      TextCase{decibelText, "decibelText", 24.0, "24.0 dB"},
                      TextCase{decibelText, "decibelText", 10.0, "10.0 dB"},
                      TextCase{decibelText, "decibelText", 9.996, "10.00 dB"},
                      TextCase{decibelText, "decibelText", 1.0, "1.00 dB"},
                      TextCase{decibelText, "decibelText", 0.5, "0.500 dB"},
                      TextCase{decibelText, "decibelText", 0.0, "0.000 dB"},
                      TextCase{decibelText, "decibelText", -0.0004, "-0.000 dB"},
                      TextCase{decibelText, "decibelText", -12.34, "-12.3 dB"},
                      TextCase{decibelText, "decibelText", -0.0, "-0.000 dB"},
                      TextCase{decibelText, "decibelText", 1.0e12, "1000000000000.0 dB"},
                      TextCase{decibelText, "decibelText", 1.0e-9, "0.000 dB"},
                      TextCase{hertzText, "hertzText", 44100.0, "44100 Hz"},
                      TextCase{hertzText, "hertzText", 2000.9, "2000 Hz"},
                      TextCase{hertzText, "hertzText", 22040.0, "22040 Hz"},
                      TextCase{hertzText, "hertzText", -0.5, "0 Hz"},
                      TextCase{hertzText, "hertzText", 3.0e9, "-2147483648 Hz"},
                      TextCase{hertzText, "hertzText", -3.0e9, "-2147483648 Hz"},
                      TextCase{hertzText, "hertzText", kNaN, "-2147483648 Hz"},
                      TextCase{hertzText, "hertzText", 2147483647.9, "2147483647 Hz"},
                      TextCase{integerText, "integerText", 2.0, "2"},
                      TextCase{integerText, "integerText", 1.999, "1"},
                      TextCase{integerText, "integerText", -1.5, "-1"},
                      TextCase{integerText, "integerText", kInf, "-2147483648"}));

// A global locale with a decimal comma and digit grouping must not reach the texts.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 asks for groups of three digits, so a text that followed this
    // locale would show 192000 as 192.000 and -1234.5 as -1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ValueText, IgnoresTheGlobalLocale) {
    // The new locale owns the facet and deletes it, so there is no delete here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    const std::string decibels = decibelText(ParamDescriptor{}, -1234.5);
    const std::string hertz = hertzText(ParamDescriptor{}, 192000.0);
    // Restored before the checks, so that failure messages and later tests print numbers as usual.
    std::locale::global(previous);
    EXPECT_EQ(decibels, "-1234.5 dB");
    EXPECT_EQ(hertz, "192000 Hz");
}

// ---------------------------------------------------------------- descriptors

struct DescriptorCase {
    ParamDescriptor (*make)();
    ParamTag tag;
    const char* shortName;
    const char* caption;
    double minimum;
    double maximum;
    double defaultValue;
    ControlFromNative controlFromNative;
    NativeFromControl nativeFromControl;
    FormatValue formatValue;
};

TEST(ParamDescriptor, TheFourDescriptors) {
    const DescriptorCase cases[] = {
        {sampleRateDescriptor, ParamTag::SampleRate, "Fs", "Sample Rate", 11025.0, 192000.0, 44100.0,
         linearControlFromNative, linearNativeFromControl, hertzText},
        {orderDescriptor, ParamTag::Order, "Order", "Order", 1.0, 2.0, 2.0, linearControlFromNative,
         roundedNativeFromControl, integerText},
        {frequencyDescriptor, ParamTag::Frequency, "Fc", "Cutoff Frequency", 10.0, 22040.0, 2000.0,
         logControlFromNative, logNativeFromControl, hertzText},
        {gainDescriptor, ParamTag::Gain, "Gain", "Gain", -24.0, 24.0, -6.0, linearControlFromNative,
         linearNativeFromControl, decibelText},
    };
    for (const DescriptorCase& c : cases) {
        const ParamDescriptor d = c.make();
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(d.tag, c.tag);
        EXPECT_STREQ(d.shortName, c.shortName);
        EXPECT_STREQ(d.caption, c.caption);
        EXPECT_EQ(d.minimum, c.minimum);
        EXPECT_EQ(d.maximum, c.maximum);
        EXPECT_EQ(d.defaultValue, c.defaultValue);
        // Comparing the function pointers pins which mapping a descriptor uses, where comparing
        // results could miss two mappings that agree at the tried values.
        EXPECT_EQ(d.controlFromNative, c.controlFromNative);
        EXPECT_EQ(d.nativeFromControl, c.nativeFromControl);
        EXPECT_EQ(d.formatValue, c.formatValue);
    }
    // The numeric values are pinned as well as the names, so reordering the enumerators fails
    // here.
    EXPECT_EQ(static_cast<int>(ParamTag::SampleRate), 0);
    EXPECT_EQ(static_cast<int>(ParamTag::Frequency), 1);
    EXPECT_EQ(static_cast<int>(ParamTag::Q), 2);
    EXPECT_EQ(static_cast<int>(ParamTag::Gain), 5);
    EXPECT_EQ(static_cast<int>(ParamTag::Order), 7);
}

TEST(ParamDescriptor, LinearMappings) {
    // The share of the range below the value: (-6 + 24) / 48 = 0.375. This and the results below
    // are exact in binary, which allows EXPECT_EQ.
    EXPECT_EQ(linearControlFromNative(gainDescriptor(), -6.0), 0.375);
    // 11025 + 0.5 * (192000 - 11025) = 101512.5.
    EXPECT_EQ(linearNativeFromControl(sampleRateDescriptor(), 0.5), 101512.5);
    EXPECT_EQ(linearNativeFromControl(gainDescriptor(), 0.0), -24.0);
    EXPECT_EQ(linearNativeFromControl(gainDescriptor(), 1.0), 24.0);
}

TEST(ParamDescriptor, RoundedOrderMapping) {
    const ParamDescriptor order = orderDescriptor();
    // The native value is 1 + control for this range; half is added and the fraction dropped. For
    // 0.4999999 that is 1.9999999, hence 1, while 0.5 reaches 2.0 exactly.
    for (double control : {0.0, 0.2, 0.4999999}) {
        EXPECT_EQ(roundedNativeFromControl(order, control), 1.0) << "control " << control;
    }
    for (double control : {0.5, 0.75, 1.0}) {
        EXPECT_EQ(roundedNativeFromControl(order, control), 2.0) << "control " << control;
    }
    EXPECT_TRUE(std::isnan(roundedNativeFromControl(order, kNaN)));
    // Beyond 64-bit integers the sum comes back unrounded.
    EXPECT_EQ(roundedNativeFromControl(order, 1e300), (1e300 + 1.0) + 0.5);
    EXPECT_EQ(roundedNativeFromControl(order, -kInf), -kInf);
    // Doubles near 1e15 are 0.125 apart, so the control is really 1e15 + 0.25. Adding 1 and then
    // 0.5 gives 1e15 + 1.75, which loses its fraction.
    EXPECT_EQ(roundedNativeFromControl(order, 1e15 + 0.3), 1e15 + 1.0);
}

TEST(ParamDescriptor, LogarithmicCutoffMapping) {
    const ParamDescriptor fc = frequencyDescriptor();
    // ln(2000 / 10) / ln(22040 / 10): the base of the logarithm cancels.
    EXPECT_NEAR(logControlFromNative(fc, 2000.0), std::log(200.0) / std::log(2204.0), 1e-14);
    // A literal value beside the formula, so that the check does not rest on std::log alone.
    EXPECT_NEAR(logControlFromNative(fc, 2000.0), 0.68827, 5e-6);
    EXPECT_NEAR(logNativeFromControl(fc, 0.0), 10.0, 1e-12);
    EXPECT_NEAR(logNativeFromControl(fc, 1.0), 22040.0, 1e-9);
    // Halfway along a logarithmic control lies the geometric mean of the bounds, about 469.5 Hz,
    // not their average.
    EXPECT_NEAR(logNativeFromControl(fc, 0.5), std::sqrt(10.0 * 22040.0), 1e-9);
    for (double hz : {10.0, 440.0, 2000.0, 22040.0}) {
        // The tolerance grows with the frequency, as rounding errors do: 2e-11 Hz at 2000 Hz.
        EXPECT_NEAR(logNativeFromControl(fc, logControlFromNative(fc, hz)), hz, hz * 1e-14) << hz << " Hz";
    }
}

struct ClampCase {
    ParamDescriptor (*make)();
    const char* name;
    double given;
    double expected;
    // Zero asks for the exact value. Only the cutoff's bounds need more, since they come out of
    // the logarithmic mapping and may miss 10 and 22040 by rounding.
    double tolerance;
};

TEST(ParamDescriptor, ClampToRange) {
    // Each descriptor is tried below, inside and above its range and with NaN, which goes to the
    // lower bound. An order of 1.7 stays 1.7: the clamp limits a value but does not round it.
    const ClampCase cases[] = {
        {sampleRateDescriptor, "sample rate", 8000.0, 11025.0, 0.0},
        {sampleRateDescriptor, "sample rate", 48000.0, 48000.0, 0.0},
        {sampleRateDescriptor, "sample rate", 200000.0, 192000.0, 0.0},
        {sampleRateDescriptor, "sample rate", kNaN, 11025.0, 0.0},
        {orderDescriptor, "order", 0.0, 1.0, 0.0},
        {orderDescriptor, "order", 3.0, 2.0, 0.0},
        {orderDescriptor, "order", 1.7, 1.7, 0.0},
        {orderDescriptor, "order", kNaN, 1.0, 0.0},
        {frequencyDescriptor, "cutoff", 5.0, 10.0, 1e-12},
        {frequencyDescriptor, "cutoff", 30000.0, 22040.0, 1e-9},
        {frequencyDescriptor, "cutoff", 2000.0, 2000.0, 0.0},
        {frequencyDescriptor, "cutoff", kNaN, 10.0, 1e-12},
        {gainDescriptor, "gain", 30.0, 24.0, 0.0},
        {gainDescriptor, "gain", -30.0, -24.0, 0.0},
        {gainDescriptor, "gain", -6.0, -6.0, 0.0},
        {gainDescriptor, "gain", kNaN, -24.0, 0.0},
        {gainDescriptor, "gain", kInf, 24.0, 0.0},
    };
    for (const ClampCase& c : cases) {
        const double clamped = c.make().clampToRange(c.given);
        EXPECT_NEAR(clamped, c.expected, c.tolerance) << c.name << " " << c.given;
    }
    // The logarithmic bounds are the images of controls 0 and 1, bit for bit.
    const ParamDescriptor fc = frequencyDescriptor();
    EXPECT_EQ(fc.clampToRange(5.0), logNativeFromControl(fc, 0.0));
    EXPECT_EQ(fc.clampToRange(1e9), logNativeFromControl(fc, 1.0));
}

// A logarithmic descriptor takes its bounds with each logarithm once and
// answers values well inside its range without them: both must give what the
// plain definition gives (nativeFromControl at 0 and 1, then the clamp), bit
// for bit, for the cutoff and for ranges it does not cover (a tiny one, one
// from 1, and a negative one whose bounds are NaN).
TEST(ParamDescriptor, LogarithmicClampMatchesItsDefinition) {
    ParamDescriptor tiny = frequencyDescriptor();
    tiny.minimum = 1000.0;
    tiny.maximum = 1000.5;
    ParamDescriptor fromOne = frequencyDescriptor();
    // The logarithm of this minimum is 0, so the lower end of the range adds nothing to the
    // mapping's exponent.
    fromOne.minimum = 1.0;
    fromOne.maximum = 1e6;
    ParamDescriptor negative = frequencyDescriptor();
    negative.minimum = -10.0;
    negative.maximum = 100.0;

    for (const ParamDescriptor& d : {frequencyDescriptor(), tiny, fromOne, negative}) {
        const double lowest = logNativeFromControl(d, 0.0);
        const double highest = logNativeFromControl(d, 1.0);
        const ClampBounds bounds = d.clampBounds();
        // Compared as bytes because NaN is unequal to itself, so EXPECT_EQ would fail for the
        // negative range even when both sides agree.
        EXPECT_EQ(std::memcmp(&bounds.lowest, &lowest, sizeof lowest), 0) << d.minimum << " .. " << d.maximum;
        EXPECT_EQ(std::memcmp(&bounds.highest, &highest, sizeof highest), 0) << d.minimum << " .. " << d.maximum;

        std::vector<double> values = {kNaN, kInf, -kInf, 0.0, -0.0, -1.0, lowest, highest, d.minimum, d.maximum};
        // Values crowd around both the nominal and the computed ends, at relative distances of
        // 2^-20 and 1e-12 on either side, since a shortcut for values well inside the range is
        // likeliest to go wrong near its edges.
        for (const double end : {d.minimum, d.maximum, lowest, highest}) {
            for (const double factor : {1.0 - 0x1.0p-20, 1.0 + 0x1.0p-20, 1.0 - 1e-12, 1.0 + 1e-12}) {
                double x = end * factor;
                // Each step adds x and the double just below it, then moves x up by one double, so
                // rounding at a boundary is tried value by value.
                for (int step = 0; step < 4; ++step) {
                    values.push_back(x);
                    values.push_back(std::nextafter(x, -kInf));
                    x = std::nextafter(x, kInf);
                }
            }
        }
        // The fixed seed repeats the same values on every run, so a failure can be reproduced.
        std::mt19937_64 engine(20250103u);
        for (int i = 0; i < 20000; ++i) {
            // The top 53 bits scaled by 2^-53 give an exact double in [0, 1). The standard fixes
            // the engine's output but not that of its distributions, so this stays the same across
            // libraries.
            const double unit = static_cast<double>(engine() >> 11) * 0x1.0p-53;
            // Spreads the values evenly in logarithm from half the minimum's magnitude to twice
            // the maximum, 5 to 44080 for the cutoff, so some fall outside the range at both ends.
            values.push_back(std::abs(d.minimum) * 0.5 * std::pow(4.0 * d.maximum / std::abs(d.minimum), unit));
        }
        for (const double x : values) {
            // The reference clamps with the bounds taken straight from the mapping, while
            // clampToRange() below may take its shorter route.
            const double expected = ParamDescriptor::clampBetween(x, {lowest, highest});
            const double clamped = d.clampToRange(x);
            // Any NaN matches any other; all other results must agree in every bit, so 0.0 and
            // -0.0 count as different.
            const bool same = std::isnan(expected) ? std::isnan(clamped)
                                                   : std::memcmp(&clamped, &expected, sizeof clamped) == 0;
            // Stops at the first mismatch instead of reporting thousands. Seventeen significant
            // digits are enough to identify a double exactly.
            ASSERT_TRUE(same) << std::setprecision(17) << d.minimum << " .. " << d.maximum << " at " << x << ": "
                              << clamped << ", not " << expected;
        }
    }
}

}  // namespace
}  // namespace quorbel::filters
