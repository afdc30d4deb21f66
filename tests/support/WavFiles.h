#pragma once
// Test audio written and read with libsndfile.

#include <string>
#include <vector>

namespace quorbel::tooltest {

struct Audio {
    int sampleRate = 48000;
    int channels = 2;
    std::vector<float> samples;  // interleaved

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Deterministic test audio: per channel a different mix of noise and sines,
// so left and right differ and mid and side both carry signal.
Audio testAudio(int channels, std::size_t frames, int sampleRate = 48000);

// Writes `audio` in a libsndfile format (SF_FORMAT_WAV | SF_FORMAT_FLOAT...).
void writeAudio(const std::string& path, const Audio& audio, int format);

// Reads a file as float frames; fails the test if it cannot.
Audio readAudio(const std::string& path);

// The sample format of a file (SF_FORMAT_* of its SF_INFO), or 0.
int fileFormat(const std::string& path);

}  // namespace quorbel::tooltest
