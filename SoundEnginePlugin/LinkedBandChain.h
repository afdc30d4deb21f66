#pragma once
// The band loop when every band runs at rest, as they do by default, on the
// mid and side buffers in any layout.

#include "SoundEnginePlugin/RestingBands.h"

namespace quorbel {

// What the general skewed loop does for these bands, bit for bit. False,
// with nothing touched, for a stretch shorter than the skew between the
// first band and the last, or bands on more than two buffers.
bool runLinkedBands(RestingBands& bands, int count);

}  // namespace quorbel
