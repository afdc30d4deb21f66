#pragma once
// A plain filter whose parameter changes glide: after the first apply, every
// apply moves all parameters in equal steps, one per sample, from the values
// reached to the new ones over transitionLength samples, re-designing a
// second core for each of those samples.

#include <cstdint>

#include "filters/ParamVector.h"
#include "filters/PlainFilter.h"

namespace quorbel::filters {

// rampRemaining: -1 before any apply (Unset), 0 when settled, the samples
// left of the running transition otherwise. currentParams is the target; the
// main core is designed for it at every apply (holdParams, which only
// stores, leaves both as they were).
template <class Design>
class RampedFilter : public PlainFilter<Design> {
public:
    static constexpr std::int32_t kTransitionLength = 1024;

    using Core = typename Design::Core;

    RampedFilter() = default;

    void applyParams(const ParamVector& params) override {
        if (rampRemaining_ < 0) {
            rampRemaining_ = 0;
            transitionParams_ = params;
        } else {
            rampRemaining_ = transitionLength_;
        }
        Design::designCore(this->core_, params);
    }

    // Before the first apply the samples pass through unchanged.
    void filterBlock(int count, double* const* channels) override { filterRamped(count, channels); }
    void filterBlock(int count, float* const* channels) override { filterRamped(count, channels); }

    std::int32_t rampRemaining() const { return rampRemaining_; }
    std::int32_t transitionLength() const { return transitionLength_; }
    const ParamVector& transitionParams() const { return transitionParams_; }
    const Core& transitionCore() const { return transitionCore_; }

private:
    template <typename Sample>
    void filterRamped(int count, Sample* const* channels) {
        if (rampRemaining_ < 0) {
            return;
        }
        int channelCount = this->channelCount();
        if (channelCount > PlainFilter<Design>::kChannelCount) {
            channelCount = PlainFilter<Design>::kChannelCount;
        }

        const int transitionSamples = count < rampRemaining_ ? count : rampRemaining_;
        if (transitionSamples > 0) {
            const ParamVector& target = this->currentParams();
            // Steps from the values reached and the samples left, once per block.
            const double reciprocal = 1.0 / static_cast<double>(rampRemaining_);
            double step[Design::kParamCount];
            for (int k = 0; k < Design::kParamCount; ++k) {
                step[k] = (target[k] - transitionParams_[k]) * reciprocal;
            }
            for (int i = 0; i < transitionSamples; ++i) {
                for (int k = 0; k < Design::kParamCount; ++k) {
                    transitionParams_[k] = step[k] + transitionParams_[k];
                }
                Design::designCore(transitionCore_, transitionParams_);
                for (int c = channelCount - 1; c >= 0; --c) {
                    transitionCore_.chain.process(1, channels[c] + i, this->mutableChannelState(c));
                }
            }
            rampRemaining_ -= transitionSamples;
            if (rampRemaining_ == 0) {
                transitionParams_ = target;
            }
        }

        const int rest = count - transitionSamples;
        if (rest > 0) {
            for (int c = 0; c < channelCount; ++c) {
                this->core_.chain.process(rest, channels[c] + transitionSamples, this->mutableChannelState(c));
            }
        }
    }

    ParamVector transitionParams_{};
    Core transitionCore_;
    std::int32_t transitionLength_ = kTransitionLength;
    std::int32_t rampRemaining_ = -1;
};

}  // namespace quorbel::filters
