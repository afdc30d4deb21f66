/*
 * Turns a path into a stream of float frames and turns failures to open or read it into errors
 * that name the file. The constructor keeps one descriptor for its own look at the header and
 * gives libsndfile either a second descriptor or, for a recording that never finished, callbacks
 * that overlay corrected size fields on the bytes from disk. After that, read() adds up the frames
 * delivered and checkComplete() compares the sum with the announced count, so it belongs after the
 * last read. The descriptor and the patched source must outlive the libsndfile handle that reads
 * through them.
 */
#include "tools/fileio/AudioFileReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/fileio/SndfileOpening.h"
#include "toolkit/DeclaredFrames.h"
#include "toolkit/ToolError.h"
#include "toolkit/HeaderFaults.h"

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

// Messages end up inside a longer sentence built by cannotRead(), so one trailing full stop is
// dropped; an empty text passes through unchanged.
std::string withoutFinalStop(std::string text)
{
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// The number after "key :" in libsndfile's log of a refused file, which ends
// with a summary of what it read (" Sample rate :   0").
std::optional<long long> loggedNumber(const std::string& log, const std::string& key)
{
    // The last match is taken because the summary comes at the end of the log, and the leading
    // line break and space keep the key from matching in the middle of a line. From " Sample rate
    // :   0" the result is 0.
    const std::size_t at = log.rfind("\n " + key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t colon = log.find(':', at);
    if (colon == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(log.c_str() + colon + 1, &end, 10);
    // strtoll leaves end where it started when it finds no digits, which would otherwise look the
    // same as a logged 0.
    if (end == log.c_str() + colon + 1) return std::nullopt;
    return value;
}

// Why libsndfile refused the file, in the user's terms where its log says
// more than its message (a header with a sample rate or channel count of 0)
// or the header says more than either.
std::string openProblem(int descriptor, const struct stat& status)
{
    if (S_ISREG(status.st_mode)) {
        // The header is examined first because its explanation is the most specific. This reads at
        // chosen offsets, which a pipe cannot offer, hence the test for a regular file.
        if (auto problem = wavHeaderProblem(descriptor, status.st_size)) return *problem;
    }
    // With a null handle libsndfile reports on the last failed open, which is state shared by the
    // whole process. The caller therefore asks before giving up its opening turn, and no other
    // open may come between.
    const std::string message = withoutFinalStop(sf_strerror(nullptr));
    char log[4096] = {};
    sf_command(nullptr, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string text(log);
    const auto rate = loggedNumber(text, "Sample rate");
    const auto channels = loggedNumber(text, "Channels");
    // Only values below 1 count as the cause. A logged rate of 44100 falls through to the channel
    // count and finally to libsndfile's own message.
    if (rate && *rate < 1) return "sample rate " + std::to_string(*rate) + " is not a sample rate";
    if (channels && *channels < 1) return "channel count " + std::to_string(*channels) + " is not a channel count";
    if (message.rfind("Channel count is zero", 0) == 0) return "channel count 0 is not a channel count";
    return message;
}

}  // namespace

// The file as libsndfile reads it through its virtual I/O: the bytes on disk
// with a few header bytes replaced, so that a recording that never finished
// reads as the finished one would.
struct AudioFileReader::PatchedSource {
    int descriptor = -1;
    sf_count_t size = 0;
    sf_count_t position = 0;
    std::vector<UnfinishedRecording::Patch> patches;

    static PatchedSource& of(void* user) { return *static_cast<PatchedSource*>(user); }

    static sf_count_t length(void* user) { return of(user).size; }

    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        PatchedSource& source = of(user);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source.position : source.size;
        // A target before the start is refused with the position left as it was; one past the end
        // is accepted, and a read there returns 0.
        if (base + offset < 0) return -1;
        source.position = base + offset;
        return source.position;
    }

    static sf_count_t read(void* into, sf_count_t count, void* user)
    {
        PatchedSource& source = of(user);
        auto* bytes = static_cast<unsigned char*>(into);
        sf_count_t got = 0;
        while (got < count) {
            // pread leaves the descriptor's own offset alone, so position is the only record of
            // where reading stands. The loop gathers partial reads until count is met, the file
            // ends or an error occurs.
            const ssize_t n = pread(source.descriptor, bytes + got, static_cast<std::size_t>(count - got),
                                    static_cast<off_t>(source.position + got));
            // A signal that interrupts the call before it reads anything is no end of file, so the
            // same range is asked for again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        for (const UnfinishedRecording::Patch& patch : source.patches) {
            for (std::size_t i = 0; i < patch.bytes.size(); ++i) {
                // The index of the patch byte within this buffer. With a 4-byte patch at offset 4,
                // a read from position 0 replaces bytes 4 to 7; a read from position 6 gives -2,
                // -1, 0 and 1, so only the last two bytes are applied.
                const sf_count_t at = patch.offset + static_cast<sf_count_t>(i) - source.position;
                if (at >= 0 && at < got) bytes[at] = patch.bytes[i];
            }
        }
        // Moves only after the overlay, whose indexes are worked out from where this read began.
        source.position += got;
        return got;
    }

    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t tell(void* user) { return of(user).position; }
};

AudioFileReader::AudioFileReader(const std::string& path) : path_(path)
{
    // O_NOCTTY keeps a terminal given as the path from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    descriptor_ = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) throw cannotRead(path, std::strerror(errno));
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        close(descriptor_);
        throw cannotRead(path, std::strerror(error));
    }
    if (S_ISDIR(status.st_mode)) {
        close(descriptor_);
        throw cannotRead(path, "it is a directory");
    }

    std::optional<UnfinishedRecording> unfinished;
    if (S_ISREG(status.st_mode)) unfinished = unfinishedRecording(descriptor_, status.st_size);
    // An empty patch list means the true sizes do not fit in the header's fields, so no overlay
    // could make the file readable and it is refused here.
    if (unfinished && unfinished->patches.empty()) {
        close(descriptor_);
        throw cannotRead(path, "header declares 0 frames (" + unfinished->sizeField +
                                   ", as a recording that never finished leaves it), file holds " +
                                   std::to_string(unfinished->heldBytes) +
                                   " bytes of audio, more than its format's 32-bit sizes can declare");
    }

    // Opens in a batch's threads take turns, but not a FIFO's, whose header
    // may be long in coming.
    std::unique_lock<std::mutex> openingTurn;
    if (S_ISREG(status.st_mode)) openingTurn = sndfileOpeningTurn();
    SF_INFO info{};
    if (unfinished) {
        // Kept as a member because libsndfile holds the raw pointer for as long as the file is
        // open.
        patched_ = std::make_unique<PatchedSource>();
        patched_->descriptor = descriptor_;
        patched_->size = status.st_size;
        patched_->patches = unfinished->patches;
        static SF_VIRTUAL_IO io{PatchedSource::length, PatchedSource::seek, PatchedSource::read,
                                PatchedSource::write, PatchedSource::tell};
        file_ = sf_open_virtual(&io, SFM_READ, &info, patched_.get());
    } else {
        // This one stays open for reading the header here.
        const int own = descriptorForSndfile(descriptor_);
        if (own < 0) {
            const int error = errno;
            close(descriptor_);
            throw cannotRead(path, std::strerror(error));
        }
        // SF_TRUE makes libsndfile the owner of this second descriptor, so only descriptor_ is
        // left to close here.
        file_ = sf_open_fd(own, SFM_READ, &info, SF_TRUE);
    }
    if (file_ == nullptr) {
        // For a regular file the opening turn is still held here, which keeps another thread's
        // open from replacing the error and log that openProblem() fetches.
        const std::string problem = openProblem(descriptor_, status);
        close(descriptor_);
        throw cannotRead(path, problem);
    }
    if (openingTurn.owns_lock()) openingTurn.unlock();
    channels_ = info.channels;
    sampleRate_ = info.samplerate;
    // libsndfile reports SF_COUNT_MAX for a length it cannot tell. Storing 0 instead lets
    // checkComplete() pass whatever was read.
    lengthKnown_ = info.frames != SF_COUNT_MAX;
    frames_ = lengthKnown_ ? info.frames : 0;
    // A constructor that throws never reaches the destructor, so the handle and the descriptor are
    // released by hand in the catch block.
    try {
        if (sampleRate_ < 1) {
            throw cannotRead(path, "sample rate " + std::to_string(sampleRate_) + " is not a sample rate");
        }
        if (channels_ < 1) {
            throw cannotRead(path, "channel count " + std::to_string(channels_) + " is not a channel count");
        }
        if (unfinished) {
            note_ = inQuotes(path) + ": header declares 0 frames (" + unfinished->sizeField +
                    ", as a recording that never finished leaves it), file holds " + std::to_string(frames_) +
                    ": reading those";
        }
        // libsndfile counts, for most formats, only the frames the file holds.
        if (S_ISREG(status.st_mode) && !unfinished) {
            const auto problem = truncationProblem(frameCounts(descriptor_, status.st_size, info), frames_);
            if (problem) throw cannotRead(path, *problem);
        }
    } catch (...) {
        sf_close(file_);
        close(descriptor_);
        throw;
    }
}

bool AudioFileReader::audioFileName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // Both "take" and "take." are turned down here, while "take.WAV" goes on as "wav".
    if (dot == std::string::npos || dot + 1 == name.size()) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The names libsndfile gives its formats, and the other names they go by.
    static const std::vector<std::string> known = [] {
        // Built on the first call and shared by later ones. Names that libsndfile also lists may
        // appear twice, which does not matter to a search.
        std::vector<std::string> names{"wave", "aif", "aifc", "snd", "oga", "opus", "mp2", "mp3", "rf64", "bwf"};
        int count = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info{};
            // The field carries the index in; the call overwrites it with the format's code and
            // fills in the extension.
            info.format = i;
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.extension != nullptr) {
                names.emplace_back(info.extension);
            }
        }
        return names;
    }();
    return std::find(known.begin(), known.end(), extension) != known.end();
}

AudioFileReader::~AudioFileReader()
{
    // The handle goes first, as closing it may still use the patched source and its descriptor;
    // patched_ itself is destroyed after this body.
    if (file_ != nullptr) sf_close(file_);
    if (descriptor_ >= 0) close(descriptor_);
}

std::size_t AudioFileReader::read(float* interleaved, std::size_t count)
{
    const sf_count_t got = sf_readf_float(file_, interleaved, static_cast<sf_count_t>(count));
    // A short count alone may just be the end of the file, so the handle's error state is what
    // tells a failure from it. On failure the frames of this call are not added to framesRead_.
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
    // With 48000 frames announced and 47000 read this throws; called before the end of reading, it
    // would do so for a complete file too.
    if (framesRead_ < frames_) throw truncated(path_, frames_, framesRead_);
}

}  // namespace quorbel::tool
