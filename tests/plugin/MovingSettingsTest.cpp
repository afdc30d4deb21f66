// Settings that move while audio runs, through the loaded library: sweeps of
// every band kind against sections designed here from their closed forms and
// run with their memory carried across each change; the changes that start a
// band afresh; bad samples; and the host calls around them.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "tests/plugin/EffectTestSupport.h"
#include "tests/support/GoldenCases.h"
#include "tests/support/GoldenRender.h"

namespace quorbel::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kScale = 0.70710677f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- Sections from their closed forms, in double -----------------------------

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The bilinear transform s = (1 - z^-1) / (K (1 + z^-1)), K = tan(pi fc / fs),
// of (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0), times K^2 (1 + z^-1)^2.
Biquad bilinear(double n2, double n1, double n0, double d2, double d1, double d0, double k)
{
    const double kk = k * k;
    const double a0 = d2 + d1 * k + d0 * kk;
    return {(n2 + n1 * k + n0 * kk) / a0, 2.0 * (n0 * kk - n2) / a0, (n2 - n1 * k + n0 * kk) / a0,
            2.0 * (d0 * kk - d2) / a0, (d2 - d1 * k + d0 * kk) / a0};
}

double prewarp(double sampleRate, double cutoffHz) { return std::tan(kPi * cutoffHz / sampleRate); }

// Second-order Butterworth: 1 / (s^2 + sqrt2 s + 1), and s^2 / (...) for the
// high pass.
Biquad lowPass(double fs, double fc) { return bilinear(0, 0, 1, 1, std::sqrt(2.0), 1, prewarp(fs, fc)); }
Biquad highPass(double fs, double fc) { return bilinear(1, 0, 0, 1, std::sqrt(2.0), 1, prewarp(fs, fc)); }

// The shelf prototype: poles at radius 1/g and zeros at radius g, both at
// 45 degrees off the negative real axis, g = 10^(G / 80): the gain g^4 =
// 10^(G / 20) at DC and 1 at infinity. The high shelf is the same with s
// replaced by 1 / s.
Biquad lowShelf(double fs, double fc, double gainDb)
{
    const double g = std::pow(10.0, gainDb / 80.0);
    return bilinear(1, std::sqrt(2.0) * g, g * g, 1, std::sqrt(2.0) / g, 1 / (g * g), prewarp(fs, fc));
}
Biquad highShelf(double fs, double fc, double gainDb)
{
    const double g = std::pow(10.0, gainDb / 80.0);
    return bilinear(g * g, std::sqrt(2.0) * g, 1, 1 / (g * g), std::sqrt(2.0) / g, 1, prewarp(fs, fc));
}

// The peaking EQ: A = 10^(G / 40), w0 = 2 pi f / fs, alpha = sin w0 / (2 Q).
Biquad peaking(double fs, double f, double gainDb, double q)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * f / fs;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    return {(1.0 + alpha * a) / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha * a) / a0, -2.0 * std::cos(w0) / a0,
            (1.0 - alpha / a) / a0};
}

