#pragma once
// The check `quorbel render` makes of an audio file before it reads any
// audio, made on the file's bytes in the page: a header that declares more
// frames than the file holds is refused with the tool's own message. The
// browser decodes the audio; what libsndfile would tell the tool (container,
// encoding, channels, the frames the data holds) is read here from the WAV,
// RF64 and AIFF headers, and the declared count and the verdict come from
// the tool's DeclaredFrames.

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel::studio {

struct AudioFileFacts {
    int channels = 0;  // 0: a format this check does not read
    std::optional<std::string> problem;  // the tool's text after "cannot read 'name': "
};

// `decodedFrames`: what the browser decoded, or -1 before decoding.
AudioFileFacts checkAudioFile(const unsigned char* bytes, std::int64_t size, std::int64_t decodedFrames);

}  // namespace quorbel::studio
