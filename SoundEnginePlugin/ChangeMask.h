#pragma once
// One bit per parameter ID: bit id % 8 of byte id / 8, as many bytes as the
// parameter table needs. Any set bit tells the effect to compare every
// band's settings with those it applied last; only the bands whose settings
// differ change, each gliding or fading to its new design over its next
// glide (see BandChanges.cpp).

#include <cstddef>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "host/AkTypes.h"

namespace quorbel {

struct ChangeMask {
    static constexpr std::size_t kBytes = (kParamCount + 7) / 8;

    AkUInt8 bytes[kBytes] = {};

    // An ID past the table marks nothing (SetParam refuses those before).
    void set(std::size_t id)
    {
        if (id < kParamCount) bytes[id / 8] = static_cast<AkUInt8>(bytes[id / 8] | (1u << (id % 8)));
    }
    // Every bit, those past the last parameter included.
    void setAll()
    {
        for (AkUInt8& byte : bytes) byte = 0xFF;
    }
    void clear()
    {
        for (AkUInt8& byte : bytes) byte = 0;
    }
    bool any() const
    {
        unsigned all = 0;
        for (const AkUInt8 byte : bytes) all |= byte;
        return all != 0;
    }
};

static_assert(kParams.back().id < 8 * ChangeMask::kBytes, "the change mask has a bit for every parameter ID");

}  // namespace quorbel
