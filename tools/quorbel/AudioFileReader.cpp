/*
 * Reads an audio file through libsndfile as interleaved floats and can tell whether it held less
 * audio than announced. The constructor takes the format and searches the library's log, read adds
 * up the frames delivered, and checkComplete combines both findings. It belongs after the last
 * read, since frames not yet read count as missing.
 */
#include "tools/quorbel/AudioFileReader.h"

#include <sstream>

#include <sndfile.h>

#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

namespace {

// libsndfile reads a WAV or AIFF file whose audio chunk is shorter than its
// header says as far as the data goes, without an error. Its log names the
// size it found: "data : 192000 (should be 99956)", " SSND : 192008 (should
// be 99920)".
bool logShowsShortAudioChunk(SNDFILE* file)
{
    char log[16384] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        // Five characters take in the space after the chunk name: " SSND : 192008 (should be
        // 99920)" gives "SSND " once the leading blank is skipped.
        const std::string chunk = line.substr(start, 5);
        if ((chunk == "data " || chunk == "SSND ") && line.find("should be") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

AudioFileReader::AudioFileReader(const std::string& path) : path_(path)
{
    SF_INFO info{};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr) {
        // Without a handle, sf_strerror(nullptr) gives the reason the last open failed.
        throw runtimeError("cannot read " + inQuotes(path) + ": " + sf_strerror(nullptr));
    }
    channels_ = info.channels;
    sampleRate_ = info.samplerate;
    frames_ = info.frames;
    shortData_ = logShowsShortAudioChunk(file_);
    if (channels_ < 1 || sampleRate_ < 1) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        sf_close(file_);
        file_ = nullptr;
        throw runtimeError("cannot read " + inQuotes(path) + ": it announces " + std::to_string(channels_) +
                           " channels at " + std::to_string(sampleRate_) + " Hz");
    }
}

AudioFileReader::~AudioFileReader()
{
    if (file_ != nullptr) sf_close(file_);
}

std::size_t AudioFileReader::read(float* interleaved, std::size_t count)
{
    // count is in frames, so the buffer needs count times channels_ floats: 512 stereo frames fill
    // 1024. At the end of the audio the result is 0.
    const sf_count_t got = sf_readf_float(file_, interleaved, static_cast<sf_count_t>(count));
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
        throw runtimeError("cannot read " + inQuotes(path_) + ": " + sf_strerror(file_));
    }
    framesRead_ += got;
    return static_cast<std::size_t>(got);
}

void AudioFileReader::checkComplete() const
{
    if (shortData_ || framesRead_ < frames_) {
        throw runtimeError(inQuotes(path_) + " is truncated: its header announces more audio than the file holds");
    }
}

}  // namespace quorbel::tool
