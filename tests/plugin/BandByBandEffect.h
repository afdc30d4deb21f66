#pragma once
// The effect's block written out plainly, as the reference for its fast
// path: mid and side one frame at a time, then band 1, 2, 3 and 4 one after
// another over the whole buffer with the filter library's and the peaking
// section's own loops, then left and right. It reads the same parameter
// object as the effect and builds its bands the same way.

#include <array>
#include <memory>

#include "SoundEnginePlugin/PeakingSection.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "filters/DesignedFilter.h"

namespace quorbel::test {

class BandByBandEffect {
public:
    // The band objects of a rebuild, in the order the effect requests them.
    enum BandObject { Band1Processing, Band1Holder, Band4Processing, Band4Holder, Band2Section, Band3Section };
    static constexpr int kBandObjectCount = 6;

    BandByBandEffect(const QuorbelFXParams& params, double sampleRate);

    // All bands anew from the settings, without the object `missing` (none
    // when out of range), as a rebuild whose request for it was refused.
    void rebuild(int missing = -1);
    void reset();
    // In place over the first `frames` samples of both channels.
    void process(float* left, float* right, int frames);

private:
    struct Butterworth {
        std::unique_ptr<filters::DesignedFilter> processing;
        std::unique_ptr<filters::DesignedFilter> holder;
    };

    void buildButterworth(Butterworth& band, AkInt32 type, float frequencyHz, float gainDb, bool processingMissing,
                          bool holderMissing);
    static void runButterworth(Butterworth& band, AkUInt8 enabled, float* samples, int frames);
    void runPeaking(PeakingSection* section, AkUInt8 enabled, float gainDb, float frequencyHz, float q,
                    float* samples, int frames);

    const QuorbelFXParams& params_;
    double sampleRate_;
    Butterworth band1_;
    Butterworth band4_;
    std::array<std::unique_ptr<PeakingSection>, 2> peaking_;
};

}  // namespace quorbel::test
