#pragma once
// What the studio's listener hears, made from the effect's output and never
// fed back into it: A/B bypass (optionally matched in loudness), a band's
// solo (the effect's output less the output of a second effect without that
// band), mid-only and side-only listening through the effect's own mid/side
// codec, and a monitor trim. It also keeps the peaks and overs of what is
// heard for the meters, and the mid and side of the signal before and after
// the effect for the analyser.

#include <array>
#include <cstdint>

namespace quorbel::studio {

enum class Listen : int { Stereo = 0, Mid = 1, Side = 2 };

class StudioMonitor {
public:
    static constexpr int kMaxFrames = 4096;
    // The loudness window: the last kSegments segments of a twentieth of a
    // second each.
    static constexpr int kSegments = 60;

    explicit StudioMonitor(double sampleRate);

    // Buffers of kMaxFrames floats the caller fills before process(): the
    // dry input (left, right), the output of the effect without the soloed
    // band (left, right); and what process() leaves for the analyser: mid
    // and side after the effect, then mid and side before it.
    float* dry() { return dry_.data(); }
    float* alternative() { return alternative_.data(); }
    float* analysis() { return analysis_.data(); }

    void setBypass(bool on, bool matched)
    {
        bypass_ = on;
        matched_ = matched;
    }
    void setSolo(bool on) { solo_ = on; }
    void setListen(Listen listen) { listen_ = listen; }
    void setTrimDb(float trimDb);

    // The heard signal of `frames` frames into outLeft and outRight, from the
    // effect's output wetLeft and wetRight (which may be the same buffers).
    void process(float* wetLeft, float* wetRight, int frames, float* outLeft, float* outRight);

    // The loudness of the effect's output less that of its input over the
    // window, in dB; 0 until both are measurable.
    double matchDb() const;
    // Since the last takeLevels(): peaks of left, right, mid, side of what is
    // heard before the trim, and the samples of either channel past 1.
    void takeLevels(float* peaks, double* overs);

private:
    double segmentFrames_;
    std::array<float, 2 * kMaxFrames> dry_{};
    std::array<float, 2 * kMaxFrames> alternative_{};
    std::array<float, 4 * kMaxFrames> analysis_{};
    bool bypass_ = false;
    bool matched_ = false;
    bool solo_ = false;
    Listen listen_ = Listen::Stereo;
    float trim_ = 1.0f;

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