// Direct Form II, the Butterworth bands' structure: the memory is the
// recursion's own intermediate values.
struct DirectForm2 {
    double w1 = 0.0, w2 = 0.0;
    double step(const Biquad& c, double x)
    {
        const double w = x - c.a1 * w1 - c.a2 * w2;
        const double y = c.b0 * w + c.b1 * w1 + c.b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};

// Direct Form I, the peaking bands' structure: the memory is the last inputs
// and outputs.
struct DirectForm1 {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double step(const Biquad& c, double x)
    {
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

TEST(MovingSettings, ClosedFormSectionsGiveTheWorkedStages)
{
    // Sample rate 48000 Hz, cutoff 1000 Hz.
    const struct {
        const char* name;
        Biquad section;
        Biquad worked;
    } cases[] = {
        {"low pass", lowPass(48000, 1000),
         {0.00391612666055, 0.00783225332109, 0.00391612666055, -1.8153410827, 0.831005589347}},
        {"high pass", highPass(48000, 1000),
         {0.911586668013, -1.82317333603, 0.911586668013, -1.8153410827, 0.831005589347}},
        {"low shelf -6 dB", lowShelf(48000, 1000, -6),
         {0.968464394382, -1.78629080282, 0.828724833782, -1.7808674068, 0.802612624183}},
        {"high shelf +6 dB", highShelf(48000, 1000, 6),
         {1.9323405095, -3.56411872244, 1.65352343032, -1.7808674068, 0.802612624183}},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.section.b0, c.worked.b0, 1e-10) << c.name;
        EXPECT_NEAR(c.section.b1, c.worked.b1, 1e-10) << c.name;
        EXPECT_NEAR(c.section.b2, c.worked.b2, 1e-10) << c.name;
        EXPECT_NEAR(c.section.a1, c.worked.a1, 1e-10) << c.name;
        EXPECT_NEAR(c.section.a2, c.worked.a2, 1e-10) << c.name;
    }
}

// ---- Moving settings against a reference -------------------------------------

constexpr AkPluginParamID kEnables[] = {0, 6, 11, 16};
enum class Kind { LowPass, HighPass, LowShelf, HighShelf, Peaking };

float typeCode(Kind kind)
{
    switch (kind) {
    case Kind::LowPass:
        return 0.0f;
    case Kind::HighPass:
        return 2.0f;
    case Kind::LowShelf:
        return 3.0f;
    default:
        return 1.0f;
    }
}

// One band's settings for a block.
struct BandSetting {
    bool on;
    bool side;
    Kind kind;
    float frequencyHz, gainDb, q;
};

// How a change moves, at 48 kHz (the rate the reference runs at): a glide
// takes 128 samples for a step of an octave (12 dB, or a factor 2 in Q,
// counting as an octave), 128 times the square root of a smaller step's size
// (at least 8), and 32 more for each further octave; a fade 128.
// A glide passes through 3 designs per octave of its step (at least 1, at
// most 48), spaced evenly in log frequency, dB and log Q, with straight
// lines between them; its weight is w(t) = 3 t^2 - 2 t^3 + s t (1 - t)^2.
constexpr double kRate = 48000.0;
constexpr double kLn2 = 0.69314718055994531;

struct Point {
    double logF, gainDb, logQ;
};

bool hasGain(Kind kind) { return kind != Kind::LowPass && kind != Kind::HighPass; }

Point pointOf(const BandSetting& s)
{
    return {std::log(double(s.frequencyHz)), hasGain(s.kind) ? double(s.gainDb) : 0.0,
            s.kind == Kind::Peaking ? std::log(double(s.q)) : 0.0};
}

double octaves(const Point& a, const Point& b)
{
    return std::max({std::fabs(b.logF - a.logF) / kLn2, std::fabs(b.gainDb - a.gainDb) / 12.0,
                     std::fabs(b.logQ - a.logQ) / kLn2});
}

Biquad designAt(Kind kind, const Point& p)
{
    switch (kind) {
    case Kind::LowPass:
        return lowPass(kRate, std::exp(p.logF));
    case Kind::HighPass:
        return highPass(kRate, std::exp(p.logF));
    case Kind::LowShelf:
        return lowShelf(kRate, std::exp(p.logF), p.gainDb);
    case Kind::HighShelf:
        return highShelf(kRate, std::exp(p.logF), p.gainDb);
    case Kind::Peaking:
        break;
    }
    return peaking(kRate, std::exp(p.logF), p.gainDb, std::exp(p.logQ));
}

Biquad along(const Biquad& a, const Biquad& b, double s)
{
    return {a.b0 + (b.b0 - a.b0) * s, a.b1 + (b.b1 - a.b1) * s, a.b2 + (b.b2 - a.b2) * s, a.a1 + (b.a1 - a.a1) * s,
            a.a2 + (b.a2 - a.a2) * s};
}

double dot(const Biquad& a, const Biquad& b)
{
    return a.b0 * b.b0 + a.b1 * b.b1 + a.b2 * b.b2 + a.a1 * b.a1 + a.a2 * b.a2;
}

Biquad difference(const Biquad& a, const Biquad& b)
{
    return {a.b0 - b.b0, a.b1 - b.b1, a.b2 - b.b2, a.a1 - b.a1, a.a2 - b.a2};
}

// One band as a change should sound, sample by sample, Direct Form I in
// double. A band that stays on, on its signal and its shape, glides from
// where it is, at the speed it moves, to the new design; a bell stepped
// across more than two octaves glides out to 0 dB and fades, then in again
// from silence. A band switched on starts from silence and fades in; one
// switched off fades out and stops (a bell glides to 0 dB as it fades); one
// moved between mid and side, or given another shape, fades out, then starts
// afresh and fades in. Before the first block every change is at once.
class ReferenceBand {
public:
    void change(const BandSetting& s, double)
    {
        if (last_ && std::memcmp(&*last_, &s, sizeof s) == 0) return;
        const std::optional<BandSetting> previous = last_;
        last_ = s;
        if (!heard_) {
            if (running_ != s.on || side_ != s.side || kind_ != s.kind) clearHistory();
            running_ = s.on;
            side_ = s.side;
            kind_ = s.kind;
            point_ = pointOf(s);
            now_ = target_ = designAt(s.kind, point_);
            wet_ = 1.0;
            return;
        }
        if (!running_) {
            if (!s.on) return;
            kind_ = s.kind;
            side_ = s.side;
            targetPoint_ = pointOf(s);
            target_ = designAt(kind_, targetPoint_);
            if (s.kind == Kind::Peaking) {
                enterFromZeroDb();
            } else {
                startAfresh();
                fade(0.0, 1.0);
            }
            return;
        }
        if (!s.on) {
            if (stopping_ && !switching_) return;
            if (kind_ == Kind::Peaking && !switching_) {
                Point passing = pointOf(*previous);
                passing.gainDb = 0.0;
                stopping_ = true;
                switching_ = reentering_ = false;
                glide(passing, designAt(Kind::Peaking, passing), 0.0);
            } else {
                stopping_ = true;
                switching_ = reentering_ = false;
                fade(wet_, 0.0);
            }
            return;
        }
        const Point at = pointOf(s);
        const Biquad design = designAt(s.kind, at);
        if (switching_ || s.side != side_ || s.kind != kind_) {
            // Out as it is, in afresh as it becomes; a restart under way
            // takes the new settings.
            if (!switching_) fade(wet_, 0.0);
            stopping_ = switching_ = true;
            nextSide_ = s.side;
            nextKind_ = s.kind;
            targetPoint_ = at;
            target_ = design;
            return;
        }
        if (!stopping_ && std::memcmp(&design, &target_, sizeof design) == 0) return;
        stopping_ = false;
        targetPoint_ = at;
        target_ = design;
        if (kind_ == Kind::Peaking && std::fabs(at.logF - pointNow().logF) > 2.0 * kLn2) {
            Point passing = pointNow();
            passing.gainDb = 0.0;
            stopping_ = switching_ = reentering_ = true;
            nextSide_ = side_;
            nextKind_ = kind_;
            const Point to = targetPoint_;
            const Biquad toDesign = target_;
            glide(passing, designAt(Kind::Peaking, passing), 0.0);
            targetPoint_ = to;
            target_ = toDesign;
            return;
        }
        glide(at, design, 1.0);
    }

    void heard() { heard_ = true; }

    void step(double& mid, double& side)
    {
        if (!running_) return;
        double& x = side_ ? side : mid;
        if (moving_) {
            ++done_;
            const double w = weight(double(done_) / length_);
            const int lines = int(knots_.size()) - 1;
            const int line = std::min(lines - 1, int(std::floor(w * lines)));
            now_ = along(knots_[line], knots_[line + 1], (w - double(line) / lines) * lines);
            wet_ = wetFrom_ + w * (wetTo_ - wetFrom_);
        }
        const double y = now_.b0 * x + now_.b1 * x1_ + now_.b2 * x2_ - now_.a1 * y1_ - now_.a2 * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        x = x + wet_ * (y - x);
        if (moving_ && done_ == length_) finish();
    }

private:
    double weight(double t) const { return 3 * t * t - 2 * t * t * t + slope_ * t * (1 - t) * (1 - t); }
    double weightSlope(double t) const { return 6 * t - 6 * t * t + slope_ * (1 - 4 * t + 3 * t * t); }

    Point pointNow() const
    {
        if (!moving_) return point_;
        const double w = weight(double(done_) / length_);
        return {from_.logF + (to_.logF - from_.logF) * w, from_.gainDb + (to_.gainDb - from_.gainDb) * w,
                from_.logQ + (to_.logQ - from_.logQ) * w};
    }

