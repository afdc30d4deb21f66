// The I/O floor of a render: an audio file read and written again as a
// 32-bit float WAV through libsndfile, in chunks of 16384 frames, with nothing
// done to the samples. `quorbel render` is measured against it.
//
//   quorbel_io_floor IN OUT

#include <sndfile.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorbel_io_floor IN OUT\n");
        return 2;
    }
    SF_INFO in{};
    SNDFILE* input = sf_open(argv[1], SFM_READ, &in);
    if (input == nullptr) {
        std::fprintf(stderr, "quorbel_io_floor: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    SF_INFO out{};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    out.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* output = sf_open(argv[2], SFM_WRITE, &out);
    if (output == nullptr) {
        std::fprintf(stderr, "quorbel_io_floor: %s: %s\n", argv[2], sf_strerror(nullptr));
        return 1;
    }
    constexpr sf_count_t kChunkFrames = 16384;
    std::vector<float> frames(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(in.channels));
    for (;;) {
        const sf_count_t count = sf_readf_float(input, frames.data(), kChunkFrames);
        if (count <= 0) break;
        if (sf_writef_float(output, frames.data(), count) != count) {
            std::fprintf(stderr, "quorbel_io_floor: %s: %s\n", argv[2], sf_strerror(output));
            return 1;
        }
    }
    sf_close(input);
    return sf_close(output) == 0 ? 0 : 1;
}
