/*
 * Reads an audio file's header from memory to report its channel count and whether it holds fewer
 * frames than it declares. checkAudioFile() tries FLAC, then the RIFF family, then AIFF, and
 * returns the default facts when none matches. FLAC is judged against the caller's count of
 * decoded frames, while the other two fill a Layout from which the frames present are worked out.
 * The parsers read through Bytes, where a read past the end yields false or 0.
 */
#include "studio/module/AudioFileCheck.h"

#include <algorithm>
#include <cstring>

#include <sndfile.h>

#include "toolkit/DeclaredFrames.h"

namespace quorbel::studio {

namespace {

// A view that owns nothing; the buffer must outlive it.
class Bytes {
public:
    Bytes(const unsigned char* bytes, std::int64_t size) : bytes_(bytes), size_(size) {}

    std::int64_t size() const { return size_; }

    // Subtracting from the size avoids the overflow that at + count could cause. With 10 bytes, a
    // count of 4 fits up to position 6.
    bool has(std::int64_t at, std::int64_t count) const { return at >= 0 && count >= 0 && at <= size_ - count; }

    bool tagIs(std::int64_t at, const char* tag) const
    {
        const auto length = static_cast<std::int64_t>(std::strlen(tag));
        return has(at, length) && std::memcmp(bytes_ + at, tag, static_cast<std::size_t>(length)) == 0;
    }

    // The bytes 34 12 (hex) give 0x1234 little-endian and 0x3412 big-endian. A width above 8 would
    // push out the first bytes.
    std::uint64_t unsignedAt(std::int64_t at, int width, bool big) const
    {
        if (!has(at, width)) return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) value = value << 8 | bytes_[at + (big ? i : width - 1 - i)];
        return value;
    }

private:
    const unsigned char* bytes_;
    std::int64_t size_;
};

// libsndfile's encodings of the WAV format tags, by bits per sample.
int wavEncoding(std::uint64_t tag, std::uint64_t bits)
{
    switch (tag) {
    case 1:  // PCM
        // Odd depths are counted in the whole bytes that store them: 12 bits give 2 bytes, 20 bits
        // give 3.
        switch ((bits + 7) / 8) {
        case 1:
            return SF_FORMAT_PCM_U8;
        case 2:
            return SF_FORMAT_PCM_16;
        case 3:
            return SF_FORMAT_PCM_24;
        case 4:
            return SF_FORMAT_PCM_32;
        default:
            return 0;
        }
    case 3:  // IEEE float
        return bits == 64 ? SF_FORMAT_DOUBLE : bits == 32 ? SF_FORMAT_FLOAT : 0;
    case 6:
        return SF_FORMAT_ALAW;
    case 7:
        return SF_FORMAT_ULAW;
    default:
        return 0;
    }
}

// What the container says: libsndfile's format and channels, where the
// audio starts and how many bytes of it the header gives.
struct Layout {
    SF_INFO info{};
    // Stays -1 when no audio chunk is found, which checkAudioFile() counts as no frames.
    std::int64_t dataStart = -1;
    std::uint64_t dataBytes = 0;
};

bool riffLayout(const Bytes& file, Layout& layout)
{
    const bool rf64 = file.tagIs(0, "RF64");
    if (!(file.tagIs(0, "RIFF") || file.tagIs(0, "RIFX") || rf64) || !file.tagIs(8, "WAVE")) return false;
    const bool big = file.tagIs(0, "RIFX");
    std::uint64_t ds64Bytes = 0;
    int container = rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV;
    int encoding = 0;
    // Starts after the 12-byte file header. The walk stops at the data chunk, so a format chunk
    // placed behind it is not seen and the channels stay 0.
    for (std::int64_t at = 12; file.has(at, 8);) {
        const std::uint64_t size = file.unsignedAt(at + 4, 4, big);
        if (file.tagIs(at, "ds64")) {
            // The chunk's first 8 bytes after its header are the size of the whole file's RIFF
            // form; the data size follows at 16.
            ds64Bytes = file.unsignedAt(at + 16, 8, big);
        } else if (file.tagIs(at, "fmt ")) {
            std::uint64_t tag = file.unsignedAt(at + 8, 2, big);
            layout.info.channels = static_cast<int>(file.unsignedAt(at + 10, 2, big));
            const std::uint64_t bits = file.unsignedAt(at + 22, 2, big);
            if (tag == 0xFFFE) {
                if (!rf64) container = SF_FORMAT_WAVEX;
                tag = file.unsignedAt(at + 32, 2, big);  // the sub-format GUID's first two bytes
            }
            encoding = wavEncoding(tag, bits);
        } else if (file.tagIs(at, "data")) {
            layout.dataStart = at + 8;
            // RF64 marks a size too big for 32 bits with all ones and keeps the real one in ds64,
            // which comes earlier in the file.
            layout.dataBytes = rf64 && size == 0xFFFFFFFFu ? ds64Bytes : size;
            break;
        }
        // Chunks are padded to an even length, so one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + static_cast<std::int64_t>(size) + static_cast<std::int64_t>(size & 1);
    }
    layout.info.format = container | encoding;
    return layout.info.channels > 0;
}

bool aiffLayout(const Bytes& file, Layout& layout)
{
    if (!file.tagIs(0, "FORM") || !(file.tagIs(8, "AIFF") || file.tagIs(8, "AIFC"))) return false;
    int encoding = 0;
    for (std::int64_t at = 12; file.has(at, 8);) {
        const std::uint64_t size = file.unsignedAt(at + 4, 4, true);
        if (file.tagIs(at, "COMM")) {
            layout.info.channels = static_cast<int>(file.unsignedAt(at + 8, 2, true));
            const std::uint64_t bits = file.unsignedAt(at + 14, 2, true);
            // The compression type ends 22 bytes into the chunk, so a shorter one has none and is
            // taken as plain PCM.
            const bool compressed = file.tagIs(8, "AIFC") && size >= 22;
            if (!compressed || file.tagIs(at + 26, "NONE") || file.tagIs(at + 26, "sowt") ||
                file.tagIs(at + 26, "twos")) {
                const int width = static_cast<int>((bits + 7) / 8);
                encoding = width == 1   ? SF_FORMAT_PCM_S8
                           : width == 2 ? SF_FORMAT_PCM_16
                           : width == 3 ? SF_FORMAT_PCM_24
                           : width == 4 ? SF_FORMAT_PCM_32
                                        : 0;
            } else if (file.tagIs(at + 26, "fl32") || file.tagIs(at + 26, "FL32")) {
                encoding = SF_FORMAT_FLOAT;
            } else if (file.tagIs(at + 26, "fl64") || file.tagIs(at + 26, "FL64")) {
                encoding = SF_FORMAT_DOUBLE;
            }
        } else if (file.tagIs(at, "SSND")) {
            const std::uint64_t offset = file.unsignedAt(at + 8, 4, true);
            layout.dataStart = at + 16 + static_cast<std::int64_t>(offset);
            // The size includes two 4-byte fields and the offset: 1008 with offset 0 leaves 1000.
            // Too small a size gives 0 instead of wrapping round.
            layout.dataBytes = size >= 8 + offset ? size - 8 - offset : 0;
            break;
        }
        at += 8 + static_cast<std::int64_t>(size) + static_cast<std::int64_t>(size & 1);
    }
    layout.info.format = SF_FORMAT_AIFF | encoding;
    return layout.info.channels > 0;
}

// FLAC's STREAMINFO, the first metadata block: after 10 bytes of block and
// frame sizes, 20 bits of rate, 3 of channels less one, 5 of bits less one
// and 36 of total samples per channel (0: not known).
bool flacFacts(const Bytes& file, std::int64_t decodedFrames, AudioFileFacts& facts)
{
    if (!file.tagIs(0, "fLaC") || !file.has(8, 18)) return false;
    const std::uint64_t packed = file.unsignedAt(18, 8, true);
    // The 36 bits of total and 5 of sample size lie below the channel field, hence 41; a stored 1
    // means stereo.
    facts.channels = static_cast<int>((packed >> 41 & 7) + 1);
    const auto declared = static_cast<std::int64_t>(packed & 0xFFFFFFFFFull);
    // A negative decodedFrames skips the comparison, as does a declared total of 0.
    if (decodedFrames >= 0 && declared > 0 && decodedFrames < declared) {
        facts.problem = tool::truncationProblem(declared, decodedFrames);
    }
    return true;
}

}  // namespace

