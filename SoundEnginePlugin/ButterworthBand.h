#pragma once
// One Butterworth band of the effect (bands 1 and 4): two filter objects of
// the same design. Only the processing filter ever sees audio; the holder
// receives the band's settings unclamped, and the processing filter takes
// them over from it, clamped to its own ranges.

#include "filters/ChannelState.h"
#include "filters/DesignedFilter.h"
#include "filters/ParamDescriptor.h"
#include "filters/StageChain.h"

namespace quorbel {

struct ButterworthBand {
    filters::DesignedFilter* processingFilter = nullptr;  // a PlainFilter, one channel
    filters::DesignedFilter* parameterHolder = nullptr;   // a RampedFilter, transition 1024
    // The processing filter's stage chain and channel memory, which the band
    // chain reads and writes directly; set and cleared with the filter.
    const filters::StageChain* stages = nullptr;
    filters::ChannelState* channel = nullptr;

    // Where the holder keeps each setting the band hands it (-1: it has no
    // such parameter). A design fixes the places, so they are looked up
    // once, when the band is built.
    struct HolderPlaces {
        int order = -1;
        int sampleRate = -1;
        int frequency = -1;
        int gain = -1;
        int q = -1;
    };
    HolderPlaces holderPlaces{};

    // For a redesign in place: where the processing filter keeps its cutoff
    // and its gain (-1: it has none), and what its descriptors clamp them to.
    int cutoffIndex = -1;
    int gainIndex = -1;
    filters::ClampBounds cutoffBounds{};
    filters::ClampBounds gainBounds{};

    // A band runs and is configured only when both of its objects exist.
    bool isComplete() const { return processingFilter != nullptr && parameterHolder != nullptr; }
};

}  // namespace quorbel
