#include "toolkit/DeclaredFrames.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/HeaderBytes.h"

namespace quorbel::tool {

int sampleBytes(const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

namespace {

using Frames = std::optional<std::int64_t>;

// Chunked headers are walked at most this many chunks or blocks deep.
constexpr int kMaxChunks = 4096;
// A NIST header is text of a few kilobytes at most.
constexpr std::int64_t kMaxNistHeader = 1 << 16;

// Frames in `bytes` of audio, when the encoding has a fixed width.
Frames framesInBytes(std::uint64_t bytes, const SF_INFO& info)
{
    const std::int64_t width = static_cast<std::int64_t>(sampleBytes(info)) * info.channels;
    if (width <= 0 || bytes > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(bytes) / width;
}

Frames asFrames(std::optional<std::uint64_t> count)
{
    if (!count || *count > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(*count);
}

// RIFF, RIFX and RF64: chunks of a 4-byte ID and a 4-byte size, padded to
// even. The 'data' size counts bytes; 0 and 0xFFFFFFFF mean a length left
// open, and RF64 keeps the real one in 'ds64'. Compressed audio (ADPCM, GSM)
// comes in blocks of 'fmt ' block-align bytes, each holding the
// samples-per-block of its extension; libsndfile counts a last partial block
// as whole.
FrameCounts riffFrames(const HeaderBytes& header, const SF_INFO& info)
{
    const bool rf64 = header.tagIs(0, "RF64");
    const ByteOrder order = header.tagIs(0, "RIFX") ? ByteOrder::Big : ByteOrder::Little;
    std::optional<std::uint64_t> blockAlign;
    std::optional<std::uint64_t> framesPerBlock;
    std::optional<std::uint64_t> ds64Bytes;
    std::int64_t at = 12;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        const auto size = header.u32(at + 4, order);
        if (!size) return {};
        if (header.tagIs(at, "ds64")) {
            ds64Bytes = header.u64(at + 16, order);
        } else if (header.tagIs(at, "fmt ")) {
            blockAlign = header.u16(at + 8 + 12, order);
            if (*size >= 20) framesPerBlock = header.u16(at + 8 + 18, order);
        } else if (header.tagIs(at, "data")) {
            std::optional<std::uint64_t> bytes = *size;
            if (rf64 && *size == 0xFFFFFFFFu) {
                bytes = ds64Bytes;
            } else if (*size == 0 || *size == 0xFFFFFFFFu) {
                return {};
            }
            if (!bytes) return {};
            if (sampleBytes(info) > 0) return {framesInBytes(*bytes, info), std::nullopt};
            if (!blockAlign || !framesPerBlock || *blockAlign == 0 || *framesPerBlock == 0) return {};
            // A whole file holds every block, the last perhaps partial; a cut
            // one only the blocks it holds whole.
            const std::uint64_t blocks = (*bytes + *blockAlign - 1) / *blockAlign;
            const auto present = static_cast<std::uint64_t>(std::max<std::int64_t>(header.size() - (at + 8), 0));
            const std::uint64_t heldBlocks = present >= *bytes ? blocks : present / *blockAlign;
            return {asFrames(blocks * *framesPerBlock), asFrames(heldBlocks * *framesPerBlock)};
        }
        at += 8 + static_cast<std::int64_t>(*size) + static_cast<std::int64_t>(*size & 1);
    }
    return {};
}

// IFF FORM files: AIFF and AIFC count frames in 'COMM' (for compressed
// AIFC, packets of a size of its own, so only uncompressed counts are taken);
// 8SVX and 16SV count the bytes of 'BODY'.
Frames iffFrames(const HeaderBytes& header, const SF_INFO& info)
{
    const bool aiff = header.tagIs(8, "AIFF") || header.tagIs(8, "AIFC");
    if (aiff && sampleBytes(info) == 0) return std::nullopt;
    std::int64_t at = 12;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        const auto size = header.u32(at + 4, ByteOrder::Big);
        if (!size) return std::nullopt;
        if (aiff && header.tagIs(at, "COMM")) return asFrames(header.u32(at + 10, ByteOrder::Big));
        if (!aiff && header.tagIs(at, "BODY")) return framesInBytes(*size, info);
        at += 8 + static_cast<std::int64_t>(*size) + static_cast<std::int64_t>(*size & 1);
    }
    return std::nullopt;
}

// Sun/NeXT .snd, big-endian, or the little-endian "dns." variant.
Frames auFrames(const HeaderBytes& header, const SF_INFO& info)
{
    const ByteOrder order = header.tagIs(0, ".snd") ? ByteOrder::Big : ByteOrder::Little;
    const auto bytes = header.u32(8, order);
    if (!bytes || *bytes == 0xFFFFFFFFu) return std::nullopt;
    return framesInBytes(*bytes, info);
}

// Sony Wave64: chunks named by 16-byte GUIDs whose 8-byte sizes include the
// 24-byte chunk header, aligned to 8 bytes.
Frames w64Frames(const HeaderBytes& header, const SF_INFO& info)
{
    static constexpr unsigned char kDataGuid[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                                    0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    std::int64_t at = 40;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        unsigned char guid[16];
        const auto size = header.u64(at + 16, ByteOrder::Little);
        if (!header.read(at, guid, sizeof guid) || !size || *size < 24) return std::nullopt;
        if (*size > static_cast<std::uint64_t>(INT64_MAX / 2)) return std::nullopt;
        if (std::memcmp(guid, kDataGuid, sizeof guid) == 0) return framesInBytes(*size - 24, info);
        at += static_cast<std::int64_t>((*size + 7) & ~std::uint64_t{7});
    }
    return std::nullopt;
}

// Apple CAF: chunks of a 4-byte type and an 8-byte size. Fixed-size packets
// follow from 'desc' and the bytes of 'data' (after its 4-byte edit count);
// other packets from the valid frames of 'pakt'. A 'data' size of -1 is a
// length left open.
Frames cafFrames(const HeaderBytes& header)
{
    std::optional<std::uint64_t> bytesPerPacket;
    std::optional<std::uint64_t> framesPerPacket;
    std::optional<std::uint64_t> validFrames;
    std::optional<std::uint64_t> dataBytes;
    std::int64_t at = 8;
    for (int chunk = 0; chunk < kMaxChunks && at < header.size(); ++chunk) {
        const auto size = header.u64(at + 4, ByteOrder::Big);
        if (!size) break;
        if (header.tagIs(at, "desc")) {
            bytesPerPacket = header.u32(at + 12 + 16, ByteOrder::Big);
            framesPerPacket = header.u32(at + 12 + 20, ByteOrder::Big);
        } else if (header.tagIs(at, "pakt")) {
            validFrames = header.u64(at + 12 + 8, ByteOrder::Big);
        } else if (header.tagIs(at, "data")) {
            if (*size == ~std::uint64_t{0}) break;
            if (*size >= 4) dataBytes = *size - 4;
        }
        if (*size > static_cast<std::uint64_t>(INT64_MAX / 2)) break;
        at += 12 + static_cast<std::int64_t>(*size);
    }
    if (validFrames) return asFrames(validFrames);
    if (!dataBytes || !bytesPerPacket || !framesPerPacket || *bytesPerPacket == 0) return std::nullopt;
    return asFrames(*dataBytes / *bytesPerPacket * *framesPerPacket);
}

// NIST SPHERE: "NIST_1A", the header's size, then text lines such as
// "sample_count -i 20000" up to "end_head".
Frames nistFrames(const HeaderBytes& header)
{
    const std::int64_t length = std::min<std::int64_t>(header.size(), kMaxNistHeader);
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!header.read(0, text.data(), text.size())) return std::nullopt;
    const std::size_t end = text.find("end_head");
    const std::string key = "\nsample_count -i ";
    const std::size_t at = text.find(key);
    if (at == std::string::npos || (end != std::string::npos && at > end)) return std::nullopt;
    std::int64_t count = 0;
    std::size_t i = at + key.size();
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (count > (INT64_MAX - 9) / 10) return std::nullopt;
        count = count * 10 + (text[i] - '0');
    }
    return count;
}

// Creative VOC: blocks of a type byte and a 3-byte length after the header;
// sound data in blocks 1 (after 2 bytes of rate and codec), 2 (continued) and
// 9 (after 12 bytes of format).
Frames vocFrames(const HeaderBytes& header, const SF_INFO& info)
{
    const auto first = header.u16(20, ByteOrder::Little);
    if (!first) return std::nullopt;
    std::uint64_t bytes = 0;
    bool sound = false;
    std::int64_t at = static_cast<std::int64_t>(*first);
    for (int block = 0; block < kMaxChunks; ++block) {
        unsigned char type = 0;
        if (!header.read(at, &type, 1) || type == 0) break;
        const auto length = header.u24(at + 1, ByteOrder::Little);
        if (!length) break;
        if (type == 1 && *length >= 2) bytes += *length - 2;
        if (type == 2) bytes += *length;
        if (type == 9 && *length >= 12) bytes += *length - 12;
        sound = sound || type == 1 || type == 2 || type == 9;
        at += 4 + static_cast<std::int64_t>(*length);
    }
    return sound ? framesInBytes(bytes, info) : std::nullopt;
}

// MAT-file version 4: a matrix header of five 32-bit words (type MOPT, rows,
// columns, imaginary flag, name length), the name, the values. libsndfile
// writes the sample rate first and then the samples, one row per channel.
Frames mat4Frames(const HeaderBytes& header)
{
    auto type = header.u32(0, ByteOrder::Little);
    if (!type) return std::nullopt;
    const ByteOrder order = *type < 1000 ? ByteOrder::Little : ByteOrder::Big;
    std::int64_t at = 0;
    for (int matrix = 0; matrix < 2; ++matrix) {
        type = header.u32(at, order);
        const auto rows = header.u32(at + 4, order);
        const auto columns = header.u32(at + 8, order);
        const auto imaginary = header.u32(at + 12, order);
        const auto nameLength = header.u32(at + 16, order);
        if (!type || !rows || !columns || !imaginary || !nameLength) return std::nullopt;
        if (matrix == 1) return asFrames(columns);
        static constexpr std::uint64_t kElementBytes[] = {8, 4, 4, 2, 2, 1};
        const std::uint64_t precision = (*type / 10) % 10;
        if (precision > 5) return std::nullopt;
        const std::uint64_t values = *rows * *columns * (*imaginary != 0 ? 2 : 1);
        const std::uint64_t skip = 20 + *nameLength + values * kElementBytes[precision];
        if (skip > static_cast<std::uint64_t>(INT64_MAX / 2)) return std::nullopt;
        at += static_cast<std::int64_t>(skip);
    }
    return std::nullopt;
}

// MAT-file version 5: a 128-byte header ending in "IM" or "MI", then tagged
// elements padded to 8 bytes. libsndfile writes a matrix for the sample rate
// and then one for the samples, whose dimensions element (type 5) holds the
// channels and the frames.
Frames mat5Frames(const HeaderBytes& header)
{
    const ByteOrder order = header.tagIs(126, "IM") ? ByteOrder::Little : ByteOrder::Big;
    constexpr std::uint64_t kMatrix = 14;
    constexpr std::uint64_t kInt32 = 5;
    std::int64_t at = 128;
    for (int matrix = 0; matrix < 2; ++matrix) {
        const auto type = header.u32(at, order);
        const auto size = header.u32(at + 4, order);
        if (!type || !size || *type != kMatrix) return std::nullopt;
        if (matrix == 1) {
            // The first two subelements: array flags, then the dimensions.
            std::int64_t sub = at + 8;
            for (int element = 0; element < 2; ++element) {
                const auto subType = header.u32(sub, order);
                const auto subSize = header.u32(sub + 4, order);
                if (!subType || !subSize) return std::nullopt;
                if (element == 1) {
                    if (*subType != kInt32 || *subSize != 8) return std::nullopt;
                    return asFrames(header.u32(sub + 12, order));
                }
                sub += 8 + static_cast<std::int64_t>((*subSize + 7) & ~std::uint64_t{7});
            }
        }
        at += 8 + static_cast<std::int64_t>((*size + 7) & ~std::uint64_t{7});
    }
    return std::nullopt;
}

// MIDI Sample Dump Standard: a 21-byte header whose byte 6 gives the bits
// per sample and bytes 10 to 12 the sample count in 7-bit groups, then
// 127-byte packets of 120 data bytes, each sample in as many 7-bit bytes as
// its bits need.
FrameCounts sdsFrames(const HeaderBytes& header)
{
    unsigned char bytes[13];
    if (!header.read(0, bytes, sizeof bytes) || bytes[6] < 8 || bytes[6] > 28) return {};
    const std::int64_t declared = bytes[10] | bytes[11] << 7 | bytes[12] << 14;
    const std::int64_t samplesPerPacket = 120 / ((bytes[6] + 6) / 7);
    return {declared, (header.size() - 21) / 127 * samplesPerPacket};
}

}  // namespace

