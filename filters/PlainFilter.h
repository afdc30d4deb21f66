#pragma once
// A design with the processing state of its channels: runs blocks in place
// through the design's stage chain.

#include "filters/ChannelState.h"
#include "filters/DesignedFilter.h"

namespace quorbel::filters {

// One channel. Constructed with bias +1e-8 and zero delay values; usable for
// processing once parameters have been applied (before that the chain has no
// stage and blocks pass through unchanged).
template <class Design>
class PlainFilter : public Design {
public:
    static constexpr int kChannelCount = 1;
    static constexpr int kSectionsPerChannel = Design::Core::kStageCapacity;

    PlainFilter() {
        for (int c = 0; c < kChannelCount; ++c) {
            channels_[c].bias = kInitialAlternatingBias;
            channels_[c].sections = sections_[c];
            channels_[c].sectionCount = kSectionsPerChannel;
        }
    }

    int channelCount() const override { return kChannelCount; }

    void clearState() override {
        for (ChannelState& channel : channels_) {
            channel.reset();
        }
    }

    void filterBlock(int count, double* const* channels) override { filterChannels(count, channels); }
    void filterBlock(int count, float* const* channels) override { filterChannels(count, channels); }

    const ChannelState& channelState(int channel = 0) const { return channels_[channel]; }
    // For a caller that runs the chain's arithmetic itself and writes the
    // channel's memory back.
    ChannelState& channelState(int channel = 0) { return channels_[channel]; }

protected:
    ChannelState& mutableChannelState(int channel) { return channels_[channel]; }

private:
    template <typename Sample>
    void filterChannels(int count, Sample* const* channels) {
        for (int c = 0; c < kChannelCount; ++c) {
            this->core_.chain.process(count, channels[c], channels_[c]);
        }
    }

    ChannelState channels_[kChannelCount];
    SectionState sections_[kChannelCount][kSectionsPerChannel];
};

}  // namespace quorbel::filters
