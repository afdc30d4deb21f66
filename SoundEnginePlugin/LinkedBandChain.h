#pragma once
// The band chain when all four bands run, as they do by default, on the mid
// and side buffers in any layout.

#include "SoundEnginePlugin/BandChain.h"

namespace quorbel {

// What BandChain::run does for these bands, bit for bit, for a chain whose
// four bands all run. False, with nothing touched, for a block shorter than
// the skew between the first band and the last, or bands on more than two
// buffers.
bool runLinkedBands(BandChain& chain, int count);

}  // namespace quorbel