    // A motion from where the band is to `end` at `at`, through designs
    // along the way, or, fading, nowhere; the share of the band's output to `wet`.
    void start(const Point& at, const Biquad& end, double wet, int length, int designs)
    {
        // The speed of the band now.
        Biquad velocity{};
        double wetVelocity = 0.0;
        if (moving_) {
            const double t = double(done_) / length_;
            const double w = weight(t);
            const int lines = int(knots_.size()) - 1;
            const int line = std::min(lines - 1, int(std::floor(w * lines)));
            const double speed = weightSlope(t) / length_;
            const Biquad d = difference(knots_[line + 1], knots_[line]);
            velocity = {d.b0 * lines * speed, d.b1 * lines * speed, d.b2 * lines * speed, d.a1 * lines * speed,
                        d.a2 * lines * speed};
            wetVelocity = (wetTo_ - wetFrom_) * speed;
        }
        from_ = pointNow();
        to_ = at;
        knots_.assign(1, now_);
        for (int k = 1; k < designs; ++k) {
            const double s = double(k) / designs;
            knots_.push_back(designAt(kind_, {from_.logF + (to_.logF - from_.logF) * s,
                                              from_.gainDb + (to_.gainDb - from_.gainDb) * s,
                                              from_.logQ + (to_.logQ - from_.logQ) * s}));
        }
        knots_.push_back(end);
        const Biquad direction = difference(knots_[1], knots_[0]);
        const double wetDirection = wet - wet_;
        const double along = (dot(velocity, direction) * designs + wetVelocity * wetDirection) * length;
        const double norm = dot(direction, direction) * designs * designs + wetDirection * wetDirection;
        slope_ = along / norm > 0 ? std::min(3.0, along / norm) : 0.0;
        wetFrom_ = wet_;
        wetTo_ = wet;
        length_ = length;
        done_ = 0;
        moving_ = true;
    }
    void glide(const Point& at, const Biquad& end, double wet)
    {
        const double d = std::min(16.0, octaves(pointNow(), at));
        start(at, end, wet, int(std::lround(d < 1 ? std::max(8.0, 128 * std::sqrt(d)) : 128 + 32 * (d - 1))),
              std::clamp(int(std::ceil(d * 3)), 1, 48));
    }
    void fade(double from, double to)
    {
        wet_ = from;
        const Point here = pointNow();
        const Biquad now = now_;
        start(here, now, to, 128, 1);
    }
    void finish()
    {
        moving_ = false;
        point_ = to_;
        now_ = knots_.back();
        wet_ = wetTo_;
        if (!stopping_) return;
        stopping_ = false;
        if (!switching_) {
            running_ = false;
            return;
        }
        switching_ = false;
        side_ = nextSide_;
        kind_ = nextKind_;
        if (reentering_) {
            reentering_ = false;
            enterFromZeroDb();
            return;
        }
        startAfresh();
        fade(0.0, 1.0);
    }
    // From silence with the target's design, at rest.
    void startAfresh()
    {
        clearHistory();
        running_ = true;
        moving_ = stopping_ = switching_ = reentering_ = false;
        point_ = targetPoint_;
        now_ = target_;
        wet_ = 0.0;
    }
    // From silence as the bell at 0 dB with the target's frequency and Q,
    // which passes its input, gliding to the target.
    void enterFromZeroDb()
    {
        startAfresh();
        point_.gainDb = 0.0;
        now_ = designAt(Kind::Peaking, point_);
        wet_ = 1.0;
        glide(targetPoint_, target_, 1.0);
    }
    void clearHistory() { x1_ = x2_ = y1_ = y2_ = 0.0; }

    std::optional<BandSetting> last_;
    Kind kind_ = Kind::Peaking, nextKind_ = Kind::Peaking;
    Point point_{}, targetPoint_{}, from_{}, to_{};
    Biquad now_{}, target_{};
    std::vector<Biquad> knots_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0, wet_ = 1, wetFrom_ = 1, wetTo_ = 1, slope_ = 0;
    int length_ = 0, done_ = 0;
    bool heard_ = false, running_ = false, side_ = false, nextSide_ = false, moving_ = false, stopping_ = false,
         switching_ = false, reentering_ = false;
};

// A band whose settings follow a schedule: the others are off.
struct Schedule {
    const char* name;
    BandIds band;
    std::function<BandSetting(std::size_t frame, std::size_t frames)> at;  // before the block at `frame`
};
// A glide or a fade adds next to nothing above the input's own floor, -94
// dB here. A straight 64-sample line between the coefficients, or a
// straight 64-sample fade, reached -66 to -77 dB.
constexpr double kClickBoundDb = -85.0;

// Every 1024 frames, the first setting or the second by turns.
std::function<BandSetting(std::size_t, std::size_t)> jumps(BandSetting a, BandSetting b)
{
    return [a, b](std::size_t frame, std::size_t) { return frame / 1024 % 2 == 0 ? a : b; };
}

// The frequency in a straight line over the render, taken at each block's first frame.
std::function<BandSetting(std::size_t, std::size_t)> sweep(BandSetting s, float toHz)
{
    return [s, toHz](std::size_t frame, std::size_t frames) {
        BandSetting now = s;
        now.frequencyHz =
            static_cast<float>(s.frequencyHz + (toHz - s.frequencyHz) * static_cast<double>(frame) / frames);
        return now;
    };
}

void sendSettings(QuorbelSession& host, const BandIds& band, const BandSetting& s)
{
    host.set(band.enabled, s.on ? 1.0f : 0.0f);
    host.set(band.channel, s.side ? 1.0f : 0.0f);
    if (band.type != 0xFFFF) host.set(band.type, typeCode(s.kind));
    host.set(band.frequency, s.frequencyHz);
    host.set(band.gain, s.gainDb);
    host.set(band.q, s.q);
}

// 8th-order Butterworth sections in double, for the signals of the click
// measure: four identical second-order stages.
std::vector<double> cascade(std::vector<double> x, const Biquad& stage, int stages)
{
    for (int s = 0; s < stages; ++s) {
        DirectForm1 form;
        for (double& v : x) v = form.step(stage, v);
    }
    return x;
}

// Noise that holds next to nothing above 4 kHz: white noise through an
// 8th-order low pass at 1 kHz; or, for the reference runs, a gentle 500 Hz
// one-pole low pass, whose energy lies where the bands move.
std::vector<float> noiseSignal(std::size_t frames, double fs, unsigned seed, bool steep)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    std::vector<double> x(frames);
    for (double& v : x) v = sample(generator);
    if (steep) {
        x = cascade(x, lowPass(fs, 1000.0), 4);
    } else {
        const double pole = std::exp(-2.0 * kPi * 500.0 / fs);
        double y = 0.0;
        for (double& v : x) v = y = (1.0 - pole) * v + pole * y;
    }
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) out[i] = static_cast<float>(0.5 * x[i]);
    return out;
}

struct Render {
    std::vector<float> left, right;
};

// Frames `start` to `start + count - 1` of left and right as a stereo block.
HostBlock stereoBlock(const std::vector<float>& left, const std::vector<float>& right, std::size_t start,
                      AkUInt16 count)
{
    HostBlock block(2, count, count);
    for (std::size_t i = 0; i < count; ++i) {
        block.channel(0)[i] = left[start + i];
        block.channel(1)[i] = right[start + i];
    }
    return block;
}

