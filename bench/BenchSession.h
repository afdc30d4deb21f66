#pragma once
// The effect as the engine makes it, for the benchmarks: a host-kit session
// over the Quorbel record linked into this binary, the parameter object and
// the instance from their factories, initialised for a 48 kHz stereo stream
// with the default settings, and one block run so the rebuild after Init is
// behind. The allocator keeps counts alone, so that the figures hold the
// plug-in's own work and not a test host's bookkeeping. Anything the plug-in
// refuses ends the program with a message.

#include <initializer_list>
#include <utility>

#include "hostkit/HostSession.h"

namespace quorbel::bench {

using hostkit::HostBlock;

class BenchSession : public hostkit::HostSession {
public:
    explicit BenchSession(AkUInt32 sampleRate = 48000);
    ~BenchSession();

    // Several settings, then one block of 0 frames to carry out the rebuild.
    void apply(std::initializer_list<std::pair<AkPluginParamID, float>> settings);

private:
    void executeEmptyBlock();
    void exitOnProblems();
};

// Bands 1 and 2 on mid, bands 3 and 4 on side, every gain non-zero.
void applySplitSettings(BenchSession& session);
// Every band off: what is left is the mid-side round trip and its scratch.
void applyAllBandsOff(BenchSession& session);

}  // namespace quorbel::bench
