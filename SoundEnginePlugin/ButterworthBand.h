#pragma once
// One Butterworth band of the effect (bands 1 and 4): two filter objects of
// the same design. Only the processing filter ever sees audio; the holder
// receives the band's settings unclamped, and the processing filter takes
// them over from it, clamped to its own ranges.

#include "filters/DesignedFilter.h"

namespace quorbel {

struct ButterworthBand {
    filters::DesignedFilter* processingFilter = nullptr;  // a PlainFilter, one channel
    filters::DesignedFilter* parameterHolder = nullptr;   // a RampedFilter, transition 1024

    // A band runs and is configured only when both of its objects exist.
    bool isComplete() const { return processingFilter != nullptr && parameterHolder != nullptr; }
};

}  // namespace quorbel
