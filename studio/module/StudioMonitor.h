#pragma once
// What the studio's listener hears, made from the effect's output and never
// fed back into it: A/B bypass (optionally matched in loudness), a band's
// solo (the effect's output less the output of a second effect without that
// band), mid-only and side-only listening through the effect's own mid/side
// codec, and a monitor trim. A change of any of them crossfades from what was
// heard to what is now asked for over kFadeSeconds with a raised-cosine
// weight, whose slope is zero where it starts and where it ends, so that a
// switch adds no click of its own; the matched bypass's level glides the
// same way from one measurement to the next. It also keeps the peaks and
// overs of what is heard (after the trim) for the meters, and the mid and
// side of the signal before and after the effect for the analyser.

#include <array>
#include <cstdint>

#include "SoundEnginePlugin/BandKinds.h"

namespace quorbel::studio {

enum class Listen : int { Stereo = 0, Mid = 1, Side = 2 };

class StudioMonitor {
public:
    static constexpr int kMaxFrames = 4096;
    static constexpr int kBands = kBandCount;
    // The loudness window: the last kSegments segments of a twentieth of a
    // second each.
    static constexpr int kSegments = 60;
    static constexpr double kFadeSeconds = 0.02;

    // Everything the listener chooses. solo: 0 for none, else the band.
    struct Setting {
        bool bypass = false;
        bool matched = false;
        int solo = 0;
        Listen listen = Listen::Stereo;
        float trim = 1.0f;

        bool operator==(const Setting& other) const
        {
            return bypass == other.bypass && matched == other.matched && solo == other.solo &&
                   listen == other.listen && trim == other.trim;
        }
        bool operator!=(const Setting& other) const { return !(*this == other); }
    };

    explicit StudioMonitor(double sampleRate);

    // Buffers of kMaxFrames floats the caller fills before process(): the
    // dry input (left, right), for each band the output of the effect
    // without that band (left, right); and what process() leaves for the
    // analyser: mid and side after the effect, then mid and side before it.
    float* dry() { return dry_.data(); }
    float* alternative(int band) { return alternatives_.data() + 2 * kMaxFrames * (clampBand(band) - 1); }
    float* analysis() { return analysis_.data(); }

    // Before the first process() a setting is taken at once; after it, the
    // heard signal crossfades to it. A setting asked for during a crossfade
    // follows when that one ends.
    void set(const Setting& setting);
    static float trimGain(float trimDb);

    // The heard signal of `frames` frames into outLeft and outRight, from the
    // effect's output wetLeft and wetRight (which may be the same buffers).
    void process(float* wetLeft, float* wetRight, int frames, float* outLeft, float* outRight);

    // The loudness of the effect's output less that of its input over the
    // window, in dB; 0 until both are measurable.
    double matchDb() const;
    // Since the last takeLevels(): peaks of left, right, mid, side of what is
    // heard, after the trim, and the samples of either channel past 1.
    void takeLevels(float* peaks, double* overs);

private:
    static int clampBand(int band) { return band < 1 ? 1 : band > kBands ? kBands : band; }
    // The heard frame i under a setting, with the matched bypass at dryGain.
    void heard(const Setting& setting, int i, const float* wetLeft, const float* wetRight, float dryGain,
               float& left, float& right) const;
    void startFade(const Setting& to);
    void measure(float wl, float wr, float dl, float dr);

    double segmentFrames_;
    int fadeFrames_;
    std::array<float, 2 * kMaxFrames> dry_{};
    std::array<float, 2 * kBands * kMaxFrames> alternatives_{};
    std::array<float, 4 * kMaxFrames> analysis_{};

    bool started_ = false;
    Setting heard_;    // what is heard, or what the crossfade starts from
    Setting target_;   // what the crossfade goes to
    Setting pending_;  // what was asked for last
    int fadeAt_ = -1;  // frames into the crossfade; -1 when none runs

    // The matched bypass's gain, gliding from one measurement to the next
    // over one segment.
    double matchFrom_ = 1.0;
    double matchTo_ = 1.0;
    int matchAt_ = 0;
    int matchFrames_;

    std::array<double, kSegments> wetSegments_{};
    std::array<double, kSegments> drySegments_{};
    int segment_ = 0;
    int segmentsFilled_ = 0;
    double wetNow_ = 0.0;
    double dryNow_ = 0.0;
    double framesNow_ = 0.0;

    std::array<float, 4> peaks_{};
    double overs_ = 0.0;
};

// The peak magnitude and the samples past 1 of a stereo signal.
struct ClipReport {
    double peak = 0.0;
    std::int64_t overs = 0;
};
ClipReport clipReport(const float* left, const float* right, std::int64_t frames);

}  // namespace quorbel::studio
