/*
 * Walks audio headers to answer two questions: whether a recording's size fields were left at
 * zero, and what in a WAV header makes it unreadable. unfinishedRecording picks a parser by the
 * file's first bytes; the WAV parser and wavHeaderProblem both work from the chunk list of
 * wavLayout, while AIFF has its own walk and AU needs just fixed offsets. Nothing is written to
 * the file: corrections come back as offsets with replacement bytes, computed from the file size
 * passed in.
 */
#include "toolkit/HeaderFaults.h"

#include <cstring>
#include <tuple>

#include "toolkit/HeaderBytes.h"

namespace quorbel::tool {

namespace {

// Bounds the walk: a chunk of size 0 moves it on by just 8 bytes, so a large file could otherwise
// cost a huge number of reads.
constexpr int kMaxChunks = 4096;
constexpr std::uint64_t kOpenSize = 0xFFFFFFFFu;  // a 32-bit size that says "see ds64"
constexpr std::uint16_t kFloatFormat = 3;
constexpr std::uint16_t kExtensibleFormat = 0xFFFE;

struct Chunk {
    // The fifth byte stays zero, so that strcmp works on the four bytes read.
    char id[5] = {};
    std::int64_t at = 0;      // its 8-byte header
    std::uint64_t size = 0;   // as its header says
};

struct Ds64 {
    // Offset of the chunk's header; the three sizes lie at 8, 16 and 24 bytes from it, which is
    // how the patches address them.
    std::int64_t at = 0;
    std::uint64_t riffSize = 0;
    std::uint64_t dataSize = 0;
    std::uint64_t sampleCount = 0;
};

// The chunks of a RIFF, RIFX or RF64 file up to the end of the file or the
// first chunk header it cannot read, and the 'ds64' among them.
struct WavLayout {
    bool rf64 = false;
    ByteOrder order = ByteOrder::Little;
    std::vector<Chunk> chunks;
    std::optional<Ds64> ds64;
};

std::optional<WavLayout> wavLayout(const HeaderBytes& header)
{
    WavLayout layout;
    layout.rf64 = header.tagIs(0, "RF64");
    if (!layout.rf64 && !header.tagIs(0, "RIFF") && !header.tagIs(0, "RIFX")) return std::nullopt;
    if (!header.tagIs(8, "WAVE")) return std::nullopt;
    layout.order = header.tagIs(0, "RIFX") ? ByteOrder::Big : ByteOrder::Little;
    std::int64_t at = 12;
    for (int i = 0; i < kMaxChunks && at <= header.size() - 8; ++i) {
        Chunk chunk;
        chunk.at = at;
        header.read(at, chunk.id, 4);
        // The loop condition guarantees 8 readable bytes at `at`, so this optional is never empty.
        chunk.size = *header.u32(at + 4, layout.order);
        layout.chunks.push_back(chunk);
        std::uint64_t skip = chunk.size;
        // The first 'ds64' long enough for its three 8-byte sizes wins; a size the file is too
        // short to hold reads as 0.
        if (std::strcmp(chunk.id, "ds64") == 0 && chunk.size >= 24 && !layout.ds64) {
            layout.ds64 = Ds64{at, header.u64(at + 8, layout.order).value_or(0),
                               header.u64(at + 16, layout.order).value_or(0),
                               header.u64(at + 24, layout.order).value_or(0)};
        }
        if (std::strcmp(chunk.id, "data") == 0 && layout.rf64 && chunk.size == kOpenSize && layout.ds64) {
            skip = layout.ds64->dataSize;
        }
        // Must come before the cast below: a 64-bit size from 'ds64' could overflow the signed
        // offset.
        if (skip > static_cast<std::uint64_t>(header.size())) break;
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + static_cast<std::int64_t>(skip + (skip & 1));
    }
    return layout;
}

// The lowest `width` bytes of the value: 258 in 4 bytes is 02 01 00 00 for Little and 00 00 01 02
// for Big.
std::vector<unsigned char> encoded(std::uint64_t value, int width, ByteOrder order)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
        const int at = order == ByteOrder::Little ? i : width - 1 - i;
        bytes[static_cast<std::size_t>(at)] = static_cast<unsigned char>(value >> (8 * i));
    }
    return bytes;
}

// Taking the first match matters: after a 'data' size of 0 the walk runs on into the audio, whose
// bytes can spell anything. The pointer is into `layout` and lives as long as it.
const Chunk* firstChunk(const WavLayout& layout, const char* id)
{
    for (const Chunk& chunk : layout.chunks) {
        if (std::strcmp(chunk.id, id) == 0) return &chunk;
    }
    return nullptr;
}

