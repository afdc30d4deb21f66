#pragma once
// The magnitude response of the loaded plug-in, measured the way a listener
// would hear it: an impulse through Execute, then the spectrum of what comes
// out.
//
// Mid: the impulse goes into left and right alike; side: into left, and
// inverted into right. Either way the left output is read. An impulse of
// height 1 in both channels enters the mid path as (1 + 1) * k with
// k = 0.70710677, and after the bands H it leaves on the left as
// k * (2k * H) = 2k^2 * H. So the measured left output is divided by 2k^2,
// computed in double from the float k, and all bands off read 0 dB up to the
// rounding of the float round trip (-2.2e-7 dB). The side path is the same
// with L - R.
//
// The plug-in's output for silence is measured too and subtracted: the
// Butterworth bands add a tiny alternating value inside their recursion to
// keep away from denormals, and over a long impulse response it would add up
// near the Nyquist frequency.

#include <cstddef>
#include <vector>

#include "toolkit/QuorbelPlugin.h"
#include "toolkit/SessionSettings.h"

namespace quorbel::tool {

struct ResponseCurves {
    double sampleRate = 0.0;
    std::vector<double> frequencyHz;
    std::vector<double> midDb;
    std::vector<double> sideDb;
    std::size_t impulseLength = 0;  // samples of each measured impulse response
    bool decayed = true;            // false: cut off at the length limit before it died away
};

// The impulse response of one path, with the codec's 2k^2 removed. It runs
// until it has died away (or reached the length limit).
std::vector<double> measureImpulseResponse(const QuorbelPlugin& plugin, const SessionSettings& settings,
                                           AkUInt32 sampleRate, bool side, bool& decayed);

// `count` frequencies spaced evenly on a log scale from `lowestHz` to
// `highestHz`, both included.
std::vector<double> logSpacedFrequencies(double lowestHz, double highestHz, std::size_t count);

// |sum h[n] e^(-i w n)| at each frequency, in dB.
std::vector<double> magnitudeDb(const std::vector<double>& impulse, const std::vector<double>& frequencyHz,
                                double sampleRate);

// Both curves at `points` frequencies from 10 Hz to the Nyquist frequency.
ResponseCurves measureResponse(const QuorbelPlugin& plugin, const SessionSettings& settings, AkUInt32 sampleRate,
                               std::size_t points);

}  // namespace quorbel::tool
