#pragma once
// The response of the settings from the coefficients the effect runs: each
// band through the effect's own design step (designButterworthBand,
// designPeakingBand), then H(e^jw) of its one second-order section
// evaluated in double. Fast enough to follow a drag: no audio runs through
// anything.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "SoundEnginePlugin/BandKinds.h"
#include "toolkit/PresetCodec.h"

namespace quorbel::tool {

struct BandState {
    bool enabled = false;
    bool side = false;
    // Enabled and running: an enabled band whose design the effect would not
    // run (unstable or invalid) passes the signal through.
    bool runs = false;
    // Why an enabled band passes through; empty when it runs or is off.
    std::string reason;
};

struct BandResponses {
    std::vector<double> frequencyHz;
    // Each band's own curve in dB (0 where it does not run), then the sums.
    std::array<std::vector<double>, kBandCount> bandDb;
    std::vector<double> midDb;
    std::vector<double> sideDb;
    std::array<BandState, kBandCount> bands;
};

// At `points` frequencies from 10 Hz to the Nyquist frequency, the ones
// `quorbel response` measures at.
BandResponses bandResponses(const ParamBlock& block, double sampleRate, std::size_t points);

}  // namespace quorbel::tool
