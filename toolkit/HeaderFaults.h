#pragma once
// What is wrong with an audio file's header, in the header's own terms, for
// the files libsndfile opens wrongly or refuses with a message that names
// nothing in the file: the header of a recording that never finished (WAV,
// RF64, AIFF, AU), as it would read had the recorder lived to write it, and
// WAV headers libsndfile cannot read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::tool {

// A recording whose audio size was never written, as a recorder leaves it
// until it stops, in a file that holds audio after its header: a WAV 'data'
// size of 0 (RF64: a 'ds64' data size of 0), an AIFF 'COMM' frame count of 0
// with an 'SSND' chunk of no audio, an AU data size of 0.
struct UnfinishedRecording {
    struct Patch {
        std::int64_t offset = 0;
        std::vector<unsigned char> bytes;
    };
    std::int64_t heldBytes = 0;  // from the audio's first byte to the end of the file
    // The header's size fields as a finished recording would have them: the
    // file's and the audio's sizes (AIFF: and its frame count). Empty when
    // the audio is too long for the format's 32-bit sizes.
    std::vector<Patch> patches;
    std::string sizeField;  // "a 'data' size of 0", "a 'ds64' data size of 0"...
};

// The file open on `descriptor` (`size` bytes) when it is such a recording.
std::optional<UnfinishedRecording> unfinishedRecording(int descriptor, std::int64_t size);

// Why a file libsndfile would not open cannot be read, in the header's terms:
// two 'data' chunks, RF64 without 'ds64', 'ds64' sizes no file can hold,
// floating-point samples of a width floats do not have. Nothing when the
// file is no RIFF, RIFX or RF64 WAV, or none of these is wrong with it.
std::optional<std::string> wavHeaderProblem(int descriptor, std::int64_t size);

}  // namespace quorbel::tool