// AIFF (not AIFC, whose compressed frames have no fixed width): 'COMM'
// holds the channels, the frame count and the sample width, 'SSND' its size,
// an offset and a block size before the audio.
std::optional<UnfinishedRecording> unfinishedAiff(const HeaderBytes& header)
{
    const std::int64_t size = header.size();
    std::optional<std::int64_t> comm;
    for (std::int64_t at = 12, i = 0; i < kMaxChunks && at <= size - 8; ++i) {
        const std::uint64_t chunkSize = *header.u32(at + 4, ByteOrder::Big);
        if (header.tagIs(at, "COMM")) comm = at;
        // The decision falls at the first 'SSND', so a 'COMM' counts only if it came earlier.
        if (header.tagIs(at, "SSND")) {
            const auto frames = comm ? header.u32(*comm + 10, ByteOrder::Big) : std::nullopt;
            const auto channels = comm ? header.u16(*comm + 8, ByteOrder::Big) : std::nullopt;
            const auto bits = comm ? header.u16(*comm + 14, ByteOrder::Big) : std::nullopt;
            const auto offset = header.u32(at + 8, ByteOrder::Big);
            // A size of up to 8 covers no more than the offset and block size fields, so no audio
            // was counted.
            if (!frames || !channels || !bits || !offset || *frames != 0 || chunkSize > 8) return std::nullopt;
            const std::int64_t audioStart = at + 16 + static_cast<std::int64_t>(*offset);
            // Samples fill whole bytes: 12-bit stereo gives 2 * ((12 + 7) / 8) = 4 bytes a frame.
            // A result of 0 is turned away before it can divide.
            const std::uint64_t frameBytes = *channels * ((*bits + 7) / 8);
            if (audioStart >= size || frameBytes == 0) return std::nullopt;
            UnfinishedRecording unfinished;
            unfinished.heldBytes = size - audioStart;
            unfinished.sizeField = "a 'COMM' frame count of 0";
            const auto held = static_cast<std::uint64_t>(unfinished.heldBytes);
            if (static_cast<std::uint64_t>(size) - 8 < kOpenSize) {
                unfinished.patches.push_back({4, encoded(static_cast<std::uint64_t>(size) - 8, 4, ByteOrder::Big)});
                // The division drops a last partial frame: 1003 bytes at 4 a frame count as 250.
                unfinished.patches.push_back({*comm + 10, encoded(held / frameBytes, 4, ByteOrder::Big)});
                // This size includes the offset and block size fields, so it exceeds the audio's.
                // With 'SSND' at 38 in a file of 1054 bytes and an offset of 0, the audio is 1000
                // bytes and the size 1008.
                unfinished.patches.push_back({at + 4, encoded(static_cast<std::uint64_t>(size - at - 8), 4,
                                                              ByteOrder::Big)});
            }
            return unfinished;
        }
        at += 8 + static_cast<std::int64_t>(chunkSize + (chunkSize & 1));
    }
    return std::nullopt;
}

// Sun/NeXT AU: the audio's offset and size at bytes 4 and 8 (big-endian, or
// little-endian after "dns."); 0xFFFFFFFF is a size left open, which
// libsndfile reads to the end itself.
std::optional<UnfinishedRecording> unfinishedAu(const HeaderBytes& header)
{
    const ByteOrder order = header.tagIs(0, ".snd") ? ByteOrder::Big : ByteOrder::Little;
    const auto offset = header.u32(4, order);
    const auto dataSize = header.u32(8, order);
    if (!offset || !dataSize || *dataSize != 0 || static_cast<std::int64_t>(*offset) >= header.size()) {
        return std::nullopt;
    }
    UnfinishedRecording unfinished;
    unfinished.heldBytes = header.size() - static_cast<std::int64_t>(*offset);
    unfinished.sizeField = "an AU data size of 0";
    const auto held = static_cast<std::uint64_t>(unfinished.heldBytes);
    // Strictly less, because 0xFFFFFFFF itself would mean an open size; longer audio is still
    // reported, without a patch.
    if (held < kOpenSize) unfinished.patches.push_back({8, encoded(held, 4, order)});
    return unfinished;
}