// The effect over independent noise on left and right, the band's settings
// sent before every block; and the reference of the same schedule.
void renderSchedule(const Schedule& schedule, AkUInt16 blockFrames, std::size_t frames, bool steep, Render& effect,
                    Render* reference)
{
    constexpr double fs = 48000.0;
    const std::vector<float> left = noiseSignal(frames, fs, 7, steep);
    const std::vector<float> right = noiseSignal(frames, fs, 8, steep);

    QuorbelSession host;
    ASSERT_TRUE(host.start(48000));
    for (const AkPluginParamID enable : kEnables) {
        if (enable != schedule.band.enabled) host.set(enable, 0.0f);
    }
    ReferenceBand band;
    effect.left.assign(frames, 0.0f);
    effect.right.assign(frames, 0.0f);
    if (reference != nullptr) {
        reference->left.assign(frames, 0.0f);
        reference->right.assign(frames, 0.0f);
    }
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        const auto count = static_cast<AkUInt16>(std::min<std::size_t>(blockFrames, frames - start));
        const BandSetting s = schedule.at(start, frames);
        sendSettings(host, schedule.band, s);
        band.change(s, fs);

        HostBlock block = stereoBlock(left, right, start, count);
        host.execute(block);
        for (std::size_t i = 0; i < count; ++i) {
            effect.left[start + i] = block.channel(0)[i];
            effect.right[start + i] = block.channel(1)[i];
            if (reference == nullptr) continue;
            // The effect's own mid-side conversion, in float, around the band.
            const float l = left[start + i], r = right[start + i];
            double mid = (l + r) * kScale, side = (l - r) * kScale;
            band.step(mid, side);
            reference->left[start + i] = static_cast<float>((static_cast<float>(mid) + static_cast<float>(side)) * kScale);
            reference->right[start + i] = static_cast<float>((static_cast<float>(mid) - static_cast<float>(side)) * kScale);
        }
        band.heard();
    }
}

double errorDb(const Render& got, const Render& expected)
{
    double error = 0.0, energy = 0.0;
    for (std::size_t i = 0; i < got.left.size(); ++i) {
        for (const auto& [g, e] : {std::pair{got.left[i], expected.left[i]}, std::pair{got.right[i], expected.right[i]}}) {
            error += (double(g) - e) * (double(g) - e);
            energy += double(e) * e;
        }
    }
    return 10.0 * std::log10(error / energy);
}

constexpr BandSetting kHighPass150{true, false, Kind::HighPass, 150, 0, 1};
constexpr BandSetting kHighPass300{true, false, Kind::HighPass, 300, 0, 1};

const std::vector<Schedule>& schedules()
{
    static const std::vector<Schedule> all = {
        {"band 4 high pass sweeping 150 to 300 Hz", kBand4, sweep(kHighPass150, 300)},
        {"band 4 high pass jumping 150 / 300 Hz", kBand4, jumps(kHighPass150, kHighPass300)},
        {"band 1 low pass sweeping 1 to 4 kHz", kBand1, sweep({true, false, Kind::LowPass, 1000, 0, 1}, 4000)},
        {"band 1 low shelf at 300 Hz jumping -12 / +12 dB", kBand1,
         jumps({true, false, Kind::LowShelf, 300, -12, 1}, {true, false, Kind::LowShelf, 300, 12, 1})},
        {"band 4 high shelf +6 dB sweeping 2 to 8 kHz", kBand4, sweep({true, false, Kind::HighShelf, 2000, 6, 1}, 8000)},
        {"band 4 low shelf at 0 dB jumping 100 / 400 Hz", kBand4,
         jumps({true, false, Kind::LowShelf, 100, 0, 1}, {true, false, Kind::LowShelf, 400, 0, 1})},
        {"band 2 peaking at 1 kHz jumping 0 / +12 dB", kBand2,
         jumps({true, false, Kind::Peaking, 1000, 0, 1.4f}, {true, false, Kind::Peaking, 1000, 12, 1.4f})},
        {"band 3 peaking +8 dB jumping 500 Hz / 2 kHz", kBand3,
         jumps({true, false, Kind::Peaking, 500, 8, 2}, {true, false, Kind::Peaking, 2000, 8, 2})},
        {"band 3 peaking +6 dB at 400 Hz jumping Q 1 / 8", kBand3,
         jumps({true, false, Kind::Peaking, 400, 6, 1}, {true, false, Kind::Peaking, 400, 6, 8})},
        {"band 4 high pass switched on and off", kBand4,
         jumps(kHighPass300, {false, false, Kind::HighPass, 300, 0, 1})},
        {"band 2 peaking switched on and off", kBand2,
         jumps({true, false, Kind::Peaking, 700, 9, 1}, {false, false, Kind::Peaking, 700, 9, 1})},
        {"band 1 low pass 2 kHz and high shelf +6 dB by turns", kBand1,
         jumps({true, false, Kind::LowPass, 2000, 6, 1}, {true, false, Kind::HighShelf, 2000, 6, 1})},
        {"band 1 low shelf +9 dB moved between mid and side", kBand1,
         jumps({true, false, Kind::LowShelf, 250, 9, 1}, {true, true, Kind::LowShelf, 250, 9, 1})},
        {"band 3 peaking moved between mid and side", kBand3,
         jumps({true, true, Kind::Peaking, 800, -9, 2}, {true, false, Kind::Peaking, 800, -9, 2})},
    };
    return all;
}

TEST(MovingSettings, EveryKindOfChangeGlidesOrFadesAsTheReferenceDoes)
{
    // 1.5 s; the float rounding of the effect's samples, of the peaking
    // bands' arithmetic and of their glides stays below -80 dB. A change in
    // one step, or a glide of another length, is -20 to -60 dB off.
    for (const Schedule& schedule : schedules()) {
        for (const AkUInt16 blockFrames : {1, 64, 1024}) {
            Render effect, reference;
            renderSchedule(schedule, blockFrames, 72000, false, effect, &reference);
            const double db = errorDb(effect, reference);
            EXPECT_LT(db, -80.0) << schedule.name << ", blocks of " << blockFrames;
            if (std::getenv("QUORBEL_SWEEP_PRINT") != nullptr) {
                std::printf("%-52s blocks of %4u: %6.1f dB\n", schedule.name, unsigned(blockFrames), db);
            }
        }
    }
}

