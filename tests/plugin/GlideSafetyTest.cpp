// What a moving band must keep safe, through the loaded library: a bad
// sample that arrives while a band glides or fades spoils only its own
// block, and the alternating bias comes out of every glide with the sign
// and size it would have had if the band had never moved.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/plugin/EffectTestSupport.h"

namespace quorbel::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Settings = std::vector<std::pair<AkPluginParamID, float>>;

void apply(QuorbelSession& host, const Settings& settings)
{
    for (const auto& [id, value] : settings) host.set(id, value);
}

// Two channels of a whole render, one after the other.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t frames) : left(frames), right(frames) {}
    std::size_t frames() const { return left.size(); }
};

Stereo noise(std::size_t frames, std::uint32_t seed)
{
    Stereo signal(frames);
    std::uint32_t state = seed * 2654435761u + 1u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(state >> 8) - (1 << 23)) * 0x1.0p-24f;  // [-0.5, 0.5)
    };
    for (std::size_t i = 0; i < frames; ++i) {
        signal.left[i] = next();
        signal.right[i] = next();
    }
    return signal;
}

// Frames first .. last - 1 of `signal` through the effect in place, in
// blocks of `blockSize`.
void render(QuorbelSession& host, Stereo& signal, std::size_t first, std::size_t last, std::size_t blockSize)
{
    for (std::size_t at = first; at < last; at += blockSize) {
        const auto frames = static_cast<AkUInt16>(std::min(blockSize, last - at));
        HostBlock block(2, frames, frames);
        std::copy_n(signal.left.begin() + static_cast<std::ptrdiff_t>(at), frames, block.channel(0));
        std::copy_n(signal.right.begin() + static_cast<std::ptrdiff_t>(at), frames, block.channel(1));
        host.execute(block);
        std::copy_n(block.channel(0), frames, signal.left.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy_n(block.channel(1), frames, signal.right.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// Band IDs: 0-5 band 1 (on, channel, gain, frequency, type, Q), 6-10 band 2
// (on, channel, gain, frequency, Q), 11-15 band 3, 16-21 band 4. Types: 0
// low pass, 1 high shelf, 2 high pass, 3 low shelf.
struct MoveCase {
    const char* name;
    Settings before;  // on top of every band off
    Settings change;  // sent once the effect has run a while
};

const MoveCase kMoves[] = {
    {"band 1 low pass gliding 1 to 2 kHz", {{0, 1}, {1, 0}, {4, 0}, {3, 1000}}, {{3, 2000}}},
    {"band 4 high shelf gliding +6 to -6 dB", {{16, 1}, {17, 0}, {20, 1}, {19, 3000}, {18, 6}}, {{18, -6}}},
    {"band 1 high pass fading in", {{1, 1}, {4, 2}, {3, 300}}, {{0, 1}}},
    {"band 4 low shelf fading out", {{16, 1}, {17, 0}, {20, 3}, {19, 200}, {18, 9}}, {{16, 0}}},
    {"band 1 low pass turned high pass: out and in", {{0, 1}, {1, 0}, {4, 0}, {3, 1000}}, {{4, 2}}},
    {"band 4 high pass moved from mid to side", {{16, 1}, {17, 0}, {20, 2}, {19, 500}}, {{17, 1}}},
    {"band 2 bell gliding -6 to +9 dB", {{6, 1}, {7, 0}, {8, -6}, {9, 1000}, {10, 1}}, {{8, 9}}},
    {"band 3 bell switched on, gliding in", {{12, 1}, {13, 6}, {14, 500}, {15, 2}}, {{11, 1}}},
    {"band 3 bell switched off, gliding out", {{11, 1}, {12, 1}, {13, 6}, {14, 500}, {15, 2}}, {{11, 0}}},
    {"band 2 bell stepped over five octaves: out and in", {{6, 1}, {7, 0}, {8, 9}, {9, 200}, {10, 2}}, {{9, 6400}}},
    {"every band on, band 1 gliding while the others rest",
     {{0, 1}, {1, 1}, {2, 6}, {3, 3000}, {4, 3}, {6, 1}, {7, 1}, {8, 6}, {9, 1000}, {10, 1},
      {11, 1}, {12, 0}, {13, -6}, {14, 500}, {15, 2}, {16, 1}, {17, 0}, {19, 2000}, {20, 0}},
     {{3, 5000}}},
    {"every band on, every band moving",
     {{0, 1}, {1, 1}, {2, 6}, {3, 3000}, {4, 3}, {6, 1}, {7, 1}, {8, 6}, {9, 1000}, {10, 1},
      {11, 1}, {12, 0}, {13, -6}, {14, 500}, {15, 2}, {16, 1}, {17, 0}, {19, 2000}, {20, 0}},
     {{3, 1500}, {8, -3}, {11, 0}, {20, 2}}},
};

// The memory a bad sample reaches goes back to silence after its block; a
// moving band goes on moving from there. So from the next block on the
// effect sounds as one that ran the same changes on silence up to that
// block's end, and then on the same signal: the same to within what the
// alternating bias left in the silent one's memory (a few 1e-8).
TEST(MovingSettings, ABadSampleWhileABandMovesSpoilsOnlyItsOwnBlock)
{
    constexpr std::size_t kChangeAt = 1024;  // a block boundary at every block size here
    constexpr std::size_t kBadAt = kChangeAt + 40;
    constexpr std::size_t kFrames = 4096;
    const struct {
        float value;
        int channel;
    } bads[] = {{kNaN, 0}, {kInf, 1}, {-kInf, 0}};
    float largest = 0.0f;
    for (const MoveCase& move : kMoves) {
        for (const std::size_t blockSize : {1u, 16u, 64u}) {
            for (const auto& bad : bads) {
                const std::string name = std::string(move.name) + ", blocks of " + std::to_string(blockSize) +
                                         ", " + std::to_string(bad.value) + " on channel " +
                                         std::to_string(bad.channel);
                const std::size_t spoiltUntil = (kBadAt / blockSize + 1) * blockSize;
                Stereo spoilt = noise(kFrames, 7);
                (bad.channel == 0 ? spoilt.left : spoilt.right)[kBadAt] = bad.value;
                Stereo fresh = noise(kFrames, 7);
                std::fill_n(fresh.left.begin(), spoiltUntil, 0.0f);
                std::fill_n(fresh.right.begin(), spoiltUntil, 0.0f);

                for (Stereo* signal : {&spoilt, &fresh}) {
                    QuorbelSession host;
                    ASSERT_TRUE(host.start());
                    host.allBandsOff();
                    apply(host, move.before);
                    render(host, *signal, 0, kChangeAt, blockSize);
                    apply(host, move.change);
                    render(host, *signal, kChangeAt, kFrames, blockSize);
                }
                for (std::size_t i = spoiltUntil; i < kFrames; ++i) {
                    ASSERT_TRUE(std::isfinite(spoilt.left[i]) && std::isfinite(spoilt.right[i])) << name << ", frame " << i;
                    const float off = std::max(std::fabs(spoilt.left[i] - fresh.left[i]),
                                               std::fabs(spoilt.right[i] - fresh.right[i]));
                    ASSERT_LE(off, 1e-5f) << name << ", frame " << i << ": " << spoilt.left[i] << " instead of "
                                          << fresh.left[i];
                    largest = std::max(largest, off);
                }
            }
        }
    }
    if (std::getenv("QUORBEL_SWEEP_PRINT") != nullptr) {
        std::printf("largest difference after a bad sample: %g\n", static_cast<double>(largest));
    }
}

// On silence a band at rest puts out only what the alternating bias (1e-8,
// flipped before each sample, so -1e-8 at sample 0) makes through the
// recursion: through a high pass, whose gain at Nyquist is exactly 1, that
// settles to (-1)^(n+1) 1e-8, decoded to left and right times 1/sqrt2 (the
// right negated for a band on the side). A glide takes the bias out of the
// recursion and only flips it, so once the band has settled again the same
// holds at every sample n counted from Init: its sign and its size. Steps of
// many sizes give glides of odd and even lengths, at two rates; fades and a
// fresh start go through the same.
TEST(MovingSettings, TheAlternatingBiasComesOutOfAGlideWithItsSignAndSize)
{
    const struct {
        const char* name;
        AkUInt32 rate;
        Settings before;  // on top of band 1 alone on, a high pass at 1 kHz on mid
        Settings change;
        bool sideBefore = false;
        bool sideAfter = false;
    } cases[] = {
        {"1 to 1.1 kHz", 48000, {}, {{3, 1100}}},
        {"1 to 1.2 kHz", 48000, {}, {{3, 1200}}},
        {"1 to 1.3 kHz", 48000, {}, {{3, 1300}}},
        {"1 to 1.5 kHz", 48000, {}, {{3, 1500}}},
        {"1 to 2 kHz", 48000, {}, {{3, 2000}}},
        {"1 to 3 kHz", 48000, {}, {{3, 3000}}},
        {"4 kHz to 500 Hz", 48000, {{3, 4000}}, {{3, 500}}},
        {"1 to 1.1 kHz", 44100, {}, {{3, 1100}}},
        {"1 to 1.3 kHz", 44100, {}, {{3, 1300}}},
        {"1 to 2 kHz", 44100, {}, {{3, 2000}}},
        {"900 Hz to 2.7 kHz", 44100, {{3, 900}}, {{3, 2700}}},
        // A new shape: faded out, started afresh, faded in.
        {"a high shelf at 0 dB turned high pass", 48000, {{4, 1}, {2, 0}}, {{4, 2}}},
        {"moved from mid to side", 44100, {}, {{1, 1}}, false, true},
        {"moved from side to mid", 48000, {{1, 1}}, {{1, 0}}, true, false},
    };
    constexpr std::size_t kChangeAt = 4096;
    constexpr std::size_t kFrames = 8192 + 512;
    constexpr double kExpected = 1e-8 * 0.70710677;
    for (const auto& c : cases) {
        for (const std::size_t blockSize : {1u, 64u, 1024u}) {
            const std::string name = std::string(c.name) + " at " + std::to_string(c.rate) + " Hz, blocks of " +
                                     std::to_string(blockSize);
            QuorbelSession host;
            ASSERT_TRUE(host.start(c.rate));
            host.allBandsOff();
            apply(host, {{0, 1}, {1, 0}, {4, 2}, {3, 1000}});
            apply(host, c.before);
            Stereo silence(kFrames);
            render(host, silence, 0, kChangeAt, blockSize);
            apply(host, c.change);
            render(host, silence, kChangeAt, kFrames, blockSize);
            // Settled before the change and long after it.
            for (const std::size_t from : {kChangeAt - 512, kFrames - 512}) {
                const bool side = from < kChangeAt ? c.sideBefore : c.sideAfter;
                for (std::size_t n = from; n < from + 512; ++n) {
                    const double expected = (n % 2 == 0 ? -1.0 : 1.0) * kExpected;
                    ASSERT_NEAR(silence.left[n], expected, 1e-4 * kExpected) << name << ", frame " << n;
                    ASSERT_EQ(silence.right[n], side ? -silence.left[n] : silence.left[n]) << name << ", frame " << n;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorbel::test