std::optional<UnfinishedRecording> unfinishedWav(const HeaderBytes& header)
{
    const std::int64_t size = header.size();
    const std::optional<WavLayout> layout = wavLayout(header);
    if (!layout) return std::nullopt;
    const Chunk* data = firstChunk(*layout, "data");
    if (data == nullptr) return std::nullopt;
    const std::int64_t audioStart = data->at + 8;
    // A header with nothing after it is no recording to recover.
    if (audioStart >= size) return std::nullopt;

    UnfinishedRecording unfinished;
    unfinished.heldBytes = size - audioStart;
    const auto held = static_cast<std::uint64_t>(unfinished.heldBytes);
    const auto riffSize = static_cast<std::uint64_t>(size - 8);
    if (layout->rf64) {
        // A 'data' size of 0 in RF64 counts as the plain WAV's would.
        const bool openData = data->size == kOpenSize && layout->ds64 && layout->ds64->dataSize == 0;
        if (!openData && data->size != 0) return std::nullopt;
        unfinished.sizeField = openData ? "a 'ds64' data size of 0" : "a 'data' size of 0";
        if (!layout->ds64) return std::nullopt;  // RF64 without its sizes: wavHeaderProblem says so
        unfinished.patches.push_back({layout->ds64->at + 8, encoded(riffSize, 8, layout->order)});
        unfinished.patches.push_back({layout->ds64->at + 16, encoded(held, 8, layout->order)});
        // Sends readers to 'ds64' for the length, also where this field held 0.
        unfinished.patches.push_back({data->at + 4, encoded(kOpenSize, 4, layout->order)});
        return unfinished;
    }
    if (data->size != 0) return std::nullopt;
    unfinished.sizeField = "a 'data' size of 0";
    // Testing the RIFF size is enough, since the audio is always shorter. A file of 1044 bytes
    // with audio from byte 44 gets 1036 and 1000.
    if (riffSize < kOpenSize) {
        unfinished.patches.push_back({4, encoded(riffSize, 4, layout->order)});
        unfinished.patches.push_back({data->at + 4, encoded(held, 4, layout->order)});
    }
    return unfinished;
}

}  // namespace

std::optional<UnfinishedRecording> unfinishedRecording(int descriptor, std::int64_t size)
{
    const HeaderBytes header(descriptor, size);
    if (header.tagIs(0, "FORM") && header.tagIs(8, "AIFF")) return unfinishedAiff(header);
    if (header.tagIs(0, ".snd") || header.tagIs(0, "dns.")) return unfinishedAu(header);
    // Also the answer for unknown formats: wavLayout rejects them, and the result is empty.
    return unfinishedWav(header);
}

std::optional<std::string> wavHeaderProblem(int descriptor, std::int64_t size)
{
    const HeaderBytes header(descriptor, size);
    const std::optional<WavLayout> layout = wavLayout(header);
    if (!layout) return std::nullopt;
    const std::string inFile = " (the file is " + std::to_string(size) + " bytes)";

    // Comes first, since without 'ds64' there are no sizes to check below.
    if (layout->rf64 && !layout->ds64) {
        return std::string("RF64 without a 'ds64' chunk, where RF64 keeps its sizes; its header declares no length");
    }
    if (layout->ds64) {
        const std::tuple<const char*, std::uint64_t, const char*> sizes[] = {
            {"RIFF size", layout->ds64->riffSize, " bytes"},
            {"data size", layout->ds64->dataSize, " bytes"},
            {"sample count", layout->ds64->sampleCount, " frames"}};
        for (const auto& [name, value, unit] : sizes) {
            // File sizes are signed 64-bit here, so a larger value cannot be real. The sample
            // count is held to the same limit.
            if (value > static_cast<std::uint64_t>(INT64_MAX)) {
                return "its 'ds64' chunk declares a " + std::string(name) + " of " + std::to_string(value) + unit +
                       ", more than any file holds" + inFile;
            }
        }
    }
    const Chunk* data = nullptr;
    for (const Chunk& chunk : layout->chunks) {
        if (std::strcmp(chunk.id, "fmt ") == 0 && chunk.size >= 16) {
            const std::uint64_t tag = header.u16(chunk.at + 8, layout->order).value_or(0);
            const std::uint64_t bits = header.u16(chunk.at + 22, layout->order).value_or(0);
            // The extensible format names its encoding by the first two bytes of its sub-format GUID.
            const bool extensible = tag == kExtensibleFormat && chunk.size >= 40;
            const std::uint64_t encoding = extensible ? header.u16(chunk.at + 32, layout->order).value_or(0) : tag;
            if (encoding == kFloatFormat && bits != 32 && bits != 64) {
                return std::string(extensible ? "its extensible 'fmt '" : "its 'fmt '") +
                       " declares floating-point samples of " + std::to_string(bits) +
                       " bits; floats are 32 or 64 bits";
            }
        }
        if (std::strcmp(chunk.id, "data") == 0) {
            // The first 'data' is remembered so that the message can give both positions.
            if (data != nullptr) {
                return "it has two 'data' chunks (at bytes " + std::to_string(data->at) + " and " +
                       std::to_string(chunk.at) + "); a WAV holds its audio in one";
            }
            data = &chunk;
        }
    }
    return std::nullopt;
}

}  // namespace quorbel::tool