// The golden case of moving settings, whose samples tests/golden/ writes out,
// through the library against a reference band for each of the four, run in
// band order on the effect's mid and side: every kind of glide and fade,
// changes arriving while bands move, bands on both signals at once.
TEST(MovingSettings, TheMovingGoldenCaseSoundsAsTheReferenceDoes)
{
    ASSERT_NE(pluginRecord(), nullptr);
    const BandIds ids[] = {kBand1, kBand2, kBand3, kBand4};
    const auto kindOf = [](float code) {
        const int type = static_cast<int>(code);
        return type == 0 ? Kind::LowPass : type == 2 ? Kind::HighPass : type == 3 ? Kind::LowShelf : Kind::HighShelf;
    };
    for (const golden::MovingGoldenCase& golden : golden::movingGoldenCases()) {
        ASSERT_EQ(golden.sampleRate, 48000u) << golden.name << ": the reference runs at 48 kHz";
        Render effect;
        std::vector<float> output;
        golden::renderMovingGoldenCase(*pluginRecord(), golden, 64, &output);
        // The defaults: every band on, on the side; band 1 a high shelf, band 4 a low shelf.
        BandSetting settings[4] = {{true, true, Kind::HighShelf, 1000, 0, 1},
                                   {true, true, Kind::Peaking, 1000, 0, 1},
                                   {true, true, Kind::Peaking, 1000, 0, 1},
                                   {true, true, Kind::LowShelf, 1000, 0, 1}};
        const auto set = [&](const std::vector<std::pair<AkPluginParamID, float>>& changes) {
            for (const auto& [id, value] : changes) {
                for (int b = 0; b < 4; ++b) {
                    BandSetting& s = settings[b];
                    if (id == ids[b].enabled) s.on = value != 0.0f;
                    if (id == ids[b].channel) s.side = value == 1.0f;
                    if (id == ids[b].gain) s.gainDb = value;
                    if (id == ids[b].frequency) s.frequencyHz = value;
                    if (id == ids[b].q) s.q = value;
                    if (id == ids[b].type) s.kind = kindOf(value);
                }
            }
        };
        ReferenceBand bands[4];
        set(golden.changes);
        for (int b = 0; b < 4; ++b) bands[b].change(settings[b], kRate);
        const std::vector<float> input = golden::goldenSignal(golden.frames);
        Render reference;
        std::size_t move = 0;
        for (std::size_t i = 0; i < golden.frames; ++i) {
            if (move < golden.moves.size() && golden.moves[move].frame == i) {
                set(golden.moves[move++].changes);
                for (int b = 0; b < 4; ++b) {
                    bands[b].heard();
                    bands[b].change(settings[b], kRate);
                }
            }
            const float l = input[2 * i], r = input[2 * i + 1];
            double mid = (l + r) * kScale, side = (l - r) * kScale;
            for (ReferenceBand& band : bands) band.step(mid, side);
            reference.left.push_back(static_cast<float>((static_cast<float>(mid) + static_cast<float>(side)) * kScale));
            reference.right.push_back(static_cast<float>((static_cast<float>(mid) - static_cast<float>(side)) * kScale));
            effect.left.push_back(output[2 * i]);
            effect.right.push_back(output[2 * i + 1]);
        }
        const double db = errorDb(effect, reference);
        EXPECT_LT(db, -80.0) << golden.name;
        if (std::getenv("QUORBEL_SWEEP_PRINT") != nullptr) std::printf("%-52s %6.1f dB\n", golden.name, db);
    }
}

// A glide goes on across blocks: a block cut into pieces, the change sent
// before the first, sounds bit for bit as the whole block does, whatever
// the pieces.
TEST(MovingSettings, AGlideCutIntoBlocksSoundsAsOneBlock)
{
    const std::vector<float> left = noiseSignal(8192, 48000.0, 21, false);
    const std::vector<float> right = noiseSignal(8192, 48000.0, 22, false);
    for (const Schedule& schedule : schedules()) {
        std::vector<float> outputs[2];
        for (int cut = 0; cut < 2; ++cut) {
            QuorbelSession host;
            ASSERT_TRUE(host.start(48000));
            for (const AkPluginParamID enable : kEnables) {
                if (enable != schedule.band.enabled) host.set(enable, 0.0f);
            }
            for (std::size_t start = 0; start < left.size(); start += 1024) {
                sendSettings(host, schedule.band, schedule.at(start, left.size()));
                const std::vector<std::size_t> pieces =
                    cut == 0 ? std::vector<std::size_t>{1024} : std::vector<std::size_t>{1, 62, 1, 100, 860};
                std::size_t at = start;
                for (const std::size_t piece : pieces) {
                    const auto count = static_cast<AkUInt16>(piece);
                    HostBlock block = stereoBlock(left, right, at, count);
                    host.execute(block);
                    for (std::size_t i = 0; i < piece; ++i) {
                        outputs[cut].push_back(block.channel(0)[i]);
                        outputs[cut].push_back(block.channel(1)[i]);
                    }
                    at += piece;
                }
            }
        }
        EXPECT_EQ(std::memcmp(outputs[0].data(), outputs[1].data(), outputs[0].size() * sizeof(float)), 0)
            << schedule.name;
    }
}

// The click a change adds: the output's energy above 4 kHz against its whole
// energy, after the first half second, on an input that holds next to
// nothing there (-96 dB). A band that jumped at the block edge, the way the
// effect once changed, clicks at -31 dB (high pass) to -64 dB (bell).
double clickDb(const std::vector<float>& out)
{
    std::vector<double> x(out.begin(), out.end());
    const std::vector<double> high = cascade(x, highPass(48000.0, 4000.0), 4);
    double h = 0.0, all = 0.0;
    for (std::size_t i = 24000; i < x.size(); ++i) {
        h += high[i] * high[i];
        all += x[i] * x[i];
    }
    return 10.0 * std::log10(h / all);
}

TEST(MovingSettings, NoChangeClicks)
{
    for (const Schedule& schedule : schedules()) {
        Render effect;
        for (const AkUInt16 blockFrames : {1024, 64}) {
            renderSchedule(schedule, blockFrames, 96000, true, effect, nullptr);
            const double db = std::max(clickDb(effect.left), clickDb(effect.right));
            EXPECT_LT(db, kClickBoundDb) << schedule.name << ", blocks of " << blockFrames;
            if (std::getenv("QUORBEL_SWEEP_PRINT") != nullptr) {
                std::printf("%-52s blocks of %4u: click %6.1f dB\n", schedule.name, unsigned(blockFrames), db);
            }
        }
    }
}

// Every kind of move, jumping every 1024 frames, at blocks of 1024 and 64
// frames, against its own static floor: the same measure with either
// setting held. A move whose floor is at or below -90 dB clicks at -85 dB
// or below; one with a higher floor (the measure's noise, not the move)
// stays within 5 dB of it.
struct ClickCase {
    const char* name;
    BandIds band;
    BandSetting a, b;
};

