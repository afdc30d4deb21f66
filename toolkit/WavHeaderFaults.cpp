/*
 * Examines the chunk headers of a WAV file for two kinds of trouble. unfinishedWav recognises a
 * file whose data size was left open although bytes follow, and returns the patches that would
 * fill in its sizes; wavHeaderProblem describes declarations that cannot hold. Both begin with
 * wavLayout, which hops from header to header, and both work from the list of chunks it builds. An
 * empty result means either that nothing was found or that the file is not a WAV of a known form.
 */
#include "toolkit/WavHeaderFaults.h"

#include <cstring>
#include <tuple>

#include "toolkit/HeaderBytes.h"

namespace quorbel::tool {

namespace {

// Bounds the walk through a file made of countless tiny chunks; chunks past this number are not
// listed.
constexpr int kMaxChunks = 4096;
constexpr std::uint64_t kOpenSize = 0xFFFFFFFFu;  // a 32-bit size that says "see ds64"
constexpr std::uint16_t kFloatFormat = 3;
constexpr std::uint16_t kExtensibleFormat = 0xFFFE;

// The id has a fifth byte that stays zero, so the four bytes read from the file can be compared
// with strcmp. The content starts at `at` + 8.
struct Chunk {
    char id[5] = {};
    std::int64_t at = 0;      // its 8-byte header
    std::uint64_t size = 0;   // as its header says
};

// The three sizes are 64-bit fields at `at` + 8, + 16 and + 24. `at` is kept so that patches can
// be aimed at them.
struct Ds64 {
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
    // Goes on only while a whole 8-byte chunk header fits before the end. The sizes are signed, so
    // a file shorter than 8 bytes simply fails the test.
    for (int i = 0; i < kMaxChunks && at <= header.size() - 8; ++i) {
        Chunk chunk;
        chunk.at = at;
        header.read(at, chunk.id, 4);
        chunk.size = *header.u32(at + 4, layout.order);
        layout.chunks.push_back(chunk);
        std::uint64_t skip = chunk.size;
        // The first 'ds64' large enough for its three 64-bit fields counts. A field that cannot be
        // read is taken as 0.
        if (std::strcmp(chunk.id, "ds64") == 0 && chunk.size >= 24 && !layout.ds64) {
            layout.ds64 = Ds64{at, header.u64(at + 8, layout.order).value_or(0),
                               header.u64(at + 16, layout.order).value_or(0),
                               header.u64(at + 24, layout.order).value_or(0)};
        }
        // The real length stands in the 'ds64', which must come before 'data' to be used here.
        // chunk.size keeps the value from the file, which unfinishedWav later tests.
        if (std::strcmp(chunk.id, "data") == 0 && layout.rf64 && chunk.size == kOpenSize && layout.ds64) {
            skip = layout.ds64->dataSize;
        }
        // A chunk that claims more than the whole file ends the walk, but it is already in the
        // list. The check also keeps the signed addition below from overflowing.
        if (skip > static_cast<std::uint64_t>(header.size())) break;
        // Chunks are padded to an even length: one of 5 bytes at offset 12 puts the next header at
        // 12 + 8 + 6 = 26.
        at += 8 + static_cast<std::int64_t>(skip + (skip & 1));
    }
    return layout;
}

// The low `width` bytes of the value: 0x0102 in two bytes is 02 01 little-endian and 01 02
// big-endian. Higher bits are dropped, so the caller must make sure the value fits.
std::vector<unsigned char> encoded(std::uint64_t value, int width, ByteOrder order)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
        const int at = order == ByteOrder::Little ? i : width - 1 - i;
        bytes[static_cast<std::size_t>(at)] = static_cast<unsigned char>(value >> (8 * i));
    }
    return bytes;
}

// The pointer leads into the layout's own vector and is valid only as long as the layout is.
const Chunk* firstChunk(const WavLayout& layout, const char* id)
{
    for (const Chunk& chunk : layout.chunks) {
        if (std::strcmp(chunk.id, id) == 0) return &chunk;
    }
    return nullptr;
}

}  // namespace

