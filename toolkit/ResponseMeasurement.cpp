/*
 * Measures the plug-in's mid and side impulse responses and turns them into dB curves.
 * measureResponse picks the frequencies, has measureImpulseResponse run the plug-in block by block
 * for each path, and passes the samples to magnitudeDb, which evaluates the Fourier sum at each
 * frequency. PathRun owns one session and its audio block: next() is called once per block, and
 * finish() after the last one.
 */
#include "toolkit/ResponseMeasurement.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "hostkit/HostBlock.h"
#include "SoundEnginePlugin/MidSideScale.h"
#include "hostkit/HostSession.h"
#include "toolkit/ToolSession.h"

namespace quorbel::tool {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr AkUInt16 kBlockFrames = 4096;
// An impulse response counts as decayed once a whole block stays below this
// fraction of its peak (-180 dB).
constexpr double kDecayedFraction = 1e-9;
// At least 4 * 4096 = 16384 samples are measured. A response that starts with silence has a peak
// of 0, and 0 <= 0 would otherwise end the run at its first block.
constexpr std::size_t kMinimumBlocks = 4;
constexpr std::size_t kMaximumBlocks = 256;  // about 22 s at 48 kHz

double codecGain()
{
    // Widened to double before multiplying, so the product is not rounded to float again; it lies
    // just below 1.
    const double k = kMidSideScale;
    return 2.0 * k * k;
}

// Runs `blocks` blocks of the given input through a fresh session and returns
// the left output. The input is an impulse at sample 0 (right inverted for
// side) or, with `silent`, nothing at all.
class PathRun {
public:
    PathRun(const QuorbelPlugin& plugin, const SessionSettings& settings, AkUInt32 sampleRate, bool side,
            bool silent)
        : pluginPath_(plugin.path()),
          session_(&plugin.record(), hostkit::Bookkeeping::LiveBlocks),
          block_(2, kBlockFrames),
          side_(side),
          silent_(silent)
    {
        startSession(session_, settings, sampleRate, 2, pluginPath_);
    }

    // The left output of the next block.
    const AkReal32* next()
    {
        // The block is processed in place and still holds the last output, which would be fed back
        // in if it were not cleared.
        std::fill_n(block_.channel(0), kBlockFrames, 0.0f);
        std::fill_n(block_.channel(1), kBlockFrames, 0.0f);
        if (first_ && !silent_) {
            // Left 1 and right 1 make L - R zero, so only mid is excited; left 1 and right -1 make
            // L + R zero, so only side is.
            block_.channel(0)[0] = 1.0f;
            block_.channel(1)[0] = side_ ? -1.0f : 1.0f;
        }
        first_ = false;
        block_.setValidFrames(kBlockFrames);
        session_.execute(block_);
        checkSession(session_, pluginPath_);
        // Points into block_, so the samples must be used before the following call overwrites
        // them.
        return block_.channel(0);
    }

    void finish()
    {
        session_.end();
        // Checked once more after the end, so that a problem raised while closing the session is
        // not missed.
        checkSession(session_, pluginPath_);
    }

private:
    std::string pluginPath_;
    hostkit::HostSession session_;
    hostkit::HostBlock block_;
    bool side_;
    bool silent_;
    bool first_ = true;
};

}  // namespace

