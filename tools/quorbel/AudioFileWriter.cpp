/*
 * Writes interleaved samples as a 32-bit float WAV through libsndfile, into the descriptor of an
 * OutputFile that must outlive the writer. The constructor checks the format and attaches the
 * library, write appends frames, and close ends the library's work and reports its errors.
 * Committing the output is left to the caller and comes after close.
 */
#include "tools/quorbel/AudioFileWriter.h"

#include <sndfile.h>

#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

namespace {

// libsndfile's reason without its "System error : " and final full stop.
std::string withoutLibraryFrame(std::string text)
{
    const std::string system = "System error : ";
    // Searching backwards from position 0 can match only at the start. "System error : No space
    // left on device." becomes "No space left on device".
    if (text.rfind(system, 0) == 0) text.erase(0, system.size());
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string libraryReason(SNDFILE* file) { return withoutLibraryFrame(sf_strerror(file)); }

}  // namespace

AudioFileWriter::AudioFileWriter(OutputFile& output, int sampleRate, int channels) : output_(output)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (!sf_format_check(&info)) {
        throw runtimeError("cannot write " + inQuotes(output.path()) + ": a float WAV cannot hold " +
                           std::to_string(channels) + " channels at " + std::to_string(sampleRate) + " Hz");
    }
    // SF_FALSE keeps sf_close from closing the descriptor, which still belongs to the OutputFile.
    file_ = sf_open_fd(output.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) throw runtimeError("cannot write " + inQuotes(output.path()) + ": " + libraryReason(nullptr));
}

AudioFileWriter::~AudioFileWriter()
{
    // Still open only when close was not reached, for instance after a failed write; the result is
    // dropped because a destructor must not throw.
    if (file_ != nullptr) sf_close(file_);
}

void AudioFileWriter::write(const float* interleaved, std::size_t count)
{
    const sf_count_t written = sf_writef_float(file_, interleaved, static_cast<sf_count_t>(count));
    if (written != static_cast<sf_count_t>(count) || sf_error(file_) != SF_ERR_NO_ERROR) {
        throw runtimeError("cannot write " + inQuotes(output_.path()) + ": " + libraryReason(file_));
    }
}

// sf_close writes the final header; the output's commit decides whether the
// file is flushed to disk.
void AudioFileWriter::close()
{
    // Both are read first because sf_close frees the handle they come from.
    const int error = sf_error(file_);
    std::string reason = libraryReason(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    // An error from before the close keeps its own reason; the code from sf_close is used only
    // when there was none.
    if (error == SF_ERR_NO_ERROR && closed != 0) reason = withoutLibraryFrame(sf_error_number(closed));
    if (error != SF_ERR_NO_ERROR || closed != 0) {
        throw runtimeError("cannot write " + inQuotes(output_.path()) + ": " + reason);
    }
}

void writeFloatWav(OutputFile& output, const float* interleaved, std::size_t frames, int sampleRate, int channels)
{
    AudioFileWriter writer(output, sampleRate, channels);
    writer.write(interleaved, frames);
    // Closed explicitly so that a failure to finish the file is thrown, not lost in the
    // destructor.
    writer.close();
}

}  // namespace quorbel::tool
