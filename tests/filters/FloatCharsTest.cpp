// The snprintf-based fallbacks of FloatChars.h against std::to_chars of this
// standard library: the same text for every float class, for the awkward
// places of shortest printing (powers of two, where the interval that reads
// back is lopsided; decades; subnormals; the extremes) and for seeded random
// bit patterns.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "filters/FloatChars.h"

namespace {

// Checks two number printers character by character against std::to_chars. One pair of wrappers
// turns a float into its shortest text and another prints a double with fixed decimals, each pair
// having a standard and a fallback side. The comparing tests hand the same value to both sides, so
// the expected text comes from the standard library at run time. The buffer test calls the
// fallbacks directly, because the fallback wrappers expect success.
float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string standardShortest(float value)
{
    char text[64];
    // to_chars writes no terminating zero, so the string is built from the range that ends at
    // result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string fallbackShortest(float value)
{
    char text[64];
    const auto result = quorbel::fallbackToCharsShortest(text, text + sizeof text, value);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(text, result.ptr);
}

std::string standardFixed(double value, int digits)
{
    // The largest double has 309 digits before the point. With a sign, the point and the 17
    // decimals used in failure messages that makes 328 characters, which fit.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return std::string(text, result.ptr);
}

std::string fallbackFixed(double value, int digits)
{
    char text[400];
    const auto result = quorbel::fallbackToCharsFixed(text, text + sizeof text, value, digits);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(text, result.ptr);
}

std::vector<float> awkwardFloats()
{
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.2f, 0.3f, 1.0f / 3.0f, 100.0f, 1e10f, 1e-4f,
                                 1e-5f, 123456.0f, 1234567.0f, 12345678.0f, 123456789.0f, 5000.0f, 0.70710677f,
                                 9.999999f, 99999.99f, 3.4028235e38f, 1.1754944e-38f, 1e-45f,
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    // Every power of two with its neighbours, normal and subnormal.
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
        const std::uint32_t power = exponent << 23;
        // For exponent 0, power - 1 wraps to 0xFFFFFFFF, and the check below drops it, since
        // 0x7F800000 is infinity. For exponent 1 it gives 0x007FFFFF, the largest subnormal.
        for (const std::uint32_t bits : {power, power + 1, power - 1}) {
            if (bits < 0x7F800000u) values.push_back(fromBits(bits));
        }
    }
    for (int decade = -45; decade <= 38; ++decade) {
        // Parsing the text gives the float nearest to the decade. 1e-45 becomes the smallest
        // subnormal, so its lower neighbour is zero.
        const float power = std::strtof(("1e" + std::to_string(decade)).c_str(), nullptr);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0f));
        values.push_back(std::nextafter(power, std::numeric_limits<float>::infinity()));
    }
    return values;
}

TEST(FloatChars, ShortestFallbackWritesWhatToCharsWritesAtAwkwardFloats)
{
    for (const float value : awkwardFloats()) {
        EXPECT_EQ(fallbackShortest(value), standardShortest(value)) << "float " << standardShortest(value);
        EXPECT_EQ(fallbackShortest(-value), standardShortest(-value)) << "float " << standardShortest(-value);
    }
}

TEST(FloatChars, ShortestFallbackWritesWhatToCharsWritesForRandomBits)
{
    std::mt19937 random(20261223);
    for (int i = 0; i < 30000; ++i) {
        const float value = fromBits(static_cast<std::uint32_t>(random()));
        // NaN bit patterns are left out of the loop; one quiet NaN is compared after it.
        if (std::isnan(value)) continue;
        // ASSERT ends the test at the first mismatch instead of reporting up to 30000 of them.
        ASSERT_EQ(fallbackShortest(value), standardShortest(value)) << "bits " << std::hex << value;
    }
    EXPECT_EQ(fallbackShortest(std::numeric_limits<float>::quiet_NaN()),
              standardShortest(std::numeric_limits<float>::quiet_NaN()));
}

TEST(FloatChars, FixedFallbackWritesWhatToCharsWrites)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-30.0, 30.0);
    // Rounding cases: 2.5 is an exact tie at zero decimals, 1.005 is stored slightly below its
    // decimal value, and 9.9995 gains a digit at two decimals, giving 10.00.
    std::vector<double> values = {0.0, -0.0, 0.0005, 0.0015, 0.0025, 1.005, 2.5, -2.5, 9.9995, 10.05, 22040.0,
                                  1e300, -1e300, std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity()};
    // The exponent lies between -5 and 5, so magnitudes run from 0.00001 to 100000. Even i gives
    // negative values.
    for (int i = 0; i < 20000; ++i) values.push_back(std::pow(10.0, spread(random) / 6.0) * (i % 2 ? 1 : -1));
    for (const double value : values) {
        for (const int digits : {0, 1, 2, 3}) {
            EXPECT_EQ(fallbackFixed(value, digits), standardFixed(value, digits))
                << "value " << standardFixed(value, 17) << ", " << digits << " decimals";
        }
    }
}

TEST(FloatChars, FallbacksReportTooSmallABuffer)
{
    // Both texts need more than three characters: 1234.5 alone takes six.
    char text[3];
    EXPECT_EQ(quorbel::fallbackToCharsShortest(text, text + sizeof text, 1234.5f).ec, std::errc::value_too_large);
    EXPECT_EQ(quorbel::fallbackToCharsFixed(text, text + sizeof text, 1234.5, 1).ec, std::errc::value_too_large);
}

}  // namespace
