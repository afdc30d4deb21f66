#pragma once
// The bands at rest over one stretch, held in locals by the loops, which
// take them by reference and are always inlined, so that the coefficients
// and the memory stay in registers; and each band's buffer.

#include <tuple>

#include "SoundEnginePlugin/BandKinds.h"
#include "SoundEnginePlugin/ChainBand.h"

namespace quorbel {

struct RestingBands {
    RestingSections sections;
    float* buffers[kBandCount];

    template <int Band>
    [[gnu::always_inline]] auto& section()
    {
        return std::get<Band>(sections);
    }
};

}  // namespace quorbel