const ClickCase kClickCases[] = {
    {"band 4 low pass 2 / 8 kHz", kBand4, {true, false, Kind::LowPass, 2000, 0, 1}, {true, false, Kind::LowPass, 8000, 0, 1}},
    {"band 4 high pass 150 / 300 Hz", kBand4, kHighPass150, kHighPass300},
    {"band 1 low pass 100 Hz / 10 kHz", kBand1, {true, false, Kind::LowPass, 100, 0, 1}, {true, false, Kind::LowPass, 10000, 0, 1}},
    {"band 1 high pass 20 Hz / 2 kHz", kBand1, {true, false, Kind::HighPass, 20, 0, 1}, {true, false, Kind::HighPass, 2000, 0, 1}},
    {"band 4 low shelf +12 dB 100 Hz / 1 kHz", kBand4, {true, false, Kind::LowShelf, 100, 12, 1}, {true, false, Kind::LowShelf, 1000, 12, 1}},
    {"band 4 high shelf -12 dB 500 Hz / 5 kHz", kBand4, {true, false, Kind::HighShelf, 500, -12, 1}, {true, false, Kind::HighShelf, 5000, -12, 1}},
    {"band 1 low shelf at 300 Hz -12 / +12 dB", kBand1, {true, false, Kind::LowShelf, 300, -12, 1}, {true, false, Kind::LowShelf, 300, 12, 1}},
    {"band 4 high shelf at 2 kHz -24 / +24 dB", kBand4, {true, false, Kind::HighShelf, 2000, -24, 1}, {true, false, Kind::HighShelf, 2000, 24, 1}},
    {"band 2 bell at 1 kHz -12 / +12 dB", kBand2, {true, false, Kind::Peaking, 1000, -12, 1}, {true, false, Kind::Peaking, 1000, 12, 1}},
    {"band 3 bell +12 dB at 100 Hz / 3 kHz", kBand3, {true, false, Kind::Peaking, 100, 12, 1}, {true, false, Kind::Peaking, 3000, 12, 1}},
    {"band 3 bell +12 dB at 500 Hz / 1 kHz", kBand3, {true, false, Kind::Peaking, 500, 12, 2}, {true, false, Kind::Peaking, 1000, 12, 2}},
    {"band 2 bell +9 dB at 1 kHz, Q 0.5 / 8", kBand2, {true, false, Kind::Peaking, 1000, 9, 0.5f}, {true, false, Kind::Peaking, 1000, 9, 8}},
    {"band 4 high pass 300 Hz on / off", kBand4, kHighPass300, {false, false, Kind::HighPass, 300, 0, 1}},
    {"band 1 low pass 2 kHz on / off", kBand1, {true, false, Kind::LowPass, 2000, 0, 1}, {false, false, Kind::LowPass, 2000, 0, 1}},
    {"band 1 low shelf +9 dB at 250 Hz on / off", kBand1, {true, false, Kind::LowShelf, 250, 9, 1}, {false, false, Kind::LowShelf, 250, 9, 1}},
    {"band 4 high shelf -9 dB at 3 kHz on / off", kBand4, {true, false, Kind::HighShelf, 3000, -9, 1}, {false, false, Kind::HighShelf, 3000, -9, 1}},
    {"band 2 bell +12 dB at 300 Hz, Q 1, on / off", kBand2, {true, false, Kind::Peaking, 300, 12, 1}, {false, false, Kind::Peaking, 300, 12, 1}},
    {"band 3 bell -12 dB at 2 kHz, Q 4, on / off", kBand3, {true, false, Kind::Peaking, 2000, -12, 4}, {false, false, Kind::Peaking, 2000, -12, 4}},
    {"band 2 bell +9 dB at 1 kHz moved mid / side", kBand2, {true, false, Kind::Peaking, 1000, 9, 1}, {true, true, Kind::Peaking, 1000, 9, 1}},
    {"band 4 low pass 4 kHz moved mid / side", kBand4, {true, false, Kind::LowPass, 4000, 0, 1}, {true, true, Kind::LowPass, 4000, 0, 1}},
    {"band 1 low pass 2 kHz / high shelf +6 dB", kBand1, {true, false, Kind::LowPass, 2000, 6, 1}, {true, false, Kind::HighShelf, 2000, 6, 1}},
    {"band 4 high pass 200 Hz / low shelf +6 dB", kBand4, {true, false, Kind::HighPass, 200, 6, 1}, {true, false, Kind::LowShelf, 200, 6, 1}},
};

TEST(MovingSettings, EveryKindOfMoveClicksNoMoreThanItsFloorAllows)
{
    const auto clickOf = [](const ClickCase& c, const BandSetting& a, const BandSetting& b, AkUInt16 blockFrames) {
        Render effect;
        renderSchedule({c.name, c.band, jumps(a, b)}, blockFrames, 96000, true, effect, nullptr);
        return std::max(clickDb(effect.left), clickDb(effect.right));
    };
    for (const ClickCase& c : kClickCases) {
        const double floor = std::max(clickOf(c, c.a, c.a, 1024), clickOf(c, c.b, c.b, 1024));
        // The measure itself: a band held still adds nothing above 4 kHz
        // that the input (-96 dB there) does not bring.
        EXPECT_LT(floor, -80.0) << c.name;
        const double bound = floor <= -90.0 ? -85.0 : floor + 5.0;
        for (const AkUInt16 blockFrames : {1024, 64}) {
            const double db = clickOf(c, c.a, c.b, blockFrames);
            EXPECT_LE(db, bound) << c.name << ", blocks of " << blockFrames << ", floor " << floor;
            if (std::getenv("QUORBEL_SWEEP_PRINT") != nullptr) {
                std::printf("%-48s blocks of %4u: click %6.1f dB, floor %6.1f dB\n", c.name, unsigned(blockFrames), db,
                            floor);
            }
        }
    }
}

// ---- Changes that change nothing ------------------------------------------

// A setting that does not reach a band's design leaves the output bit for
// bit as it was, however it moves: the same render with and without it.
TEST(MovingSettings, ASettingThatReachesNoDesignChangesNoOutputBit)
{
    const struct {
        const char* name;
        BandIds band;
        float type;
        AkPluginParamID moved;
        float from, to;
    } cases[] = {
        {"band 4 gain of a high pass", kBand4, 2.0f, kBand4.gain, 0.0f, 12.0f},
        {"band 1 gain of a low pass", kBand1, 0.0f, kBand1.gain, -24.0f, 24.0f},
        {"band 1 Q of a low shelf", kBand1, 3.0f, kBand1.q, 1.0f, 8.0f},
        {"band 4 Q of a high shelf", kBand4, 1.0f, kBand4.q, 0.1f, 10.0f},
        {"band 4 Q of a high pass", kBand4, 2.0f, kBand4.q, 0.5f, 4.0f},
        {"band 1 type code 1 and 4, both a high shelf", kBand1, 1.0f, kBand1.type, 1.0f, 4.0f},
        {"band 4 cutoff past the top of the range", kBand4, 0.0f, kBand4.frequency, 30000.0f, 25000.0f},
        {"band 2 channel 0 and 2, both mid", kBand2, 0.0f, kBand2.channel, 0.0f, 2.0f},
    };
    for (const auto& c : cases) {
        std::vector<float> outputs[2];
        for (int moving = 0; moving < 2; ++moving) {
            QuorbelSession host;
            ASSERT_TRUE(host.start(48000));
            for (const AkPluginParamID enable : kEnables) host.set(enable, enable == c.band.enabled ? 1.0f : 0.0f);
            if (c.band.type != 0xFFFF) host.set(c.band.type, c.type);
            host.set(c.band.frequency, 1000.0f);
            host.set(c.band.gain, 6.0f);
            host.set(c.moved, c.from);
            for (unsigned block = 0; block < 40; ++block) {
                // Automation every block, one end and the other by turns.
                if (moving == 1) host.set(c.moved, block % 2 == 0 ? c.to : c.from);
                HostBlock samples = HostBlock::noise(2, 64, 64, 100 + block);
                host.execute(samples);
                for (const float v : samples.samples()) outputs[moving].push_back(v);
            }
        }
        EXPECT_EQ(std::memcmp(outputs[0].data(), outputs[1].data(), outputs[0].size() * sizeof(float)), 0) << c.name;
    }
}

