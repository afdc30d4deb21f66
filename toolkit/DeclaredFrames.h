#pragma once
// How many frames an audio file's header declares, read from the header
// itself. libsndfile cuts the count of most formats down to what the file
// holds, so its count alone cannot tell a truncated file from a short one.

#include <cstdint>
#include <optional>
#include <string>

#include <sndfile.h>

namespace quorbel::tool {

struct FrameCounts {
    // What the header declares.
    std::optional<std::int64_t> declared;
    // What the file holds, where libsndfile's own count would hide a cut:
    // it counts a last partial block of compressed WAV audio as whole, and its
    // MIDI SDS reader goes on past the end of the file, repeating its data.
    std::optional<std::int64_t> held;
};

// Bytes per sample of the encodings that spend the same on every sample, 0
// for the others.
int sampleBytes(const SF_INFO& info);

// The frame counts of the file open on `descriptor` (`fileSize` bytes),
// read from its header for the formats whose headers carry a length: WAV and
// WAVEX, RF64, AIFF and AIFC, AU, W64, CAF, NIST SPHERE, VOC, IFF 8SVX and
// 16SV, AVR, MPC2000, Psion WVE, MAT4, MAT5 and SDS (libsndfile itself
// refuses an HTK file whose length does not match its header). `info` is what
// libsndfile made of the file (container, encoding, channels). Nothing for
// the other formats, for a length left unknown (a header written for a
// stream), for compressed audio in containers that count only its bytes, or
// for a header that cannot be read. Reads with pread, so the descriptor's
// position stays where it is.
FrameCounts frameCounts(int descriptor, std::int64_t fileSize, const SF_INFO& info);
// The same for a file's `size` bytes in memory.
FrameCounts frameCounts(const unsigned char* bytes, std::int64_t size, const SF_INFO& info);

// Why a file whose reader counts `readerFrames` frames is refused as
// truncated ("truncated: header declares 1000 frames, file holds 14"), or
// nothing when it holds every frame its header declares.
std::optional<std::string> truncationProblem(const FrameCounts& counts, std::int64_t readerFrames);
// The same for a read that stopped after `held` of `declared` frames.
std::string truncationProblem(std::int64_t declared, std::int64_t held);

}  // namespace quorbel::tool
