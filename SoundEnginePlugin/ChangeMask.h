#pragma once
// One bit per parameter ID: bit id % 8 of byte id / 8. Any set bit tells the
// effect to compare every band's settings with those it applied last; only
// the bands whose settings differ change, each gliding or fading to its new
// design over its next glide (see QuorbelFXChanges.cpp).

#include <cstddef>

#include "host/AkTypes.h"

namespace quorbel {

struct ChangeMask {
    AkUInt8 bytes[3] = {0, 0, 0};

    void set(std::size_t id) { bytes[id / 8] = static_cast<AkUInt8>(bytes[id / 8] | (1u << (id % 8))); }
    // All 24 bits, those of no parameter included.
    void setAll() { bytes[0] = bytes[1] = bytes[2] = 0xFF; }
    void clear() { bytes[0] = bytes[1] = bytes[2] = 0; }
    bool any() const { return (bytes[0] | bytes[1] | bytes[2]) != 0; }
};

}  // namespace quorbel
