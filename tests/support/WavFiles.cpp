/*
 * Generates repeatable interleaved float audio and moves it to and from disk through libsndfile,
 * counting in frames and not single samples.
 */
#include "tests/support/WavFiles.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace quorbel::tooltest {

Audio testAudio(int channels, std::size_t frames, int sampleRate)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels = channels;
    audio.samples.resize(frames * static_cast<std::size_t>(channels));
    // The fixed seed repeats the same noise on each call. Channels draw in turn from one engine,
    // so the channel count changes the noise a channel gets.
    std::mt19937 engine(20231);
    for (std::size_t n = 0; n < frames; ++n) {
        for (int c = 0; c < channels; ++c) {
            // Dividing by 2^32 gives -0.5 up to just under 0.5. Channel 0 has a 110 Hz tone,
            // channel 1 one of 220 Hz, and the sum stays within 0.3 * 0.5 + 0.4 = 0.55, clear of
            // full scale.
            const double noise = static_cast<double>(engine()) / 4294967296.0 - 0.5;
            const double tone = std::sin(2.0 * 3.14159265358979 * (110.0 * (c + 1)) * static_cast<double>(n) / sampleRate);
            audio.samples[n * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(0.3 * noise + 0.4 * tone);
        }
    }
    return audio;
}

void writeAudio(const std::string& path, const Audio& audio, int format)
{
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = audio.channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT returns from the function, which gtest allows only in a void one; readAudio uses
    // EXPECT and its own return.
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames())),
              static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

Audio readAudio(const std::string& path)
{
    Audio audio;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (file == nullptr) return audio;
    audio.sampleRate = info.samplerate;
    audio.channels = info.channels;
    audio.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    EXPECT_EQ(sf_readf_float(file, audio.samples.data(), info.frames), info.frames) << path;
    sf_close(file);
    return audio;
}

int fileFormat(const std::string& path)
{
    // libsndfile wants the format field zero when opening for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return 0;
    sf_close(file);
    return info.format;
}

}  // namespace quorbel::tooltest
