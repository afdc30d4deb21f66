#pragma once
// Writes interleaved frames as a 32-bit float WAV file into an output that
// takes its content only once it is complete.

#include <cstddef>
#include <string>

#include "tools/quorbel/OutputFile.h"

struct sf_private_tag;

namespace quorbel::tool {

class AudioFileWriter {
public:
    // How the output must be opened: libsndfile finishes a WAV header by
    // seeking back to it.
    static constexpr OutputFile::Access kAccess = OutputFile::Access::Seek;

    // Starts the file in `output`; throws on failure.
    AudioFileWriter(OutputFile& output, int sampleRate, int channels);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Appends `count` frames (count * channels floats); throws on failure.
    void write(const float* interleaved, std::size_t count);

    // Finishes the header; the output can then be committed. Throws on failure.
    void close();

private:
    OutputFile& output_;
    sf_private_tag* file_ = nullptr;
};

// Writes a whole interleaved signal as a 32-bit float WAV file into
// `output`, opened with kAccess, leaving its commit to the caller.
void writeFloatWav(OutputFile& output, const float* interleaved, std::size_t frames, int sampleRate, int channels);

}  // namespace quorbel::tool
