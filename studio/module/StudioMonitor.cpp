/*
 * Turns the effect's output into what the listener hears, block by block, and measures it on the
 * way. The caller fills the dry and alternative buffers, then calls process(), which writes mid
 * and side for the analyser, adds energy to a ring of segments, picks dry, solo or wet, applies
 * mid or side listening, records peaks and overs, and scales by the trim last. matchDb() reads the
 * energy ring, and process() uses it to level a matched bypass. Peaks and overs gather across
 * blocks until takeLevels() hands them over and zeroes them.
 */
#include "studio/module/StudioMonitor.h"

#include <algorithm>
#include <cmath>

#include "SoundEnginePlugin/MidSideScale.h"

namespace quorbel::studio {

namespace {

float magnitude(float x) { return x < 0.0f ? -x : x; }

}  // namespace

// At 48000 Hz a segment is 2400 frames; the lower limit of one frame covers a zero or negative
// rate.
StudioMonitor::StudioMonitor(double sampleRate) : segmentFrames_(std::max(1.0, sampleRate / 20.0)) {}

void StudioMonitor::setTrimDb(float trimDb)
{
    // Clamping lets NaN through, so a non-finite trim becomes unity here instead of reaching the
    // output samples.
    trim_ = std::isfinite(trimDb) ? std::pow(10.0f, std::clamp(trimDb, -60.0f, 24.0f) / 20.0f) : 1.0f;
}

double StudioMonitor::matchDb() const
{
    double wet = wetNow_;
    double dry = dryNow_;
    for (int i = 0; i < segmentsFilled_; ++i) {
        wet += wetSegments_[static_cast<std::size_t>(i)];
        dry += drySegments_[static_cast<std::size_t>(i)];
    }
    // Below about -120 dBFS over the window neither side is measurable.
    constexpr double kFloor = 1e-12;
    const double frames = framesNow_ + segmentsFilled_ * segmentFrames_;
    if (frames <= 0.0 || wet / frames < kFloor || dry / frames < kFloor) return 0.0;
    // The sums are energies, hence 10 and not 20: four times the dry energy gives about 6.02 dB,
    // which process() turns into a dry gain of 2.
    return 10.0 * std::log10(wet / dry);
}

void StudioMonitor::takeLevels(float* peaks, double* overs)
{
    std::copy(peaks_.begin(), peaks_.end(), peaks);
    *overs = overs_;
    peaks_.fill(0.0f);
    overs_ = 0.0;
}

void StudioMonitor::process(float* wetLeft, float* wetRight, int frames, float* outLeft, float* outRight)
{
    frames = std::clamp(frames, 0, kMaxFrames);
    const float* dryLeft = dry_.data();
    const float* dryRight = dry_.data() + kMaxFrames;
    const float* altLeft = alternative_.data();
    const float* altRight = alternative_.data() + kMaxFrames;
    float* wetMid = analysis_.data();
    float* wetSide = wetMid + kMaxFrames;
    float* dryMid = wetSide + kMaxFrames;
    float* drySide = dryMid + kMaxFrames;
    // Worked out once before the loop, so the gain holds still within a block even when a segment
    // closes midway.
    const float dryGain = bypass_ && matched_ ? static_cast<float>(std::pow(10.0, matchDb() / 20.0)) : 1.0f;

    for (int i = 0; i < frames; ++i) {
        // The frame's inputs are read before its outputs are written, because the output may share
        // the wet buffers.
        const float wl = wetLeft[i];
        const float wr = wetRight[i];
        const float dl = dryLeft[i];
        const float dr = dryRight[i];
        wetMid[i] = (wl + wr) * kMidSideScale;
        wetSide[i] = (wl - wr) * kMidSideScale;
        dryMid[i] = (dl + dr) * kMidSideScale;
        drySide[i] = (dl - dr) * kMidSideScale;
        wetNow_ += 0.5 * (static_cast<double>(wl) * wl + static_cast<double>(wr) * wr);
        dryNow_ += 0.5 * (static_cast<double>(dl) * dl + static_cast<double>(dr) * dr);
        framesNow_ += 1.0;
        if (framesNow_ >= segmentFrames_) {
            wetSegments_[static_cast<std::size_t>(segment_)] = wetNow_;
            drySegments_[static_cast<std::size_t>(segment_)] = dryNow_;
            // Once all segments are filled, the next one to close overwrites the oldest.
            segment_ = (segment_ + 1) % kSegments;
            segmentsFilled_ = std::min(segmentsFilled_ + 1, kSegments);
            wetNow_ = dryNow_ = framesNow_ = 0.0;
        }

        float left;
        float right;
        if (bypass_) {
            left = dl * dryGain;
            right = dr * dryGain;
        } else if (solo_) {
            left = wl - altLeft[i];
            right = wr - altRight[i];
        } else {
            left = wl;
            right = wr;
        }
        if (listen_ != Listen::Stereo) {
            const bool mid = listen_ == Listen::Mid;
            const float kept = mid ? (left + right) * kMidSideScale : (left - right) * kMidSideScale;
            left = kept * kMidSideScale;
            // Side alone comes out with opposite signs in the two channels, so the side meter
            // below still sees it while mid reads zero.
            right = mid ? left : -left;
        }
        const float heard[4] = {left, right, (left + right) * kMidSideScale, (left - right) * kMidSideScale};
        for (std::size_t c = 0; c < 4; ++c) peaks_[c] = std::max(peaks_[c], magnitude(heard[c]));
        overs_ += (magnitude(left) > 1.0f ? 1.0 : 0.0) + (magnitude(right) > 1.0f ? 1.0 : 0.0);
        outLeft[i] = left * trim_;
        outRight[i] = right * trim_;
    }
}

ClipReport clipReport(const float* left, const float* right, std::int64_t frames)
{
    ClipReport report;
    float peak = 0.0f;
    for (std::int64_t i = 0; i < frames; ++i) {
        const float l = magnitude(left[i]);
        const float r = magnitude(right[i]);
        peak = std::max(peak, std::max(l, r));
        report.overs += (l > 1.0f ? 1 : 0) + (r > 1.0f ? 1 : 0);
    }
    report.peak = peak;
    return report;
}

}  // namespace quorbel::studio
