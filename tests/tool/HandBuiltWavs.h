#pragma once
// WAV and RF64 files written out byte by byte, as a recorder or a careless
// writer leaves them: stereo 16-bit PCM at 48 kHz (4 bytes a frame) unless
// the format says otherwise, little-endian. Each gives its sizes as the
// caller asks, whatever the bytes after them are.

#include <cstdint>
#include <string>

namespace quorbel::tooltest {

inline std::string littleEndian(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
}

// `frames` frames of a ramp that never repeats a frame, 4 bytes each.
inline std::string pcm16Frames(int frames)
{
    std::string out;
    for (int i = 0; i < 2 * frames; ++i) out += littleEndian(static_cast<std::uint16_t>(i * 97 - 3000), 2);
    return out;
}

// A 16-byte 'fmt ' body: format tag, 2 channels, 48 kHz, 4 bytes a frame, `bits` a sample.
inline std::string formatChunk(std::uint16_t tag = 1, std::uint16_t bits = 16)
{
    const std::string body = littleEndian(tag, 2) + littleEndian(2, 2) + littleEndian(48000, 4) +
                             littleEndian(48000 * 4, 4) + littleEndian(4, 2) + littleEndian(bits, 2);
    return "fmt " + littleEndian(body.size(), 4) + body;
}

// The extensible 'fmt ' (40 bytes) whose sub-format GUID names IEEE float.
inline std::string extensibleFloatFormatChunk(std::uint16_t bits)
{
    const std::string floatGuid =
        littleEndian(3, 4) + std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    const std::string body = littleEndian(0xFFFE, 2) + littleEndian(2, 2) + littleEndian(48000, 4) +
                             littleEndian(48000 * 4, 4) + littleEndian(4, 2) + littleEndian(bits, 2) +
                             littleEndian(22, 2) + littleEndian(bits, 2) + littleEndian(3, 4) + floatGuid;
    return "fmt " + littleEndian(body.size(), 4) + body;
}

inline std::string dataChunk(std::uint32_t declaredBytes, const std::string& audio)
{
    return "data" + littleEndian(declaredBytes, 4) + audio;
}

// RIFF, its size (the rest of the file), WAVE and the chunks.
inline std::string riffWav(const std::string& chunks)
{
    return "RIFF" + littleEndian(4 + chunks.size(), 4) + "WAVE" + chunks;
}

// A 'ds64' chunk: RIFF size, data size, sample count, no table.
inline std::string ds64Chunk(std::uint64_t riffSize, std::uint64_t dataSize, std::uint64_t sampleCount)
{
    return "ds64" + littleEndian(28, 4) + littleEndian(riffSize, 8) + littleEndian(dataSize, 8) +
           littleEndian(sampleCount, 8) + littleEndian(0, 4);
}

// RF64 with the 32-bit RIFF size open (0xFFFFFFFF), WAVE and the chunks.
inline std::string rf64Wav(const std::string& chunks)
{
    return "RF64" + littleEndian(0xFFFFFFFFu, 4) + "WAVE" + chunks;
}

}  // namespace quorbel::tooltest
