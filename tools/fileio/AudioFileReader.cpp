/*
 * Opens an audio file through libsndfile and hands out its frames as floats, turning each failure
 * it detects into an error that names the path. The constructor opens the descriptor itself, lets
 * libsndfile read the header, then checks rate, channels and, for a regular file, the length.
 * read() keeps a running total, which checkComplete() compares with the announced length, so that
 * check belongs after the last read.
 */
#include "tools/fileio/AudioFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/DeclaredFrames.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

ToolError cannotRead(const std::string& path, const std::string& why)
{
    return runtimeError("cannot read " + inQuotes(path) + ": " + why);
}

ToolError truncated(const std::string& path, std::int64_t declared, std::int64_t held)
{
    return cannotRead(path, truncationProblem(declared, held));
}

std::string withoutFinalStop(std::string text)
{
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// The number after "key :" in libsndfile's log of a refused file, which ends
// with a summary of what it read (" Sample rate :   0").
std::optional<long long> loggedNumber(const std::string& log, const std::string& key)
{
    // Searches from the end because the summary comes last; the newline and space tie the key to
    // the start of a line.
    const std::size_t at = log.rfind("\n " + key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t colon = log.find(':', at);
    if (colon == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(log.c_str() + colon + 1, &end, 10);
    // No digits were consumed, so there is no number here, which must not pass for a logged 0.
    if (end == log.c_str() + colon + 1) return std::nullopt;
    return value;
}

// Why libsndfile refused the file, in the user's terms where its log says
// more than its message (a header with a sample rate or channel count of 0).
std::string openProblem()
{
    // There is no handle after a failed open, so the null argument asks libsndfile for what it
    // kept from that attempt. Another open before this point would replace it.
    const std::string message = withoutFinalStop(sf_strerror(nullptr));
    char log[4096] = {};
    sf_command(nullptr, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string text(log);
    const auto rate = loggedNumber(text, "Sample rate");
    const auto channels = loggedNumber(text, "Channels");
    if (rate && *rate < 1) return "sample rate " + std::to_string(*rate) + " is not a sample rate";
    if (channels && *channels < 1) return "channel count " + std::to_string(*channels) + " is not a channel count";
    if (message.rfind("Channel count is zero", 0) == 0) return "channel count 0 is not a channel count";
    return message;
}

}  // namespace

AudioFileReader::AudioFileReader(const std::string& path) : path_(path)
{
    descriptor_ = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) throw cannotRead(path, std::strerror(errno));
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
        // Saved first, since close() may change errno.
        const int error = errno;
        close(descriptor_);
        throw cannotRead(path, std::strerror(error));
    }
    if (S_ISDIR(status.st_mode)) {
        close(descriptor_);
        throw cannotRead(path, "it is a directory");
    }

    SF_INFO info{};
    // SF_FALSE leaves the descriptor ours: sf_close does not close it, so it needs its own
    // close().
    file_ = sf_open_fd(descriptor_, SFM_READ, &info, SF_FALSE);
    if (file_ == nullptr) {
        const std::string problem = openProblem();
        close(descriptor_);
        throw cannotRead(path, problem);
    }
    channels_ = info.channels;
    sampleRate_ = info.samplerate;
    // SF_COUNT_MAX stands for an unknown length. It is stored as 0 frames, so checkComplete() has
    // nothing to miss on a stream.
    lengthKnown_ = info.frames != SF_COUNT_MAX;
    frames_ = lengthKnown_ ? info.frames : 0;
    try {
        if (sampleRate_ < 1) {
            throw cannotRead(path, "sample rate " + std::to_string(sampleRate_) + " is not a sample rate");
        }
        if (channels_ < 1) {
            throw cannotRead(path, "channel count " + std::to_string(channels_) + " is not a channel count");
        }
        // libsndfile counts, for most formats, only the frames the file holds.
        if (S_ISREG(status.st_mode)) {
            // Limited to regular files because st_size does not tell how much audio a pipe will
            // deliver.
            const auto problem = truncationProblem(frameCounts(descriptor_, status.st_size, info), frames_);
            if (problem) throw cannotRead(path, *problem);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so both handles are
        // released here.
        sf_close(file_);
        close(descriptor_);
        throw;
    }
}

AudioFileReader::~AudioFileReader()
{
    if (file_ != nullptr) sf_close(file_);
    if (descriptor_ >= 0) close(descriptor_);
}

std::size_t AudioFileReader::read(float* interleaved, std::size_t count)
{
    // Counts are in frames, not samples: 512 stereo frames fill 1024 floats.
    const sf_count_t got = sf_readf_float(file_, interleaved, static_cast<sf_count_t>(count));
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
        throw cannotRead(path_, withoutFinalStop(sf_strerror(file_)));
    }
    framesRead_ += got;
    return static_cast<std::size_t>(got);
}

// Compressed formats (FLAC, MP3) keep the count their header declares and
// stop short when the data does.
void AudioFileReader::checkComplete() const
{
    // With 48000 frames announced and 47000 read this throws. Stopping early by choice looks the
    // same, so call it after read() has returned 0.
    if (framesRead_ < frames_) throw truncated(path_, frames_, framesRead_);
}

}  // namespace quorbel::tool
