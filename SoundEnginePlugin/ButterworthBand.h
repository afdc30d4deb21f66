#pragma once
// One Butterworth band of the effect (bands 1 and 4): two filter objects of
// the same design, which only design: no filter object sees audio, the band
// chain runs the processing filter's designed stage. The holder receives the
// band's settings unclamped, and the processing filter takes them over from
// it, clamped to its own ranges.

#include "filters/DesignedFilter.h"
#include "filters/ParamDescriptor.h"
#include "filters/StageChain.h"

namespace quorbel {

struct ButterworthBand {
    filters::DesignedFilter* processingFilter = nullptr;  // a PlainFilter, one channel
    filters::DesignedFilter* parameterHolder = nullptr;   // a RampedFilter, transition 1024
    // The processing filter's stage chain, whose designed stage the band
    // chain takes when the settings change; set and cleared with the filter.
    const filters::StageChain* stages = nullptr;

    // Where both filters, being of one design, keep each setting the band
    // hands them (-1: the design has no such parameter). The design fixes
    // the places, so they are looked up once, when the band is built.
    struct ParamPlaces {
        int order = -1;
        int sampleRate = -1;
        int frequency = -1;
        int gain = -1;
        int q = -1;
    };
    ParamPlaces places{};
    // What the processing filter's descriptors clamp the cutoff and the gain
    // to, for a redesign in place.
    filters::ClampBounds cutoffBounds{};
    filters::ClampBounds gainBounds{};

    // A band runs and is configured only when both of its objects exist.
    bool isComplete() const { return processingFilter != nullptr && parameterHolder != nullptr; }
};

}  // namespace quorbel
