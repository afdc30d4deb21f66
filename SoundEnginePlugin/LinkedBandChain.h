#pragma once
// The band chain when all four bands run on one buffer, the most common
// layout (the default puts every band on the side signal).

#include "SoundEnginePlugin/BandChain.h"

namespace quorbel {

// What BandChain::run does for these bands, bit for bit, for a chain whose
// four bands all run on buffers[0]. False, with nothing touched, for a block
// shorter than the skew between the first band and the last.
bool runLinkedBands(BandChain& chain, int count);

}  // namespace quorbel
