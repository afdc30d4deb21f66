#pragma once
// Comparisons and reference chains shared by the effect tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/QuorbelSession.h"
#include "tests/plugin/Reference.h"

namespace quorbel::test {

// Parameter IDs, per band: enable, channel, gain, frequency, then type (for
// the Butterworth bands) and Q.
struct BandIds {
    AkPluginParamID enabled, channel, gain, frequency, type, q;
};
constexpr BandIds kBand1{0, 1, 2, 3, 4, 5};
constexpr BandIds kBand2{6, 7, 8, 9, 0xFFFF, 10};
constexpr BandIds kBand3{11, 12, 13, 14, 0xFFFF, 15};
constexpr BandIds kBand4{16, 17, 18, 19, 20, 21};

// Bit-for-bit equality of two blocks, naming the first sample that differs.
inline ::testing::AssertionResult sameOutput(const HostBlock& actual, const HostBlock& expected)
{
    if (actual.samples().size() != expected.samples().size()) return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < actual.samples().size(); ++i) {
        if (std::memcmp(&actual.samples()[i], &expected.samples()[i], sizeof(float)) != 0) {
            const std::size_t frames = actual.maxFrames();
            return ::testing::AssertionFailure() << "channel " << i / frames << ", frame " << i % frames << ": "
                                                 << actual.samples()[i] << " instead of " << expected.samples()[i];
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult closeOutput(const HostBlock& actual, const HostBlock& expected, float tolerance)
{
    for (std::size_t i = 0; i < actual.samples().size(); ++i) {
        if (!(std::fabs(actual.samples()[i] - expected.samples()[i]) <= tolerance)) {
            const std::size_t frames = actual.maxFrames();
            return ::testing::AssertionFailure() << "channel " << i / frames << ", frame " << i % frames << ": "
                                                 << actual.samples()[i] << " instead of " << expected.samples()[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The block as the reference chain makes it: encode, the bands, decode; the
// samples past the valid frames stay as they were.
template <class Bands>
HostBlock referenceOutput(const HostBlock& input, Bands&& bands)
{
    HostBlock output = input;
    reference::MidSide signals = reference::encode(input);
    bands(signals);
    reference::decode(signals, output);
    return output;
}

inline HostBlock roundTrip(const HostBlock& input)
{
    return referenceOutput(input, [](reference::MidSide&) {});
}

// Runs one stereo block so that the settings the parameter object's Init
// marked as changed are applied.
inline void settle(QuorbelSession& host)
{
    HostBlock block(2, 8, 8);
    host.execute(block);
}

// The packed block, little-endian, with every field given by its bits.
inline std::vector<unsigned char> packedBlock(const std::uint32_t (&bits)[22])
{
    static constexpr std::size_t offsets[22] = {0,  1,  5,  9,  13, 17, 21, 22, 26, 30, 34,
                                                38, 39, 43, 47, 51, 55, 56, 60, 64, 68, 72};
    static constexpr bool isByte[22] = {true, false, false, false, false, false, true,  false,
                                        false, false, false, true,  false, false, false, false,
                                        true, false, false, false, false, false};
    std::vector<unsigned char> block(76, 0);
    for (std::size_t id = 0; id < 22; ++id) {
        const std::size_t width = isByte[id] ? 1 : 4;
        for (std::size_t b = 0; b < width; ++b) block[offsets[id] + b] = static_cast<unsigned char>(bits[id] >> (8 * b));
    }
    return block;
}

inline std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace quorbel::test
