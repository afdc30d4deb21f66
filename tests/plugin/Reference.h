#pragma once
// Independent references for the effect's output: the mid/side conversion
// and the peaking recursion written from their formulas, and the filter
// library's own PlainFilter, designed directly, for the Butterworth bands.

#include <vector>

#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "tests/support/QuorbelSession.h"

namespace quorbel::test::reference {

struct MidSide {
    std::vector<float> mid;
    std::vector<float> side;
    std::vector<float>& select(int bandChannel) { return bandChannel == 1 ? side : mid; }
};

// The valid frames of channels 0 and 1.
MidSide encode(const HostBlock& block);
// Writes the valid frames of channels 0 and 1 of `block`.
void decode(const MidSide& signals, HostBlock& block);

class Peaking {
public:
    Peaking(float gainDb, float frequencyHz, float q, float sampleRate);
    void run(std::vector<float>& samples);

private:
    float b0_, b1_, b2_, a1_, a2_;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A Butterworth band as designed from its settings directly: order 2, the
// rate, the cutoff and (for shelves) the gain.
template <class Design>
class Butterworth {
public:
    Butterworth(double sampleRate, double frequencyHz, double gainDb)
    {
        filters::ParamVector p{};
        p[0] = sampleRate;
        p[1] = 2.0;
        p[2] = frequencyHz;
        p[3] = gainDb;
        filter_.assignParams(p);
    }
    void run(std::vector<float>& samples)
    {
        float* channels[1] = {samples.data()};
        filter_.filterBlock(static_cast<int>(samples.size()), channels);
    }
    void clearState() { filter_.clearState(); }

private:
    filters::PlainFilter<Design> filter_;
};

}  // namespace quorbel::test::reference
