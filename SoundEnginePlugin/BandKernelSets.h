#pragma once
// What the band loops run: each band's kernel at rest, with the types that
// run two of them side by side (bands 1 and 4 in one vector, bands 2 and 3
// in another), or its gliding section while it moves, which runs alone.

#include "SoundEnginePlugin/BandChain.h"
#include "SoundEnginePlugin/ButterworthKernelPair.h"
#include "SoundEnginePlugin/GlidingKernel.h"
#include "SoundEnginePlugin/PeakingKernelPair.h"

namespace quorbel {

struct AtRest {
    using Butterworth = ButterworthKernel;
    using Peaking = PeakingKernel;
    using ButterworthPair = ButterworthKernelPair;
    using PeakingPair = PeakingKernelPair;
};

struct Gliding {
    using Butterworth = GlidingButterworth;
    using Peaking = GlidingPeaking;
};

// Gliding, with the output of each band mixed with its input.
struct Fading {
    using Butterworth = FadingButterworth;
    using Peaking = FadingPeaking;
};

// The kernels and buffers of one stretch, held in locals by the loops, which
// take them by reference and are always inlined, so that the coefficients
// and the state stay in registers.
template <class Set>
struct Kernels {
    using Kind = Set;
    typename Set::Butterworth band1;
    typename Set::Peaking band2;
    typename Set::Peaking band3;
    typename Set::Butterworth band4;
    float* buffers[BandChain::kBandCount];
};

}  // namespace quorbel
