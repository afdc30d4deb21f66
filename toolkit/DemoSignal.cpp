/*
 * Builds an interleaved stereo test signal in memory, frame by frame, and supplies a fixed preset
 * as JSON text. Each frame index picks one of three parts and a time within it; that time drives
 * the envelope and the tones, while the noise generators advance by one step per frame of their
 * own part. Fixed seeds and generator state local to the call make repeated calls start from the
 * same point.
 */
#include "toolkit/DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quorbel::tool {

namespace {

constexpr double kPi = 3.14159265358979323846;

// std::mt19937 is the same sequence everywhere; the standard distributions are not.
class WhiteNoise {
public:
    explicit WhiteNoise(std::uint32_t seed) : engine_(seed) {}
    // The engine gives 0 to 4294967295, so dividing by 2^31 and subtracting 1 maps it to -1 up to
    // just below 1: 0 becomes -1 and 2147483648 becomes 0.
    double next() { return static_cast<double>(engine_()) / 2147483648.0 - 1.0; }

private:
    std::mt19937 engine_;
};

// White noise through three one-pole filters whose sum falls at about 3 dB
// per octave from 10 Hz to 10 kHz (Paul Kellet's economy pinking filter).
class PinkNoise {
public:
    explicit PinkNoise(std::uint32_t seed) : white_(seed) {}
    double next()
    {
        const double white = white_.next();
        b0_ = 0.99765 * b0_ + white * 0.0990460;
        b1_ = 0.96300 * b1_ + white * 0.2965164;
        b2_ = 0.57000 * b2_ + white * 1.0526913;
        return (b0_ + b1_ + b2_ + white * 0.1848) * 0.05;
    }

private:
    WhiteNoise white_;
    double b0_ = 0.0;
    double b1_ = 0.0;
    double b2_ = 0.0;
};

// Rises over the first and falls over the last `fade` seconds of a part.
double partEnvelope(double t, double length, double fade)
{
    // The distance to the nearer end drives one raised cosine for both fades: 0 at the edge, 0.5
    // at half of `fade`, 1 from `fade` on.
    const double edge = std::min(t, length - t);
    if (edge >= fade) return 1.0;
    return 0.5 - 0.5 * std::cos(kPi * std::max(edge, 0.0) / fade);
}

}  // namespace

std::vector<float> synthesiseDemoSignal(int sampleRate, double seconds)
{
    const auto frames = static_cast<std::size_t>(std::lround(seconds * sampleRate));
    const std::size_t partFrames = frames / 3;
    const double partSeconds = static_cast<double>(partFrames) / sampleRate;
    std::vector<float> signal(frames * 2, 0.0f);

    // The seeds differ so that left and right are unrelated; equal seeds would give identical
    // noise and no width.
    PinkNoise centre(1);
    PinkNoise left(2);
    PinkNoise right(3);
    const double sweepLow = 20.0;
    const double sweepHigh = 20000.0;
    const double sweepRate = std::log(sweepHigh / sweepLow);

    for (std::size_t n = 0; n < frames; ++n) {
        // Frames left over by the division by 3 join the last part: with 100 frames a part has 33,
        // and frame 99 gives 3, held to 2. The last part's length below counts them too, so its
        // fade ends at the true end.
        const std::size_t part = std::min<std::size_t>(n / partFrames, 2);
        const double t = static_cast<double>(n - part * partFrames) / sampleRate;
        const double envelope = partEnvelope(t, part == 2 ? static_cast<double>(frames - 2 * partFrames) / sampleRate
                                                          : partSeconds,
                                             0.01);
        double l = 0.0;
        double r = 0.0;
        if (part == 0) {
            l = r = centre.next();
        } else if (part == 1) {
            // Instantaneous frequency low * (high / low)^(t / T).
            const double phase =
                2.0 * kPi * sweepLow * partSeconds / sweepRate * (std::exp(sweepRate * t / partSeconds) - 1.0);
            l = r = 0.25 * std::sin(phase);
        } else {
            // Added on the left and subtracted on the right, the tone cancels in the sum of the
            // channels.
            const double tone = 0.15 * std::sin(2.0 * kPi * 80.0 * t);
            l = left.next() + tone;
            r = right.next() - tone;
        }
        signal[2 * n] = static_cast<float>(l * envelope);
        signal[2 * n + 1] = static_cast<float>(r * envelope);
    }
    return signal;
}

const char* showcasePresetJson()
{
    return R"({
  "band1Enabled": true, "band1Channel": "mid", "band1Type": "highshelf",
  "band1FrequencyHz": 8000, "band1GainDb": 4,
  "band2Enabled": true, "band2Channel": "mid", "band2FrequencyHz": 250, "band2GainDb": -4, "band2Q": 1.2,
  "band3Enabled": true, "band3Channel": "side", "band3FrequencyHz": 3000, "band3GainDb": 5, "band3Q": 0.9,
  "band4Enabled": true, "band4Channel": "side", "band4Type": "highpass", "band4FrequencyHz": 150
})";
}

}  // namespace quorbel::tool