// ---- How long a move takes to arrive ----------------------------------------

// The level of a tone through the band, in dB, from the outputs for its sine
// and its cosine: their squares sum to the square of its amplitude at every
// sample, with no window to smear it. The first sample from `from` on at
// which the level has gone 90 % of the way in dB from before the change to
// long after it.
std::size_t arrival(const std::vector<double>& sine, const std::vector<double>& cosine, std::size_t from)
{
    std::vector<double> level(sine.size());
    for (std::size_t i = 0; i < sine.size(); ++i) {
        level[i] = 10.0 * std::log10(std::max(sine[i] * sine[i] + cosine[i] * cosine[i], 1e-30));
    }
    const double before = level[from - 1];
    const double after = level.back();
    const double mark = before + 0.9 * (after - before);
    for (std::size_t i = from; i < level.size(); ++i) {
        if ((after > before && level[i] >= mark) || (after < before && level[i] <= mark)) return i - from;
    }
    return level.size();
}

constexpr std::size_t kToneFrames = 19200, kToneChange = 9600;

double tone(double hz, std::size_t i, bool cosine)
{
    const double angle = 2.0 * kPi * hz * double(i) / 48000.0;
    return 0.5 * (cosine ? std::cos(angle) : std::sin(angle));
}

// The band's output for a tone on mid, the setting changed at kToneChange;
// and the same band switched at once there in the reference's own section.
std::vector<double> toneThroughEffect(const BandIds& band, const BandSetting& a, const BandSetting& b, double hz,
                                      bool cosine)
{
    QuorbelSession host;
    if (!host.start(48000)) return {};
    for (const AkPluginParamID enable : kEnables) host.set(enable, 0.0f);
    std::vector<double> out;
    for (std::size_t start = 0; start < kToneFrames; start += 64) {
        sendSettings(host, band, start < kToneChange ? a : b);
        HostBlock block(2, 64, 64);
        for (std::size_t i = 0; i < 64; ++i) {
            block.channel(0)[i] = block.channel(1)[i] = static_cast<float>(tone(hz, start + i, cosine));
        }
        host.execute(block);
        for (std::size_t i = 0; i < 64; ++i) out.push_back(block.channel(0)[i]);
    }
    return out;
}

std::vector<double> toneSwitchedAtOnce(const BandSetting& a, const BandSetting& b, double hz, bool cosine)
{
    DirectForm1 form;
    std::vector<double> out;
    for (std::size_t i = 0; i < kToneFrames; ++i) {
        const double x = tone(hz, i, cosine);
        const BandSetting& s = i < kToneChange ? a : b;
        out.push_back(s.on ? form.step(designAt(s.kind, pointOf(s)), x) : x);
    }
    return out;
}

TEST(MovingSettings, AMoveArrivesSoonAfterASwitchAtOnceWould)
{
    // Milliseconds allowed after the switch at once: 3 for a step of up to
    // an octave, 12 dB or a factor 2 in Q, 1 more per further octave; 12 for
    // a band switched on or off.
    const struct {
        const char* name;
        BandIds band;
        BandSetting a, b;
        double toneHz, allowedMs;
    } cases[] = {
        {"low pass 4 to 2 kHz, at 3 kHz", kBand4, {true, false, Kind::LowPass, 4000, 0, 1}, {true, false, Kind::LowPass, 2000, 0, 1}, 3000, 3},
        {"high pass 300 to 600 Hz, at 400 Hz", kBand1, {true, false, Kind::HighPass, 300, 0, 1}, {true, false, Kind::HighPass, 600, 0, 1}, 400, 3},
        {"low shelf at 200 Hz 0 to +12 dB, at 100 Hz", kBand1, {true, false, Kind::LowShelf, 200, 0, 1}, {true, false, Kind::LowShelf, 200, 12, 1}, 100, 3},
        {"bell at 1 kHz 0 to +12 dB", kBand2, {true, false, Kind::Peaking, 1000, 0, 2}, {true, false, Kind::Peaking, 1000, 12, 2}, 1000, 3},
        {"bell +12 dB at 1.2 kHz, Q 1 to 2, at 2 kHz", kBand3, {true, false, Kind::Peaking, 1200, 12, 1}, {true, false, Kind::Peaking, 1200, 12, 2}, 2000, 3},
        {"low pass 8 to 1 kHz, at 1.5 kHz", kBand4, {true, false, Kind::LowPass, 8000, 0, 1}, {true, false, Kind::LowPass, 1000, 0, 1}, 1500, 5},
        {"low pass 16 kHz to 500 Hz, at 1 kHz", kBand4, {true, false, Kind::LowPass, 16000, 0, 1}, {true, false, Kind::LowPass, 500, 0, 1}, 1000, 7},
        {"high pass 300 Hz switched on, at 200 Hz", kBand4, {false, false, Kind::HighPass, 300, 0, 1}, kHighPass300, 200, 12},
        {"bell +12 dB at 1 kHz switched off", kBand2, {true, false, Kind::Peaking, 1000, 12, 1}, {false, false, Kind::Peaking, 1000, 12, 1}, 1000, 12},
    };
    for (const auto& c : cases) {
        const std::size_t glide = arrival(toneThroughEffect(c.band, c.a, c.b, c.toneHz, false),
                                          toneThroughEffect(c.band, c.a, c.b, c.toneHz, true), kToneChange);
        const std::size_t atOnce = arrival(toneSwitchedAtOnce(c.a, c.b, c.toneHz, false),
                                           toneSwitchedAtOnce(c.a, c.b, c.toneHz, true), kToneChange);
        const double laterMs = (double(glide) - double(atOnce)) / 48.0;
        EXPECT_LE(laterMs, c.allowedMs) << c.name;
        if (std::getenv("QUORBEL_SWEEP_PRINT") != nullptr) {
            std::printf("%-48s arrives %5.2f ms after the switch, which takes %5.2f ms\n", c.name, laterMs,
                        double(atOnce) / 48.0);
        }
    }
}