AudioFileFacts checkAudioFile(const unsigned char* bytes, std::int64_t size, std::int64_t decodedFrames)
{
    const Bytes file(bytes, size);
    Layout layout;
    AudioFileFacts facts;
    if (flacFacts(file, decodedFrames, facts)) return facts;
    if (!riffLayout(file, layout) && !aiffLayout(file, layout)) return facts;
    facts.channels = layout.info.channels;
    // Bytes per frame, such as 3 * 2 = 6 for 24-bit stereo.
    const int width = tool::sampleBytes(layout.info) * layout.info.channels;
    const tool::FrameCounts counts = tool::frameCounts(bytes, size, layout.info);
    // What libsndfile would count: the whole frames of the data the header
    // gives that the file holds; for other encodings, the tool relies on
    // the declared and held counts alone.
    std::int64_t readerFrames = counts.declared.value_or(0);
    if (width > 0 && layout.dataStart >= 0) {
        // An audio start beyond the end of the file counts as nothing present. If the header gives
        // 6000 bytes and 4001 are there, 4-byte frames make 1000, the odd byte being dropped.
        const auto present = static_cast<std::uint64_t>(std::max<std::int64_t>(size - layout.dataStart, 0));
        readerFrames = static_cast<std::int64_t>(std::min(layout.dataBytes, present) / static_cast<std::uint64_t>(width));
    } else if (width > 0) {
        readerFrames = 0;
    }
    facts.problem = tool::truncationProblem(counts, readerFrames);
    return facts;
}

}  // namespace quorbel::studio