std::vector<double> measureImpulseResponse(const QuorbelPlugin& plugin, const SessionSettings& settings,
                                           AkUInt32 sampleRate, bool side, bool& decayed)
{
    // Both runs use the same settings and advance in step, so sample i of one can be subtracted
    // from sample i of the other.
    PathRun impulse(plugin, settings, sampleRate, side, false);
    PathRun silence(plugin, settings, sampleRate, side, true);
    const double scale = 1.0 / codecGain();
    std::vector<double> response;
    double peak = 0.0;
    decayed = false;
    for (std::size_t b = 0; b < kMaximumBlocks; ++b) {
        const AkReal32* withImpulse = impulse.next();
        const AkReal32* idle = silence.next();
        double blockPeak = 0.0;
        bool finite = true;
        for (std::size_t i = 0; i < kBlockFrames; ++i) {
            const double h = (static_cast<double>(withImpulse[i]) - static_cast<double>(idle[i])) * scale;
            response.push_back(h);
            // std::max(blockPeak, NaN) keeps blockPeak, so a NaN would not show in the peak; this
            // flag catches it.
            finite = finite && std::isfinite(h);
            blockPeak = std::max(blockPeak, std::fabs(h));
        }
        // Updated before the test below, which therefore compares against the largest sample so
        // far. With a peak of 0.5, a block counts as decayed at 5e-10 or less.
        peak = std::max(peak, blockPeak);
        // A response that is not finite never decays; its curve is not finite either.
        if (!finite || (b + 1 >= kMinimumBlocks && blockPeak <= kDecayedFraction * peak)) {
            decayed = true;
            break;
        }
    }
    impulse.finish();
    silence.finish();
    return response;
}

// Equal steps in the logarithm: 3 points from 10 to 1000 give 10, 100 and 1000. `count` must be at
// least 1, since back() needs an element; a single point lands on `highestHz`.
std::vector<double> logSpacedFrequencies(double lowestHz, double highestHz, std::size_t count)
{
    std::vector<double> frequencies(count);
    const double ratio = std::log(highestHz / lowestHz);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
        frequencies[i] = lowestHz * std::exp(ratio * t);
    }
    // exp(log(x)) can be off by a rounding, so the upper end is written exactly.
    frequencies.back() = highestHz;
    return frequencies;
}

std::vector<double> magnitudeDb(const std::vector<double>& impulse, const std::vector<double>& frequencyHz,
                                double sampleRate)
{
    // The phasor e^(-i w n) advances by one rotation per sample and is set
    // afresh from cos and sin every 1024 samples, so its rounding never grows.
    constexpr std::size_t kRefresh = 1024;
    std::vector<double> magnitudes;
    magnitudes.reserve(frequencyHz.size());
    for (const double f : frequencyHz) {
        // Radians per sample. At half the sample rate this is pi, and the phasor alternates
        // between 1 and -1.
        const double w = 2.0 * kPi * f / sampleRate;
        const std::complex<double> step(std::cos(w), -std::sin(w));
        std::complex<double> sum(0.0, 0.0);
        std::complex<double> phasor(1.0, 0.0);
        for (std::size_t n = 0; n < impulse.size(); ++n) {
            if (n % kRefresh == 0) {
                const double angle = w * static_cast<double>(n);
                phasor = std::complex<double>(std::cos(angle), -std::sin(angle));
            }
            sum += impulse[n] * phasor;
            phasor *= step;
        }
        // A sum of exactly zero becomes minus infinity dB.
        magnitudes.push_back(20.0 * std::log10(std::abs(sum)));
    }
    return magnitudes;
}

ResponseCurves measureResponse(const QuorbelPlugin& plugin, const SessionSettings& settings, AkUInt32 sampleRate,
                               std::size_t points)
{
    ResponseCurves curves;
    curves.sampleRate = sampleRate;
    curves.frequencyHz = logSpacedFrequencies(10.0, sampleRate / 2.0, points);
    bool midDecayed = true;
    bool sideDecayed = true;
    const std::vector<double> mid = measureImpulseResponse(plugin, settings, sampleRate, false, midDecayed);
    const std::vector<double> side = measureImpulseResponse(plugin, settings, sampleRate, true, sideDecayed);
    curves.midDb = magnitudeDb(mid, curves.frequencyHz, curves.sampleRate);
    curves.sideDb = magnitudeDb(side, curves.frequencyHz, curves.sampleRate);
    // Each path stops at its own decay, so the lengths can differ: 16384 and 20480 samples report
    // 20480.
    curves.impulseLength = std::max(mid.size(), side.size());
    curves.decayed = midDecayed && sideDecayed;
    return curves;
}

}  // namespace quorbel::tool
