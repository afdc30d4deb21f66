#pragma once
// Reads any file libsndfile reads, as interleaved 32-bit float frames, and
// refuses one that holds less audio than its header declares. A recording
// that never finished (its header declaring no audio, audio after it) is read
// to its end, with a note() saying so.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sf_private_tag;

namespace quorbel::tool {

class AudioFileReader {
public:
    // Opens `path`; throws a runtime ToolError naming the file when it is
    // missing, unreadable, a directory, in no known format (or a header that
    // format cannot have, named), without a usable rate or channel count, or
    // shorter than its header declares.
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Whether a file name ends in an extension of a format libsndfile
    // reads (.wav, .flac, .aiff...), in any case.
    static bool audioFileName(const std::string& name);

    const std::string& path() const { return path_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // The frame count the file announces; 0 when it gives none (a stream).
    std::int64_t frames() const { return frames_; }
    // Whether it announces one.
    bool lengthKnown() const { return lengthKnown_; }

    // Reads up to `count` frames into `interleaved` (count * channels floats)
    // and returns how many it read; 0 at the end. Throws on a read error.
    std::size_t read(float* interleaved, std::size_t count);

    // Throws when the file held less audio than its header announced.
    void checkComplete() const;

    // What the user should hear about a file read other than its header
    // says (a recording that never finished, read to its end), or empty.
    const std::string& note() const { return note_; }

private:
    struct PatchedSource;

    std::string path_;
    std::string note_;
    std::unique_ptr<PatchedSource> patched_;
    int descriptor_ = -1;
    sf_private_tag* file_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;
    std::int64_t frames_ = 0;
    bool lengthKnown_ = false;
    std::int64_t framesRead_ = 0;
};

}  // namespace quorbel::tool
