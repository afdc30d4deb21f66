// Runs the effect's Execute over blocks of stereo noise with the default
// settings, for bench/instruction-budget to count under callgrind: the
// counting is switched on only inside Execute, so that what the program does
// around it (start-up, the session, refilling the buffer) stays out of the
// count, which divided by the frames gives instructions per frame.
//
//   quorbel_execute_budget FRAMES_PER_BLOCK BLOCKS
//
// Natively it only runs the blocks; the figure comes from the count.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSession.h"

namespace {

constexpr unsigned kNoiseSeed = 6;

bool parseCount(const char* text, long max, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 1 && value <= max;
}

}  // namespace

int main(int argc, char** argv)
{
    long frames = 0;
    long blocks = 0;
    if (argc != 3 || !parseCount(argv[1], 4096, frames) || !parseCount(argv[2], 1000000, blocks)) {
        std::fprintf(stderr, "usage: quorbel_execute_budget FRAMES_PER_BLOCK (1-4096) BLOCKS (1-1000000)\n");
        return 2;
    }
    using quorbel::bench::HostBlock;
    quorbel::bench::BenchSession session;
    const auto size = static_cast<AkUInt16>(frames);
    HostBlock block(2, size, size);
    const HostBlock input = HostBlock::noise(2, size, size, kNoiseSeed);
    for (long i = 0; i < blocks; ++i) {
        block = input;  // fresh audio each block, as the engine hands it
        session.execute(block);
    }
    return 0;
}