std::optional<UnfinishedWav> unfinishedWav(int descriptor, std::int64_t size)
{
    const HeaderBytes header(descriptor, size);
    const std::optional<WavLayout> layout = wavLayout(header);
    if (!layout) return std::nullopt;
    const Chunk* data = firstChunk(*layout, "data");
    if (data == nullptr) return std::nullopt;
    const std::int64_t audioStart = data->at + 8;
    if (audioStart >= size) return std::nullopt;

    UnfinishedWav unfinished;
    unfinished.heldBytes = size - audioStart;
    const auto held = static_cast<std::uint64_t>(unfinished.heldBytes);
    // The RIFF size leaves out the tag and the size field itself. With 'data' at byte 36 and a
    // file of 1044 bytes, the RIFF size is 1036 and the held audio 1000.
    const auto riffSize = static_cast<std::uint64_t>(size - 8);
    if (layout->rf64) {
        // A 'data' size of 0 in RF64 counts as the plain WAV's would.
        const bool openData = data->size == kOpenSize && layout->ds64 && layout->ds64->dataSize == 0;
        // Any other size means the header does declare a length, so the file does not count as
        // unfinished.
        if (!openData && data->size != 0) return std::nullopt;
        unfinished.sizeField = openData ? "a 'ds64' data size of 0" : "a 'data' size of 0";
        if (!layout->ds64) return std::nullopt;  // RF64 without its sizes: wavHeaderProblem says so
        unfinished.patches.push_back({layout->ds64->at + 8, encoded(riffSize, 8, layout->order)});
        unfinished.patches.push_back({layout->ds64->at + 16, encoded(held, 8, layout->order)});
        // The 32-bit field gets the marker even where it held 0, so that readers take the length
        // from the 'ds64'.
        unfinished.patches.push_back({data->at + 4, encoded(kOpenSize, 4, layout->order)});
        return unfinished;
    }
    if (data->size != 0) return std::nullopt;
    unfinished.sizeField = "a 'data' size of 0";
    // 0xFFFFFFFF is reserved as the marker, so the RIFF size must stay below it; the audio is
    // shorter still and then fits too. A larger file is still reported as unfinished, but with no
    // patches.
    if (riffSize < kOpenSize) {
        unfinished.patches.push_back({4, encoded(riffSize, 4, layout->order)});
        unfinished.patches.push_back({data->at + 4, encoded(held, 4, layout->order)});
    }
    return unfinished;
}

std::optional<std::string> wavHeaderProblem(int descriptor, std::int64_t size)
{
    const HeaderBytes header(descriptor, size);
    const std::optional<WavLayout> layout = wavLayout(header);
    if (!layout) return std::nullopt;
    const std::string inFile = " (the file is " + std::to_string(size) + " bytes)";

    // A 'ds64' too short for its three fields was not recorded by the walk, so it ends up here as
    // well.
    if (layout->rf64 && !layout->ds64) {
        return std::string("RF64 without a 'ds64' chunk, where RF64 keeps its sizes; its header declares no length");
    }
    if (layout->ds64) {
        const std::tuple<const char*, std::uint64_t, const char*> sizes[] = {
            {"RIFF size", layout->ds64->riffSize, " bytes"},
            {"data size", layout->ds64->dataSize, " bytes"},
            {"sample count", layout->ds64->sampleCount, " frames"}};
        for (const auto& [name, value, unit] : sizes) {
            // File sizes and offsets are signed 64-bit here, so a value above 9223372036854775807
            // could not describe a file.
            if (value > static_cast<std::uint64_t>(INT64_MAX)) {
                return "its 'ds64' chunk declares a " + std::string(name) + " of " + std::to_string(value) + unit +
                       ", more than any file holds" + inFile;
            }
        }
    }
    const Chunk* data = nullptr;
    for (const Chunk& chunk : layout->chunks) {
        // The format tag is at content offset 0 and the bits per sample at 14, hence + 8 and + 22
        // from the chunk header. The 16 bytes required cover both.
        if (std::strcmp(chunk.id, "fmt ") == 0 && chunk.size >= 16) {
            const std::uint64_t tag = header.u16(chunk.at + 8, layout->order).value_or(0);
            const std::uint64_t bits = header.u16(chunk.at + 22, layout->order).value_or(0);
            // The extensible format names its encoding by the first two bytes of its sub-format GUID.
            const bool extensible = tag == kExtensibleFormat && chunk.size >= 40;
            // The sub-format starts at content offset 24, header included 32, and a 40-byte chunk
            // holds it in full. An extensible header with encoding 3 and 16 bits is therefore
            // refused like a plain one.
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
