#pragma once
// Each band's one object in host storage: a Butterworth band's designer
// (its design cores and its last design), a peaking band's last design.
// They could live inside the effect; they are kept in objects of their own
// from the host's allocator for the way the effect answers a host short of
// memory, which hosts and the allocation tests rely on: Init reports
// AK_InsufficientMemory when a band's object cannot be obtained, the band
// then passes its input, and the next change of its settings asks for the
// object again. What the blocks run is in the band chain's kernels.

#include <array>
#include <cstddef>

#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/BandKinds.h"
#include "SoundEnginePlugin/ButterworthBand.h"
#include "host/IAkPluginMemAlloc.h"

namespace quorbel {

class BandStorage {
public:
    // The band's object, asked for when it has none; whether it has one now.
    bool obtain(AK::IAkPluginMemAlloc& allocator, int band);
    // Every object back to the allocator.
    void releaseAll(AK::IAkPluginMemAlloc& allocator);

    // The object of a Butterworth or a peaking band; null while it is missing.
    ButterworthBand* butterworth(int band) const { return butterworth_[at(band)]; }
    BandDesign<float>* peaking(int band) const { return peaking_[at(band)]; }

private:
    static std::size_t at(int band) { return static_cast<std::size_t>(band); }

    // Indexed by band; each band uses the array of its kind.
    std::array<ButterworthBand*, kBandCount> butterworth_{};
    std::array<BandDesign<float>*, kBandCount> peaking_{};
};

}  // namespace quorbel
