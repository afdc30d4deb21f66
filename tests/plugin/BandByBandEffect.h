#pragma once
// The effect's block written out plainly, as the reference for its fast
// path: mid and side one frame at a time, then band 1, 2, 3 and 4 one after
// another over the whole buffer with the filter library's own loop and the
// peaking recursion from its formula, then left and right. It reads the same parameter
// object as the effect and follows a change the way the effect must: a band
// that stays on, on its signal and of its kind keeps its memory; any other
// band that is on starts afresh, here with new objects.

#include <array>
#include <memory>

#include "SoundEnginePlugin/PeakingSection.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "tests/plugin/BellRecursion.h"
#include "filters/ChannelState.h"
#include "filters/DesignedFilter.h"

namespace quorbel::test {

class BandByBandEffect {
public:
    // The settings the effect was built from at Init: all bands with every
    // object.
    BandByBandEffect(const QuorbelFXParams& params, double sampleRate);

    // What a stereo block with a pending change does. The band-object
    // requests the effect makes for it are counted from 0 in its order (one
    // for each band, band 1 to band 4, missing its object); request `refused`
    // is refused (none when out of range). Returns the number of requests.
    int applyChanges(int refused = -1);
    void reset();
    // In place over the first `frames` samples of both channels.
    void process(float* left, float* right, int frames);

private:
    struct Butterworth {
        std::unique_ptr<filters::DesignedFilter> processing;
        std::unique_ptr<filters::DesignedFilter> holder;
        filters::ChannelState* channel = nullptr;  // the processing filter's
        bool complete() const { return processing != nullptr && holder != nullptr; }
    };
    struct Peaking {
        std::unique_ptr<PeakingSection> section;
        reference::BellHistory history;
        bool designed = false;
        bool runs = false;
    };

    void buildButterworth(Butterworth& band, AkInt32 type, bool granted);
    void designButterworth(Butterworth& band, float frequencyHz, float gainDb);
    void updateButterworth(Butterworth& band, int number, int& request, int refused);
    void updatePeaking(Peaking& band, int number, int& request, int refused);
    static void runButterworth(Butterworth& band, AkUInt8 enabled, float* samples, int frames);
    void runPeaking(Peaking& band, AkUInt8 enabled, float gainDb, float frequencyHz, float q, float* samples,
                    int frames);

    const QuorbelFXParams& params_;
    double sampleRate_;
    EqSettings applied_;
    Butterworth band1_;
    Butterworth band4_;
    std::array<Peaking, 2> peaking_;
};

}  // namespace quorbel::test
