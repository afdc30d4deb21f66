#pragma once
// The four bands of one block as plain values: which bands run, on which
// buffer, with what coefficients and state. The effect gathers it from its
// band objects, runs it, and writes the state back.

#include <array>

#include "SoundEnginePlugin/ButterworthKernel.h"
#include "SoundEnginePlugin/PeakingKernel.h"

namespace quorbel {

struct BandChain {
    static constexpr int kBandCount = 4;

    ButterworthKernel band1{};
    PeakingKernel band2{};
    PeakingKernel band3{};
    ButterworthKernel band4{};
    std::array<float*, kBandCount> buffers{};  // the mid or side buffer of each band
    unsigned running = 0;                       // bit b set: band b + 1 runs

    static constexpr bool runsIn(unsigned running, int band) { return (running >> band & 1u) != 0; }
    bool runs(int band) const { return runsIn(running, band); }

    // A running band's memory that a NaN or an infinity reached becomes
    // silence, so that the next block of finite input comes out finite.
    void clearNonFiniteMemory()
    {
        if (runs(0)) band1.clearNonFiniteMemory();
        if (runs(1)) band2.clearNonFiniteMemory();
        if (runs(2)) band3.clearNonFiniteMemory();
        if (runs(3)) band4.clearNonFiniteMemory();
    }

    // Every running band over samples 0 to count - 1 of its buffer. Each band
    // takes the samples in order, and bands on the same buffer take each
    // sample in band order, so the result is that of running the bands one
    // after another over the whole buffer. A count of 0 or less does nothing.
    void run(int count);
};

}  // namespace quorbel
