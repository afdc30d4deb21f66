#pragma once
// A cascade of second-order stages: built and normalised from a digital root
// layout, evaluated as a frequency response, and run in place over audio.

#include <cstdint>

#include "filters/ChannelState.h"
#include "filters/Complex.h"
#include "filters/RootLayout.h"
#include "filters/SosStage.h"

namespace quorbel::filters {

// The stages live in the design core that holds the chain.
struct StageChain {
    std::int32_t numStages = 0;
    std::int32_t maxStages = 0;
    SosStage* stages = nullptr;

    // One stage per record of the layout, then the first stage scaled so that
    // |H| at the layout's normalW equals its normalGain.
    void build(const RootLayout& layout);

    // H(e^(j 2 pi f)), f in cycles per sample. No stages: 1.
    Complex response(double normalisedFrequency) const;

    // Direct Form II in place, with the channel's state; all arithmetic in
    // double. A chain with no stages passes the samples through untouched
    // and leaves the state alone; so does a count of 0 or less.
    void process(int count, float* samples, ChannelState& state) const;
    void process(int count, double* samples, ChannelState& state) const;
};

}  // namespace quorbel::filters
