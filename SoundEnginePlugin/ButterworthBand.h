#pragma once
// One Butterworth band of the effect (bands 1 and 4): two filter objects of
// the same design. Only the processing filter ever sees audio; the holder
// receives the band's settings unclamped, and the processing filter takes
// them over from it, clamped to its own ranges.

#include "filters/ChannelState.h"
#include "filters/DesignedFilter.h"
#include "filters/StageChain.h"

namespace quorbel {

struct ButterworthBand {
    filters::DesignedFilter* processingFilter = nullptr;  // a PlainFilter, one channel
    filters::DesignedFilter* parameterHolder = nullptr;   // a RampedFilter, transition 1024
    // The processing filter's stage chain and channel memory, which the band
    // chain reads and writes directly; set and cleared with the filter.
    const filters::StageChain* stages = nullptr;
    filters::ChannelState* channel = nullptr;

    // A band runs and is configured only when both of its objects exist.
    bool isComplete() const { return processingFilter != nullptr && parameterHolder != nullptr; }
};

}  // namespace quorbel
