#pragma once
// Writes interleaved frames as a 32-bit float WAV file into an output that
// takes its content only once it is complete: a plain WAV when the audio
// fits one (WavLimit.h), RF64 when it would not or its length is not known
// ahead (RF64 that libsndfile turns into a plain WAV at the end when it
// stayed small enough).

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/fileio/OutputFile.h"

struct sf_private_tag;

namespace quorbel::tool {

class AudioFileWriter {
public:
    // How the output must be opened: libsndfile finishes a WAV header by
    // seeking back to it.
    static constexpr OutputFile::Access kAccess = OutputFile::Access::Seek;

    // Starts the file in `output` for `frames` frames, or for a length not
    // known ahead when that is negative; throws on failure.
    AudioFileWriter(OutputFile& output, int sampleRate, int channels, std::int64_t frames);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Appends `count` frames (count * channels floats); throws on failure.
    void write(const float* interleaved, std::size_t count);

    // Finishes the header; the output can then be committed. Throws on failure.
    void close();

    // Whether it is written as RF64 (after close(): whether it stayed RF64).
    bool rf64() const { return rf64_; }

private:
    OutputFile& output_;
    sf_private_tag* file_ = nullptr;
    int channels_ = 0;
    bool rf64_ = false;
    std::uint64_t plainLimit_ = 0;  // bytes of audio a plain WAV may still take
    std::uint64_t bytesWritten_ = 0;
};

// Writes a whole interleaved signal as a 32-bit float WAV file into
// `output`, opened with kAccess, leaving its commit to the caller.
void writeFloatWav(OutputFile& output, const float* interleaved, std::size_t frames, int sampleRate, int channels);

}  // namespace quorbel::tool
