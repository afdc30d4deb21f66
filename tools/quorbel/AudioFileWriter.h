#pragma once
// Writes interleaved frames as a 32-bit float WAV file into an output that
// appears only once it is complete.

#include <cstddef>
#include <string>

#include "tools/quorbel/AtomicOutputFile.h"

struct sf_private_tag;

namespace quorbel::tool {

class AudioFileWriter {
public:
    // Starts the file in `output`'s temporary file; throws on failure.
    AudioFileWriter(AtomicOutputFile& output, int sampleRate, int channels);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Appends `count` frames (count * channels floats); throws on failure.
    void write(const float* interleaved, std::size_t count);

    // Finishes the header; the output can then be committed. Throws on failure.
    void close();

private:
    AtomicOutputFile& output_;
    sf_private_tag* file_ = nullptr;
};

// Writes a whole interleaved signal as a 32-bit float WAV file at `path`.
void writeFloatWav(const std::string& path, const float* interleaved, std::size_t frames, int sampleRate,
                   int channels);

}  // namespace quorbel::tool
