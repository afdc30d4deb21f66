/*
 * Renders what the listener hears from the effect's output, the dry input and the per-band
 * outputs, one frame at a time. The caller fills the dry and alternative buffers, then calls
 * process(), which measures both loudnesses, advances the matched gain, renders the current
 * setting and, while a crossfade runs, the target one too, and then updates the meters. During a
 * crossfade set() only records the request, and process() takes it up when the fade ends. The
 * state is shared without locking, so set(), process() and takeLevels() must not overlap.
 */
#include "studio/module/StudioMonitor.h"

#include <algorithm>
#include <cmath>

#include "SoundEnginePlugin/MidSideScale.h"

namespace quorbel::studio {

namespace {

constexpr double kPi = 3.14159265358979323846;

float magnitude(float x) { return x < 0.0f ? -x : x; }

// The raised cosine from 0 to 1 as `at` goes from 0 to `frames`: its slope
// is zero at both ends, so neither end of a fade bends the signal.
double fadeWeight(int at, int frames) { return 0.5 - 0.5 * std::cos(kPi * at / frames); }

}  // namespace

// The lower bounds of 1 keep fadeWeight() from dividing by zero. At 48000 Hz a segment is 2400
// frames, a fade 960 and a glide 2400.
StudioMonitor::StudioMonitor(double sampleRate)
    : segmentFrames_(std::max(1.0, sampleRate / 20.0)),
      fadeFrames_(std::max(1, static_cast<int>(std::lround(sampleRate * kFadeSeconds)))),
      // A glide ends before the next measurement can start another.
      matchFrames_(std::max(1, static_cast<int>(std::floor(segmentFrames_))))
{
}

// A trim that is not finite gives unity gain; others are held to -60..24 dB, so -80 dB gives the
// same 0.001 as -60 dB.
float StudioMonitor::trimGain(float trimDb)
{
    return std::isfinite(trimDb) ? std::pow(10.0f, std::clamp(trimDb, -60.0f, 24.0f) / 20.0f) : 1.0f;
}

void StudioMonitor::set(const Setting& setting)
{
    Setting s = setting;
    // heard() turns solo into an offset into alternatives_, so a band out of range must become 0
    // here.
    s.solo = s.solo < 0 || s.solo > kBands ? 0 : s.solo;
    pending_ = s;
    if (!started_) {
        heard_ = target_ = s;
        return;
    }
    if (fadeAt_ < 0 && s != heard_) startFade(s);
}

void StudioMonitor::startFade(const Setting& to)
{
    target_ = to;
    fadeAt_ = 0;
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
    // The count serves only the floor test, since it cancels out of the ratio wet / dry.
    const double frames = framesNow_ + segmentsFilled_ * segmentFrames_;
    if (frames <= 0.0 || wet / frames < kFloor || dry / frames < kFloor) return 0.0;
    return 10.0 * std::log10(wet / dry);
}

void StudioMonitor::takeLevels(float* peaks, double* overs)
{
    std::copy(peaks_.begin(), peaks_.end(), peaks);
    *overs = overs_;
    peaks_.fill(0.0f);
    overs_ = 0.0;
}

void StudioMonitor::measure(float wl, float wr, float dl, float dr)
{
    wetNow_ += 0.5 * (static_cast<double>(wl) * wl + static_cast<double>(wr) * wr);
    dryNow_ += 0.5 * (static_cast<double>(dl) * dl + static_cast<double>(dr) * dr);
    framesNow_ += 1.0;
    if (framesNow_ < segmentFrames_) return;
    wetSegments_[static_cast<std::size_t>(segment_)] = wetNow_;
    drySegments_[static_cast<std::size_t>(segment_)] = dryNow_;
    segment_ = (segment_ + 1) % kSegments;
    segmentsFilled_ = std::min(segmentsFilled_ + 1, kSegments);
    // Cleared before matchDb() runs below: it adds these sums to the stored segments, so the
    // segment just stored would count twice.
    wetNow_ = dryNow_ = framesNow_ = 0.0;
    // The matched level glides from where it is to the new measurement.
    const double at = matchFrom_ + (matchTo_ - matchFrom_) * fadeWeight(matchAt_, matchFrames_);
    matchFrom_ = at;
    matchTo_ = std::pow(10.0, matchDb() / 20.0);
    matchAt_ = 0;
}

void StudioMonitor::heard(const Setting& setting, int i, const float* wetLeft, const float* wetRight,
                          float dryGain, float& left, float& right) const
{
    const float wl = wetLeft[i];
    const float wr = wetRight[i];
    if (setting.bypass) {
        const float gain = setting.matched ? dryGain : 1.0f;
        left = dry_[static_cast<std::size_t>(i)] * gain;
        right = dry_[static_cast<std::size_t>(kMaxFrames + i)] * gain;
    } else if (setting.solo != 0) {
        // Each band holds kMaxFrames left samples, then as many right ones: band 3 starts at 2 *
        // 4096 * 2 = 16384.
        const float* alternative = alternatives_.data() + 2 * kMaxFrames * (setting.solo - 1);
        left = wl - alternative[i];
        right = wr - alternative[kMaxFrames + i];
    } else {
        left = wl;
        right = wr;
    }
    if (setting.listen != Listen::Stereo) {
        const bool mid = setting.listen == Listen::Mid;
        const float kept = mid ? (left + right) * kMidSideScale : (left - right) * kMidSideScale;
        left = kept * kMidSideScale;
        right = mid ? left : -left;
    }
    left *= setting.trim;
    right *= setting.trim;
}

void StudioMonitor::process(float* wetLeft, float* wetRight, int frames, float* outLeft, float* outRight)
{
    started_ = true;
    // The buffers hold kMaxFrames frames, so the caller has to split a longer block: frames past
    // the limit are not rendered.
    frames = std::clamp(frames, 0, kMaxFrames);
    const float* dryLeft = dry_.data();
    const float* dryRight = dry_.data() + kMaxFrames;
    float* wetMid = analysis_.data();
    float* wetSide = wetMid + kMaxFrames;
    float* dryMid = wetSide + kMaxFrames;
    float* drySide = dryMid + kMaxFrames;

    for (int i = 0; i < frames; ++i) {
        const float wl = wetLeft[i];
        const float wr = wetRight[i];
        const float dl = dryLeft[i];
        const float dr = dryRight[i];
        wetMid[i] = (wl + wr) * kMidSideScale;
        wetSide[i] = (wl - wr) * kMidSideScale;
        dryMid[i] = (dl + dr) * kMidSideScale;
        drySide[i] = (dl - dr) * kMidSideScale;
        measure(wl, wr, dl, dr);
        // Taken after measure(), which may have restarted the glide at weight 0, the level where
        // it stood. It advances whether or not the bypass is matched.
        const float dryGain =
            static_cast<float>(matchFrom_ + (matchTo_ - matchFrom_) * fadeWeight(matchAt_, matchFrames_));
        matchAt_ = std::min(matchAt_ + 1, matchFrames_);

        float left;
        float right;
        heard(heard_, i, wetLeft, wetRight, dryGain, left, right);
        if (fadeAt_ >= 0) {
            float toLeft;
            float toRight;
            heard(target_, i, wetLeft, wetRight, dryGain, toLeft, toRight);
            const double w = fadeWeight(fadeAt_, fadeFrames_);
            left = static_cast<float>(left * (1.0 - w) + toLeft * w);
            right = static_cast<float>(right * (1.0 - w) + toRight * w);
            // The weight takes both ends, 0 and 1, so a fade of 960 lasts 961 frames and its last
            // one is wholly the target; heard_ can then take over without a step.
            if (++fadeAt_ > fadeFrames_) {
                heard_ = target_;
                fadeAt_ = -1;
                if (pending_ != heard_) startFade(pending_);
            }
        }
        const float shown[4] = {left, right, (left + right) * kMidSideScale, (left - right) * kMidSideScale};
        for (std::size_t c = 0; c < 4; ++c) peaks_[c] = std::max(peaks_[c], magnitude(shown[c]));
        // Exactly 1 is not an over, and a frame with both channels past 1 counts twice.
        overs_ += (magnitude(left) > 1.0f ? 1.0 : 0.0) + (magnitude(right) > 1.0f ? 1.0 : 0.0);
        outLeft[i] = left;
        outRight[i] = right;
    }
}

// Zero or negative frames give a report of zeros.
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