namespace {

FrameCounts frameCountsIn(const HeaderBytes& header, const SF_INFO& info)
{
    const auto declared = [](Frames frames) { return FrameCounts{frames, std::nullopt}; };
    switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        return riffFrames(header, info);
    case SF_FORMAT_AIFF:
    case SF_FORMAT_SVX:
        return declared(iffFrames(header, info));
    case SF_FORMAT_AU:
        return declared(auFrames(header, info));
    case SF_FORMAT_W64:
        return declared(w64Frames(header, info));
    case SF_FORMAT_CAF:
        return declared(cafFrames(header));
    case SF_FORMAT_NIST:
        return declared(nistFrames(header));
    case SF_FORMAT_VOC:
        return declared(vocFrames(header, info));
    case SF_FORMAT_AVR:  // "2BIT", then the frame count at byte 26
        return declared(asFrames(header.u32(26, ByteOrder::Big)));
    case SF_FORMAT_MPC2K:  // the frame count at byte 30
        return declared(asFrames(header.u32(30, ByteOrder::Little)));
    case SF_FORMAT_WVE:  // "ALawSoundFile**", then the sample count at byte 18
        return declared(asFrames(header.u32(18, ByteOrder::Big)));
    case SF_FORMAT_MAT4:
        return declared(mat4Frames(header));
    case SF_FORMAT_MAT5:
        return declared(mat5Frames(header));
    case SF_FORMAT_SDS:
        return sdsFrames(header);
    default:
        return {};
    }
}

}  // namespace

FrameCounts frameCounts(int descriptor, std::int64_t fileSize, const SF_INFO& info)
{
    return frameCountsIn(HeaderBytes(descriptor, fileSize), info);
}

FrameCounts frameCounts(const unsigned char* bytes, std::int64_t size, const SF_INFO& info)
{
    return frameCountsIn(HeaderBytes(bytes, size), info);
}

std::optional<std::string> truncationProblem(const FrameCounts& counts, std::int64_t readerFrames)
{
    const std::int64_t declared = counts.declared.value_or(readerFrames);
    const std::int64_t held = std::min(counts.held.value_or(readerFrames), readerFrames);
    if (held < declared) return truncationProblem(declared, held);
    return std::nullopt;
}

std::string truncationProblem(std::int64_t declared, std::int64_t held)
{
    return "truncated: header declares " + std::to_string(declared) + " frames, file holds " + std::to_string(held);
}

}  // namespace quorbel::tool
