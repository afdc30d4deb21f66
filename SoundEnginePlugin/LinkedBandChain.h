#pragma once
// The band loop when all four bands run, as they do by default, on the mid
// and side buffers in any layout: at rest, or all four gliding.

#include "SoundEnginePlugin/BandKernelSets.h"

namespace quorbel {

// What the general skewed loop does for these bands, bit for bit. False,
// with nothing touched, for a stretch shorter than the skew between the
// first band and the last, or bands on more than two buffers.
bool runLinkedBands(Kernels<AtRest>& kernels, int count);
bool runLinkedBands(Kernels<Gliding>& kernels, int count);
bool runLinkedBands(Kernels<Fading>& kernels, int count);

}  // namespace quorbel
