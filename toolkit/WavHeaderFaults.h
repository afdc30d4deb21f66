#pragma once
// What is wrong with a RIFF, RIFX or RF64 WAV header, said in the header's
// own terms, for the files libsndfile opens wrongly or refuses with a
// message that names nothing in the file; and the header of a recording that
// never finished, as it would read had the recorder lived to write it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::tool {

// A WAV whose audio size was never written: a 'data' size of 0 (RF64: a
// 'ds64' data size of 0), as a recorder leaves it until it stops, in a file
// that holds audio after that chunk's header.
struct UnfinishedWav {
    struct Patch {
        std::int64_t offset = 0;
        std::vector<unsigned char> bytes;
    };
    std::int64_t heldBytes = 0;  // from the audio's first byte to the end of the file
    // The header's size fields as a finished recording would have them: the
    // RIFF (or RF64) size and the audio's size. Empty when the audio is too
    // long for a plain WAV's 32-bit sizes.
    std::vector<Patch> patches;
    std::string sizeField;  // "a 'data' size of 0" or "a 'ds64' data size of 0"
};

// The file open on `descriptor` (`size` bytes) when it is such a recording.
std::optional<UnfinishedWav> unfinishedWav(int descriptor, std::int64_t size);

// Why a file libsndfile would not open cannot be read, in the header's terms:
// two 'data' chunks, RF64 without 'ds64', 'ds64' sizes no file can hold,
// floating-point samples of a width floats do not have. Nothing when the
// file is no RIFF, RIFX or RF64 WAV, or none of these is wrong with it.
std::optional<std::string> wavHeaderProblem(int descriptor, std::int64_t size);

}  // namespace quorbel::tool
