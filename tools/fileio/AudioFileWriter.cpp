#include "tools/fileio/AudioFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sndfile.h>
#include <unistd.h>

#include "toolkit/ToolError.h"
#include "tools/fileio/SndfileOpening.h"
#include "tools/fileio/WavLimit.h"

namespace quorbel::tool {

namespace {

// libsndfile's reason without its "System error : " and final full stop.
std::string withoutLibraryFrame(std::string text)
{
    const std::string system = "System error : ";
    if (text.rfind(system, 0) == 0) text.erase(0, system.size());
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string libraryReason(SNDFILE* file) { return withoutLibraryFrame(sf_strerror(file)); }

// The tests move the switch to RF64 down to a few bytes
// (QUORBEL_TEST_PLAIN_WAV_LIMIT), so that it is tried without writing 4 GiB.
std::uint64_t plainWavLimit()
{
    const char* text = std::getenv("QUORBEL_TEST_PLAIN_WAV_LIMIT");
    if (text == nullptr || *text == '\0') return kPlainWavDataLimit;
    char* end = nullptr;
    const unsigned long long limit = std::strtoull(text, &end, 10);
    return *end == '\0' ? std::min<std::uint64_t>(limit, kPlainWavDataLimit) : kPlainWavDataLimit;
}

// Why fewer frames were written than asked: libsndfile's reason, or, when a
// write took nothing and it saw no error, what the output says of itself.
std::string shortWriteReason(SNDFILE* file, int descriptor, sf_count_t written, std::size_t count)
{
    if (sf_error(file) != SF_ERR_NO_ERROR) return libraryReason(file);
    return stalledWriteReason(descriptor) + " (" + std::to_string(written) + " of " + std::to_string(count) +
           " frames written)";
}

}  // namespace

AudioFileWriter::AudioFileWriter(OutputFile& output, int sampleRate, int channels, std::int64_t frames)
    : output_(output), channels_(channels), plainLimit_(plainWavLimit())
{
    rf64_ = frames < 0 || channels < 1 ||
            !fitsPlainWav(static_cast<std::uint64_t>(frames), static_cast<std::uint64_t>(channels), plainLimit_);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = (rf64_ ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    if (!sf_format_check(&info)) {
        throw runtimeError("cannot write " + inQuotes(output.path()) + ": a float WAV cannot hold " +
                           std::to_string(channels) + " channels at " + std::to_string(sampleRate) + " Hz");
    }
    const std::unique_lock<std::mutex> turn = sndfileOpeningTurn();
    // The output's own descriptor stays open: the commit closes it and hears
    // of any error the last close reports.
    const int own = descriptorForSndfile(output.descriptor());
    if (own < 0) throw runtimeError("cannot write " + inQuotes(output.path()) + ": " + std::strerror(errno));
    file_ = sf_open_fd(own, SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) throw runtimeError("cannot write " + inQuotes(output.path()) + ": " + libraryReason(nullptr));
    // A length not known ahead: RF64 while it is written, a plain WAV at the
    // end if it stayed within one (libsndfile's own test is the 32-bit size).
    if (frames < 0) sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter()
{
    if (file_ != nullptr) sf_close(file_);
}

void AudioFileWriter::write(const float* interleaved, std::size_t count)
{
    // More audio than was announced must not wrap a plain WAV's sizes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(channels_) * 4;
    if (!rf64_ && bytes > plainLimit_ - std::min(bytesWritten_, plainLimit_)) {
        throw runtimeError("cannot write " + inQuotes(output_.path()) + ": the input holds more audio than it " +
                           "announced, past the " + std::to_string(plainLimit_) + " bytes a plain WAV holds");
    }
    const sf_count_t written = sf_writef_float(file_, interleaved, static_cast<sf_count_t>(count));
    if (written != static_cast<sf_count_t>(count) || sf_error(file_) != SF_ERR_NO_ERROR) {
        const std::string reason = shortWriteReason(file_, output_.descriptor(), written, count);
        throw runtimeError("cannot write " + inQuotes(output_.path()) + ": " + reason);
    }
    bytesWritten_ += bytes;
}

// sf_close writes the final header; the output's commit decides whether the
// file is flushed to disk.
void AudioFileWriter::close()
{
    const int error = sf_error(file_);
    std::string reason = libraryReason(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (error == SF_ERR_NO_ERROR && closed != 0) reason = withoutLibraryFrame(sf_error_number(closed));
    if (error != SF_ERR_NO_ERROR || closed != 0) {
        throw runtimeError("cannot write " + inQuotes(output_.path()) + ": " + reason);
    }
    // A length not known ahead may have ended as a plain WAV.
    char tag[4] = {};
    rf64_ = rf64_ && pread(output_.descriptor(), tag, sizeof tag, 0) == 4 && std::memcmp(tag, "RF64", 4) == 0;
}

void writeFloatWav(OutputFile& output, const float* interleaved, std::size_t frames, int sampleRate, int channels)
{
    AudioFileWriter writer(output, sampleRate, channels, static_cast<std::int64_t>(frames));
    writer.write(interleaved, frames);
    writer.close();
}

}  // namespace quorbel::tool