// Glides between designs at the ends of their ranges: a straight line
// between two stable sections stays stable, and a Butterworth band whose
// history its new design cannot hold in Direct Form II at once goes on in
// Direct Form I until it can. The output stays finite and bounded.
TEST(MovingSettings, JumpsBetweenTheExtremesStayFiniteAndBounded)
{
    for (const AkUInt32 rate : {8000u, 48000u, 192000u}) {
        for (const AkUInt16 blockFrames : {1, 64, 1000}) {
            QuorbelSession host;
            ASSERT_TRUE(host.start(rate));
            const std::vector<float> left = noiseSignal(48000, 48000.0, 11, false);
            const std::vector<float> right = noiseSignal(48000, 48000.0, 12, false);
            float peak = 0.0f;
            for (std::size_t start = 0, block = 0; start < left.size(); start += blockFrames, ++block) {
                // A new extreme every 500 frames, on every band.
                const bool a = start / 500 % 2 == 0;
                const int turn = static_cast<int>(start / 1000 % 4);
                host.set(kBand1.type, static_cast<float>(turn));  // every shape in turn
                host.set(kBand1.frequency, a ? 10.0f : 90000.0f);
                host.set(kBand1.gain, a ? 24.0f : -24.0f);
                host.set(kBand4.type, a ? 3.0f : 2.0f);
                host.set(kBand4.frequency, a ? 20000.0f : 10.0f);
                host.set(kBand4.gain, a ? -24.0f : 24.0f);
                host.set(kBand4.channel, start / 1500 % 2 == 0 ? 0.0f : 1.0f);
                host.set(kBand2.frequency, a ? 20.0f : 20000.0f);
                host.set(kBand2.gain, a ? 24.0f : -24.0f);
                host.set(kBand2.q, a ? 40.0f : 0.1f);
                host.set(kBand3.enabled, start / 700 % 2 == 0 ? 1.0f : 0.0f);
                host.set(kBand3.gain, 24.0f);
                host.set(kBand3.frequency, a ? 10.0f : 0.49f * static_cast<float>(rate));

                const auto count = static_cast<AkUInt16>(std::min<std::size_t>(blockFrames, left.size() - start));
                HostBlock samples = stereoBlock(left, right, start, count);
                host.execute(samples);
                for (const float v : samples.samples()) {
                    ASSERT_TRUE(std::isfinite(v)) << rate << " Hz, blocks of " << blockFrames << ", block " << block;
                    peak = std::max(peak, std::fabs(v));
                }
            }
            // Four bands of at most +24 dB each on an input below 0.5.
            EXPECT_LT(peak, 0.5f * std::pow(10.0f, 4 * 24 / 20.0f)) << rate << " Hz, blocks of " << blockFrames;
        }
    }
}

// ---- Changes that start a band afresh ------------------------------------------

using Settings = std::vector<std::pair<AkPluginParamID, float>>;

void apply(QuorbelSession& host, const Settings& settings)
{
    for (const auto& [id, value] : settings) host.set(id, value);
}

// ---- Bad samples -------------------------------------------------------------

// Every band on, two on each signal.
const Settings kBusy = {{1, 1}, {2, 6},  {3, 3000}, {4, 3},   {7, 1},   {8, 6},   {9, 1000}, {10, 1},
                        {12, 0}, {13, -6}, {14, 500}, {15, 2}, {17, 0}, {19, 2000}, {20, 0}};

TEST(MovingSettings, ABadSampleSpoilsOnlyItsOwnBlock)
{
    const struct {
        const char* name;
        int channel;
        std::size_t frame;
        float value;
    } cases[] = {
        {"NaN on the left", 0, 200, kNaN},
        {"NaN on the right, last frame", 1, 1023, kNaN},
        {"+infinity on the left", 0, 5, kInf},
        {"-infinity on the right", 1, 600, -kInf},
    };
    for (const auto& c : cases) {
        QuorbelSession host;
        ASSERT_TRUE(host.start());
        apply(host, kBusy);
        HostBlock block = HostBlock::noise(2, 1024, 1024, 40);
        host.execute(block);
        block = HostBlock::noise(2, 1024, 1024, 41);
        block.channel(c.channel)[c.frame] = c.value;
        host.execute(block);

        // All band memories were reached, and cleared after the block: from
        // the next block on the effect sounds as one started afresh there,
        // whose bias has flipped as many times, an even number.
        QuorbelSession fresh;
        ASSERT_TRUE(fresh.start());
        apply(fresh, kBusy);
        for (unsigned seed = 42; seed < 46; ++seed) {
            HostBlock output = HostBlock::noise(2, 1024, 1024, seed);
            HostBlock expected = output;
            host.execute(output);
            fresh.execute(expected);
            for (const float s : output.samples()) ASSERT_TRUE(std::isfinite(s)) << c.name << ", block " << seed;
            EXPECT_TRUE(sameOutput(output, expected)) << c.name << ", block " << seed;
        }
    }
}

// ---- Host calls around changes -----------------------------------------------

TEST(MovingSettings, ABlockOfNoFramesAppliesAChangeWhenTheAllocatorGivesNullForNothing)
{
    // The engine's allocator as some engines have it: a request for no bytes
    // gives null.
    QuorbelSession host;
    host.allocator().refuseEmptyRequests(true);
    ASSERT_TRUE(host.start());
    const auto granted = [&host] { return host.allocator().requestCount() - host.allocator().refusedCount(); };

    const float lowPass = 0.0f;
    host.set(4, lowPass);
    HostBlock empty(2, 16, 0);
    const std::size_t before = granted();
    host.execute(empty);
    // Neither scratch buffer nor anything for the change, which did not
    // wait (the next block shows it).
    EXPECT_EQ(granted() - before, 0u);

    HostBlock output = HostBlock::noise(2, 256, 256, 50);
    HostBlock expected = output;
    host.execute(output);
    QuorbelSession reference;
    ASSERT_TRUE(reference.start());
    reference.set(4, lowPass);
    reference.execute(expected);
    EXPECT_TRUE(sameOutput(output, expected));

    host.end();
    EXPECT_EQ(host.allocator().liveCount(), 0u);
}

TEST(MovingSettings, ASecondInitReleasesWhatTheFirstBuilt)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    const std::size_t live = host.allocator().liveCount();
    EXPECT_EQ(host.initEffect(), AK_Success);  // a second Init of the same instance
    EXPECT_EQ(host.allocator().liveCount(), live) << "the first Init's band objects are still held";

    // And the instance runs as a new one.
    HostBlock output = HostBlock::noise(2, 256, 256, 51);
    HostBlock expected = output;
    host.execute(output);
    QuorbelSession fresh;
    ASSERT_TRUE(fresh.start());
    fresh.execute(expected);
    EXPECT_TRUE(sameOutput(output, expected));
    host.end();
    EXPECT_EQ(host.allocator().liveCount(), 0u);
}

}  // namespace
}  // namespace quorbel::test
