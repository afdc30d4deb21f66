// Where the tool's float WAV output turns into RF64: the arithmetic of the
// limit, against frame counts worked out by hand.

#include <cstdint>

#include <gtest/gtest.h>

#include "tools/fileio/WavLimit.h"

namespace quorbel::tooltest {
namespace {

using tool::fitsPlainWav;
using tool::kPlainWavDataLimit;

TEST(WavLimit, TheLimitLeavesRoomForTheHeaderInsideThe32BitRiffSize)
{
    EXPECT_EQ(kPlainWavDataLimit, 4294901760u);           // 2^32 - 65536
    EXPECT_LE(kPlainWavDataLimit + 4096 - 8, 0xFFFFFFFFu);  // a 4 KiB header still fits the RIFF size
}

TEST(WavLimit, FramesThatFitAPlainWavAtEachChannelCount)
{
    // The most frames of 4-byte samples in 4,294,901,760 bytes: the limit
    // divided by 4 bytes times the channels, exactly in each case here.
    const struct {
        std::uint64_t channels;
        std::uint64_t mostFrames;
    } cases[] = {
        {1, 1073725440}, {2, 536862720}, {6, 178954240}, {8, 134215680}, {255, 4210688},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(fitsPlainWav(c.mostFrames, c.channels)) << c.channels << " channels";
        EXPECT_FALSE(fitsPlainWav(c.mostFrames + 1, c.channels)) << c.channels << " channels";
    }
    // Stereo at 48 kHz: 3 h 6 min (535,680,000 frames) fits; the 3 h 7 min
    // render that wrapped a plain WAV (538,560,000 frames) does not.
    EXPECT_TRUE(fitsPlainWav(535680000, 2));
    EXPECT_FALSE(fitsPlainWav(538560000, 2));
    // No overflow for the longest lengths a header can declare.
    EXPECT_FALSE(fitsPlainWav(UINT64_MAX / 2, 255));
    EXPECT_TRUE(fitsPlainWav(0, 255));
}

TEST(WavLimit, ASmallerLimitMovesTheSwitch)
{
    EXPECT_TRUE(fitsPlainWav(1000, 2, 8000));
    EXPECT_FALSE(fitsPlainWav(1000, 2, 7999));
    EXPECT_FALSE(fitsPlainWav(1, 1, 3));
}

}  // namespace
}  // namespace quorbel::tooltest
