#pragma once
// Where a plain WAV ends. Its RIFF and data sizes are 32 bits, so audio past
// about 4 GiB wraps them and every reader sees a file of seconds; such an
// output is written as RF64 instead, the EBU's WAV with 64-bit sizes.

#include <cstdint>

namespace quorbel::tool {

// The most bytes of audio a plain WAV output holds: 4 GiB less 64 KiB, room
// for the header (libsndfile's for 255 channels of float is about 2 KiB)
// inside the 32-bit RIFF size.
constexpr std::uint64_t kPlainWavDataLimit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 16);

// Whether `frames` frames of `channels` 32-bit float samples fit a plain WAV
// of at most `limit` bytes of audio.
constexpr bool fitsPlainWav(std::uint64_t frames, std::uint64_t channels, std::uint64_t limit = kPlainWavDataLimit)
{
    constexpr std::uint64_t kSampleBytes = 4;
    return channels == 0 || frames <= limit / (channels * kSampleBytes);
}

}  // namespace quorbel::tool
