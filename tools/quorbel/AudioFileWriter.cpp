#include "tools/quorbel/AudioFileWriter.h"

#include <sndfile.h>

#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

AudioFileWriter::AudioFileWriter(AtomicOutputFile& output, int sampleRate, int channels) : output_(output)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (!sf_format_check(&info)) {
        throw runtimeError("cannot write " + inQuotes(output.path()) + ": a float WAV cannot hold " +
                           std::to_string(channels) + " channels at " + std::to_string(sampleRate) + " Hz");
    }
    file_ = sf_open_fd(output.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        throw runtimeError("cannot write " + inQuotes(output.path()) + ": " + sf_strerror(nullptr));
    }
}

AudioFileWriter::~AudioFileWriter()
{
    if (file_ != nullptr) sf_close(file_);
}

void AudioFileWriter::write(const float* interleaved, std::size_t count)
{
    const sf_count_t written = sf_writef_float(file_, interleaved, static_cast<sf_count_t>(count));
    if (written != static_cast<sf_count_t>(count)) {
        throw runtimeError("cannot write " + inQuotes(output_.path()) + ": " + sf_strerror(file_));
    }
}

void AudioFileWriter::close()
{
    sf_write_sync(file_);
    const int error = sf_error(file_);
    const std::string reason = sf_strerror(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (error != SF_ERR_NO_ERROR || closed != 0) {
        throw runtimeError("cannot write " + inQuotes(output_.path()) + ": " + reason);
    }
}

void writeFloatWav(const std::string& path, const float* interleaved, std::size_t frames, int sampleRate,
                   int channels)
{
    AtomicOutputFile output(path);
    AudioFileWriter writer(output, sampleRate, channels);
    writer.write(interleaved, frames);
    writer.close();
    output.commit();
}

}  // namespace quorbel::tool
