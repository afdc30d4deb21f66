// The band chain's per-sample loop. Each band at rest is a recursion whose
// latency, not its arithmetic, sets its speed: run one after another, four
// bands cost the sum of four latencies per frame. Here the running bands
// share one loop and are skewed: in step i, the k-th running band works on
// sample i - k * kSkew of its buffer, a sample the band before it finished
// kSkew steps earlier. The bands' work within one step is independent, so
// their latencies overlap, while every band still takes its samples in order
// and every sample still meets the bands in band order. When both
// Butterworth bands run, or both peaking bands, the two share one vector, a
// band per lane. When all four bands run, LinkedBandChain does the same with
// a shorter skew. While any band glides or fades, every band runs alone over
// the stretch: a glide's work per sample is what sets its speed, and
// overlapping the bands gained too little to keep a loop for it.

#include "SoundEnginePlugin/BandChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "SoundEnginePlugin/BandKernelSets.h"
#include "SoundEnginePlugin/LinkedBandChain.h"
#include "SoundEnginePlugin/PathDesigns.h"

namespace quorbel {

namespace {

// Steps between one running band and the next: enough for a sample to leave
// one band, and the band pair it shares a vector with, before the next band
// needs it.
constexpr int kSkew = 4;

// The running bands before `band`: its place in the skew.
constexpr int stageOf(unsigned running, int band)
{
    int stage = 0;
    for (int before = 0; before < band; ++before) stage += BandChain::runsIn(running, before) ? 1 : 0;
    return stage;
}

template <int Band, class Kernels>
[[gnu::always_inline]] inline auto& kernelOf(Kernels& kernels)
{
    if constexpr (Band == 0) {
        return kernels.band1;
    } else if constexpr (Band == 1) {
        return kernels.band2;
    } else if constexpr (Band == 2) {
        return kernels.band3;
    } else {
        return kernels.band4;
    }
}

template <unsigned Running, int Band, class Kernels>
[[gnu::always_inline]] inline float& sampleOf(Kernels& kernels, int step)
{
    return kernels.buffers[Band][step - stageOf(Running, Band) * kSkew];
}

template <unsigned Running, int Band, class Kernels>
[[gnu::always_inline]] inline void stepBand(Kernels& kernels, int step)
{
    if constexpr (BandChain::runsIn(Running, Band)) {
        float& sample = sampleOf<Running, Band>(kernels, step);
        sample = kernelOf<Band>(kernels).step(sample);
    }
}

// Where the skew reaches past either end of the block, a band works only
// when its sample lies inside it.
template <unsigned Running, int Band, class Kernels>
[[gnu::always_inline]] inline void stepBandAtEdge(Kernels& kernels, int step, int count)
{
    const int index = step - stageOf(Running, Band) * kSkew;
    if (index >= 0 && index < count) stepBand<Running, Band>(kernels, step);
}

template <unsigned Running, class Kernels>
[[gnu::always_inline]] inline void edgeStep(Kernels& kernels, int step, int count)
{
    stepBandAtEdge<Running, 0>(kernels, step, count);
    stepBandAtEdge<Running, 1>(kernels, step, count);
    stepBandAtEdge<Running, 2>(kernels, step, count);
    stepBandAtEdge<Running, 3>(kernels, step, count);
}

// The first `lag` steps of a block that holds at least `lag` samples: a band
// works from the step that brings its first sample on, which for each step
// is known when compiling, so the steps run without a test.
template <unsigned Running, int Band, int Step, class Kernels>
[[gnu::always_inline]] inline void stepIfStarted(Kernels& kernels)
{
    if constexpr (BandChain::runsIn(Running, Band) && Step >= stageOf(Running, Band) * kSkew) {
        stepBand<Running, Band>(kernels, Step);
    }
}

template <unsigned Running, int Step, class Kernels>
[[gnu::always_inline]] inline void startingStep(Kernels& kernels)
{
    stepIfStarted<Running, 0, Step>(kernels);
    stepIfStarted<Running, 1, Step>(kernels);
    stepIfStarted<Running, 2, Step>(kernels);
    stepIfStarted<Running, 3, Step>(kernels);
}

template <unsigned Running, class Kernels, int... Steps>
[[gnu::always_inline]] inline void startingSteps(Kernels& kernels, std::integer_sequence<int, Steps...>)
{
    (startingStep<Running, Steps>(kernels), ...);
}

// And the `lag` steps after the last full one: step count + Beyond, in which
// a band still works while its samples last.
template <unsigned Running, int Band, int Beyond, class Kernels>
[[gnu::always_inline]] inline void stepIfUnfinished(Kernels& kernels, int count)
{
    if constexpr (BandChain::runsIn(Running, Band) && Beyond < stageOf(Running, Band) * kSkew) {
        stepBand<Running, Band>(kernels, count + Beyond);
    }
}

template <unsigned Running, int Beyond, class Kernels>
[[gnu::always_inline]] inline void finishingStep(Kernels& kernels, int count)
{
    stepIfUnfinished<Running, 0, Beyond>(kernels, count);
    stepIfUnfinished<Running, 1, Beyond>(kernels, count);
    stepIfUnfinished<Running, 2, Beyond>(kernels, count);
    stepIfUnfinished<Running, 3, Beyond>(kernels, count);
}

template <unsigned Running, class Kernels, int... Beyond>
[[gnu::always_inline]] inline void finishingSteps(Kernels& kernels, [[maybe_unused]] int count,
                                                  std::integer_sequence<int, Beyond...>)
{
    (finishingStep<Running, Beyond>(kernels, count), ...);
}

// The steps from `first` to `last` - 1, in which every running band has its
// sample inside the block. Four steps a round: a Butterworth band's memory
// moves one place a step, so that after four its values are back in the
// registers they started in.
template <unsigned Running, class Set>
[[gnu::always_inline]] inline void fullSteps(Kernels<Set>& kernels, int first, int last)
{
    constexpr bool pairButterworth = BandChain::runsIn(Running, 0) && BandChain::runsIn(Running, 3);
    constexpr bool pairPeaking = BandChain::runsIn(Running, 1) && BandChain::runsIn(Running, 2);
    if constexpr (pairButterworth && pairPeaking) {
        typename Set::ButterworthPair butterworth = Set::ButterworthPair::of(kernels.band1, kernels.band4);
        typename Set::PeakingPair peaking = Set::PeakingPair::of(kernels.band2, kernels.band3);
#pragma GCC unroll 4
        for (int step = first; step < last; ++step) {
            butterworth.step(sampleOf<Running, 0>(kernels, step), sampleOf<Running, 3>(kernels, step));
            peaking.step(sampleOf<Running, 1>(kernels, step), sampleOf<Running, 2>(kernels, step));
        }
        butterworth.store(kernels.band1, kernels.band4);
        peaking.store(kernels.band2, kernels.band3);
    } else if constexpr (pairButterworth) {
        typename Set::ButterworthPair butterworth = Set::ButterworthPair::of(kernels.band1, kernels.band4);
#pragma GCC unroll 4
        for (int step = first; step < last; ++step) {
            butterworth.step(sampleOf<Running, 0>(kernels, step), sampleOf<Running, 3>(kernels, step));
            stepBand<Running, 1>(kernels, step);
            stepBand<Running, 2>(kernels, step);
        }
        butterworth.store(kernels.band1, kernels.band4);
    } else if constexpr (pairPeaking) {
        typename Set::PeakingPair peaking = Set::PeakingPair::of(kernels.band2, kernels.band3);
#pragma GCC unroll 4
        for (int step = first; step < last; ++step) {
            stepBand<Running, 0>(kernels, step);
            peaking.step(sampleOf<Running, 1>(kernels, step), sampleOf<Running, 2>(kernels, step));
            stepBand<Running, 3>(kernels, step);
        }
        peaking.store(kernels.band2, kernels.band3);
    } else {
#pragma GCC unroll 4
        for (int step = first; step < last; ++step) {
            stepBand<Running, 0>(kernels, step);
            stepBand<Running, 1>(kernels, step);
            stepBand<Running, 2>(kernels, step);
            stepBand<Running, 3>(kernels, step);
        }
    }
}

template <unsigned Running, class Set>
void runSkewed(Kernels<Set>& kernels, int count)
{
    // The empty set of bands, never run, has no lag either.
    constexpr int lag = Running == 0 ? 0 : (stageOf(Running, BandChain::kBandCount) - 1) * kSkew;
    if (count >= lag) {
        startingSteps<Running>(kernels, std::make_integer_sequence<int, lag>{});
        fullSteps<Running>(kernels, lag, count);
        finishingSteps<Running>(kernels, count, std::make_integer_sequence<int, lag>{});
    } else {
        // A stretch shorter than the skew: every step tests which bands have
        // a sample inside it.
        for (int step = 0; step < count + lag; ++step) edgeStep<Running>(kernels, step, count);
    }
}

template <class Set>
using Runner = void (*)(Kernels<Set>&, int);

template <class Set, unsigned... Running>
constexpr std::array<Runner<Set>, sizeof...(Running)> runnersFor(std::integer_sequence<unsigned, Running...>)
{
    return {&runSkewed<Running, Set>...};
}

// One loop for each set of running bands at rest; the empty set is never run.
using BandSets = std::make_integer_sequence<unsigned, 1u << BandChain::kBandCount>;
constexpr auto kRunnersAtRest = runnersFor<AtRest>(BandSets{});

// One band alone over a stretch of its buffer.
template <class Kernel>
void runAlone(Kernel& kernel, float* samples, int count)
{
    Kernel k = kernel;
    for (int i = 0; i < count; ++i) samples[i] = k.step(samples[i]);
    kernel = k;
}

template <class Kernel, typename T>
SectionCoefficients<T> coefficientsOf(const Kernel& k)
{
    return {k.b0, k.b1, k.b2, k.a1, k.a2};
}

// The coefficients of a design in double, whatever the band's precision.
template <class Kernel>
SectionCoefficients<double> designOf(const Kernel& k)
{
    return {static_cast<double>(k.b0), static_cast<double>(k.b1), static_cast<double>(k.b2),
            static_cast<double>(k.a1), static_cast<double>(k.a2)};
}

template <typename T>
SectionCoefficients<double> widened(const SectionCoefficients<T>& c)
{
    return {static_cast<double>(c.b0), static_cast<double>(c.b1), static_cast<double>(c.b2),
            static_cast<double>(c.a1), static_cast<double>(c.a2)};
}

template <typename T>
SectionCoefficients<T> narrowed(const SectionCoefficients<double>& c)
{
    return {static_cast<T>(c.b0), static_cast<T>(c.b1), static_cast<T>(c.b2), static_cast<T>(c.a1),
            static_cast<T>(c.a2)};
}

using Line = SectionCoefficients<double>;

Line plus(const Line& a, const Line& b) { return {a.b0 + b.b0, a.b1 + b.b1, a.b2 + b.b2, a.a1 + b.a1, a.a2 + b.a2}; }
Line minus(const Line& a, const Line& b) { return {a.b0 - b.b0, a.b1 - b.b1, a.b2 - b.b2, a.a1 - b.a1, a.a2 - b.a2}; }
Line times(const Line& a, double s) { return {a.b0 * s, a.b1 * s, a.b2 * s, a.a1 * s, a.a2 * s}; }
double dot(const Line& a, const Line& b) { return a.b0 * b.b0 + a.b1 * b.b1 + a.b2 * b.b2 + a.a1 * b.a1 + a.a2 * b.a2; }

// Band `band`'s kernel at rest and its gliding section, to `visit`.
template <class Visit>
void visitBand(BandChain& chain, int band, Visit&& visit)
{
    switch (band) {
    case 0:
        visit(chain.band1, chain.gliding1);
        break;
    case 1:
        visit(chain.band2, chain.gliding2);
        break;
    case 2:
        visit(chain.band3, chain.gliding3);
        break;
    default:
        visit(chain.band4, chain.gliding4);
        break;
    }
}

// A gliding section takes its history from the band at rest.
void takeHistoryFrom(GlidingButterworth& g, const ButterworthKernel& rest)
{
    g.setHistory(rest.history());
    g.bias = rest.bias;
}
void takeHistoryFrom(GlidingPeaking& g, const PeakingKernel& rest)
{
    g.x1 = rest.x1;
    g.x2 = rest.x2;
    g.y1 = rest.y1;
    g.y2 = rest.y2;
}

template <typename T>
bool sameValue(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
template <class Kernel, class Design>
bool sameDesign(const Kernel& k, const Design& d)
{
    return sameValue(k.b0, d.b0) && sameValue(k.b1, d.b1) && sameValue(k.b2, d.b2) && sameValue(k.a1, d.a1) &&
           sameValue(k.a2, d.a2);
}

}  // namespace

void BandChain::useBuffers(float* mid, float* side)
{
    mid_ = mid;
    side_ = side;
    for (int band = 0; band < kBandCount; ++band) buffers[static_cast<std::size_t>(band)] = has(onSide, band) ? side : mid;
}

// Where a band is, and how fast it moves there, per sample.
struct BandChain::Now {
    SectionCoefficients<double> coefficients;
    SectionCoefficients<double> velocity;
    double wet;
    double wetVelocity;
    DesignPoint point;
    bool still;  // velocity and wetVelocity zero
};

BandChain::Now BandChain::still(int band, double wet)
{
    Now now{{}, {}, wet, 0.0, points[static_cast<std::size_t>(band)], true};
    visitBand(*this, band, [&now](const auto& rest, auto&) { now.coefficients = designOf(rest); });
    return now;
}

BandChain::Now BandChain::enterMotion(int band)
{
    const auto index = static_cast<std::size_t>(band);
    if (!has(moving, band)) {
        moving |= 1u << band;
        const Now now = still(band, 1.0);
        visitBand(*this, band, [](const auto& rest, auto& g) {
            using T = decltype(g.steps);
            g.holdAt(coefficientsOf<std::decay_t<decltype(rest)>, T>(rest), T(1));
            takeHistoryFrom(g, rest);
        });
        return now;
    }
    const Motion& m = motions[index];
    Now now{};
    now.still = false;
    visitBand(*this, band, [&](const auto&, const auto& g) {
        const double t = static_cast<double>(g.steps) * static_cast<double>(g.perStep);
        const double speed = m.weight.slopeAt(t) * static_cast<double>(g.perStep);
        now.coefficients = widened(g.now());
        now.velocity = times(widened(g.delta), speed);
        now.wet = static_cast<double>(g.wetNow());
        now.wetVelocity = static_cast<double>(g.wetDelta) * speed;
        now.point = DesignPoint::between(m.from, m.to, m.weight.at(t));
    });
    return now;
}

// The design a share k / designs of the way along the band's path: the
// path's own, or, where no stable design is found there, the straight
// line's point between its ends.
SectionCoefficients<double> BandChain::designOnPath(int band, int k) const
{
    const Motion& m = motions[static_cast<std::size_t>(band)];
    const SectionCoefficients<double>& end = m.end;
    if (k >= m.designs) return end;
    const double s = static_cast<double>(k) / m.designs;
    const DesignPoint at = DesignPoint::between(m.from, m.to, s);
    if (band == 0 || band == 3) {
        SectionCoefficients<double> design{};
        if (butterworthSectionAt(at, design)) return design;
    } else {
        SectionCoefficients<float> design{};
        if (bellSectionAt(at, design)) return widened(design);
    }
    return plus(m.start, times(minus(end, m.start), s));
}

void BandChain::startMotion(int band, const Now& now, double wet, int length, int designs,
                            const SectionCoefficients<double>& end, const DesignPoint& at)
{
    Motion& m = motions[static_cast<std::size_t>(band)];
    m.length = length;
    m.done = 0;
    m.designs = designs;
    m.line = 0;
    m.from = now.point;
    m.to = at;
    m.end = end;
    m.start = m.lineStart = now.coefficients;
    m.lineEnd = designs == 1 ? end : designOnPath(band, 1);
    // The weight's first slope keeps the speed the band had, as far as it
    // lies along the new path, up to the steepest the weight allows; a band
    // that was still starts still (the zeros of its speed make the slope 0,
    // or NaN on a path of no length, taken as 0 too).
    const double wetDirection = wet - now.wet;
    if (now.still) {
        m.weight.slope = 0.0;
    } else {
        const Line direction = times(minus(m.lineEnd, m.lineStart), designs);
        const double slope = (dot(now.velocity, direction) + now.wetVelocity * wetDirection) * length /
                             (dot(direction, direction) + wetDirection * wetDirection);
        m.weight.slope = slope > 0.0 ? std::min(slope, GlideWeight::kSteepest) : 0.0;
    }
    visitBand(*this, band, [&](const auto&, auto& g) {
        using T = decltype(g.steps);
        g.steps = T(0);
        g.perStep = static_cast<T>(1.0 / length);
        g.slope = static_cast<T>(m.weight.slope);
        g.curve2 = static_cast<T>(m.weight.curve2());
        g.curve3 = static_cast<T>(m.weight.curve3());
        g.wetFrom = static_cast<T>(now.wet);
        g.wetDelta = static_cast<T>(wetDirection);
    });
    setLine(band);
}

// The band's line as its section runs it, from + w delta, until the weight
// reaches the line's end; a line that no sample falls on is passed over.
void BandChain::setLine(int band)
{
    const auto index = static_cast<std::size_t>(band);
    Motion& m = motions[index];
    for (;;) {
        const bool last = m.line + 1 == m.designs;
        const int end = last ? m.length : m.weight.firstReaching(static_cast<double>(m.line + 1) / m.designs, m.length) - 1;
        if (last || end > m.done) {
            const Line delta = times(minus(m.lineEnd, m.lineStart), m.designs);
            visitBand(*this, band, [&](const auto&, auto& g) {
                using T = decltype(g.steps);
                g.from = narrowed<T>(m.lineStart);
                g.delta = narrowed<T>(delta);
                g.origin = m.line == 0 ? T(0) : static_cast<T>(static_cast<double>(m.line) / m.designs);
            });
            remaining[index] = end - m.done;
            return;
        }
        ++m.line;
        m.lineStart = m.lineEnd;
        m.lineEnd = designOnPath(band, m.line + 1);
    }
}

void BandChain::glideFrom(int band, const Now& now, double wet)
{
    const auto index = static_cast<std::size_t>(band);
    const double octaves = DesignPoint::distance(now.point, points[index]);
    SectionCoefficients<double> end{};
    visitBand(*this, band, [&end](const auto& rest, auto&) { end = designOf(rest); });
    startMotion(band, now, wet, GlideLengths::glide(octaves, rate), GlideLengths::designs(octaves), end,
                points[index]);
}

void BandChain::fadeFrom(int band, const Now& now, double wet)
{
    startMotion(band, now, wet, GlideLengths::fade(rate), 1, now.coefficients, now.point);
}

// Out along the gain to the bell at 0 dB with the frequency and Q it has
// now, faded out on the way; then (finishMotions) in again from silence.
void BandChain::glideOutAndIn(int band, const Now& now)
{
    DesignPoint passing = now.point;
    passing.gainDb = 0.0;
    SectionCoefficients<float> through{};
    if (!bellSectionAt(passing, through)) {
        fadeFrom(band, now, 0.0);
    } else {
        const double octaves = DesignPoint::distance(now.point, passing);
        startMotion(band, now, 0.0, GlideLengths::glide(octaves, rate), GlideLengths::designs(octaves),
                    widened(through), passing);
    }
    setEnding(band, true, true);
    reentering |= 1u << band;
    nextSide = (nextSide & ~(1u << band)) | (onSide & 1u << band);
}

void BandChain::setEnding(int band, bool stops, bool restarts)
{
    const unsigned bit = 1u << band;
    stopping = stops ? stopping | bit : stopping & ~bit;
    switching = restarts ? switching | bit : switching & ~bit;
    reentering &= ~bit;
}

// Silence in the memory, the bias of a new band, and a gliding section that
// holds the same, its output's share 0; the band's coefficients are already
// its kernel's.
void BandChain::startAfresh(int band)
{
    visitBand(*this, band, [](auto& rest, auto& g) {
        using T = decltype(g.steps);
        rest.clearMemory();
        g.holdAt(coefficientsOf<std::decay_t<decltype(rest)>, T>(rest), T(0));
        g.x1 = g.x2 = g.y1 = g.y2 = T(0);
        if constexpr (std::is_same_v<std::decay_t<decltype(rest)>, ButterworthKernel>) {
            rest.bias = filters::kInitialAlternatingBias;
            g.bias = rest.bias;
        }
    });
    running |= 1u << band;
    moving |= 1u << band;
}

namespace {

// The five coefficients by name into the kernel at rest.
void setDesign(ButterworthKernel& kernel, const SectionCoefficients<double>& to)
{
    kernel.b0 = to.b0;
    kernel.b1 = to.b1;
    kernel.b2 = to.b2;
    kernel.a1 = to.a1;
    kernel.a2 = to.a2;
}
void setDesign(PeakingKernel& kernel, const SectionCoefficients<float>& to)
{
    kernel.b0 = to.b0;
    kernel.b1 = to.b1;
    kernel.b2 = to.b2;
    kernel.a1 = to.a1;
    kernel.a2 = to.a2;
}

template <typename T>
auto& restKernel(BandChain& chain, int band)
{
    if constexpr (std::is_same_v<T, double>) {
        return band == 0 ? chain.band1 : chain.band4;
    } else {
        return band == 1 ? chain.band2 : chain.band3;
    }
}

}  // namespace

template <typename T>
void BandChain::glideTo(int band, const BandDesign<T>& to)
{
    auto& rest = restKernel<T>(*this, band);
    // At rest on this design, or on the way to it: nothing to start.
    if (!has(stopping, band) && sameDesign(rest, to.section)) return;
    const Now now = enterMotion(band);
    setDesign(rest, to.section);
    points[static_cast<std::size_t>(band)] = to.at;
    if constexpr (std::is_same_v<T, float>) {
        constexpr double kOctave = 0.69314718055994531;
        if (std::fabs(to.at.logFrequency - now.point.logFrequency) > GlideLengths::kBellSweep * kOctave) {
            glideOutAndIn(band, now);
            return;
        }
    }
    setEnding(band, false, false);
    glideFrom(band, now, 1.0);
}

template <typename T>
void BandChain::fadeIn(int band, const BandDesign<T>& to, bool side)
{
    setDesign(restKernel<T>(*this, band), to.section);
    points[static_cast<std::size_t>(band)] = to.at;
    setSide(band, side);
    setEnding(band, false, false);
    startAfresh(band);
    fadeFrom(band, still(band, 0.0), 1.0);
}

// A restart already waiting takes the new design and signal; its fade out
// goes on.
template <typename T>
void BandChain::fadeOutAndRestart(int band, const BandDesign<T>& to, bool side)
{
    const bool waiting = has(switching, band);
    const bool reenters = has(reentering, band);
    if (!waiting) fadeFrom(band, enterMotion(band), 0.0);
    setDesign(restKernel<T>(*this, band), to.section);
    points[static_cast<std::size_t>(band)] = to.at;
    setEnding(band, true, true);
    if (waiting && reenters) reentering |= 1u << band;
    nextSide = side ? nextSide | 1u << band : nextSide & ~(1u << band);
}

template <typename T>
void BandChain::glideIn(int band, const BandDesign<T>& through, const BandDesign<T>& to, bool side)
{
    DesignPoint passing = to.at;
    passing.gainDb = 0.0;
    setDesign(restKernel<T>(*this, band), through.section);
    points[static_cast<std::size_t>(band)] = passing;
    setSide(band, side);
    setEnding(band, false, false);
    startAfresh(band);
    const Now now = still(band, 1.0);
    setDesign(restKernel<T>(*this, band), to.section);
    points[static_cast<std::size_t>(band)] = to.at;
    glideFrom(band, now, 1.0);
}

template <typename T>
void BandChain::glideOut(int band, const BandDesign<T>& through)
{
    const Now now = enterMotion(band);
    setDesign(restKernel<T>(*this, band), through.section);
    points[static_cast<std::size_t>(band)] = through.at;
    setEnding(band, true, false);
    glideFrom(band, now, 0.0);
}

void BandChain::fadeOut(int band)
{
    fadeFrom(band, enterMotion(band), 0.0);
    setEnding(band, true, false);
}

template <typename T>
void BandChain::setAtOnce(int band, const BandDesign<T>& to, bool side, bool freshMemory)
{
    const unsigned bit = 1u << band;
    setDesign(restKernel<T>(*this, band), to.section);
    points[static_cast<std::size_t>(band)] = to.at;
    if (freshMemory) {
        startAfresh(band);
        moving &= ~bit;
    }
    setSide(band, side);
    running |= bit;
}

void BandChain::stopAtOnce(int band)
{
    const unsigned bit = 1u << band;
    running &= ~bit;
    moving &= ~bit;
    setEnding(band, false, false);
}

template void BandChain::glideTo(int, const BandDesign<double>&);
template void BandChain::glideTo(int, const BandDesign<float>&);
template void BandChain::fadeIn(int, const BandDesign<double>&, bool);
template void BandChain::fadeIn(int, const BandDesign<float>&, bool);
template void BandChain::glideIn(int, const BandDesign<float>&, const BandDesign<float>&, bool);
template void BandChain::glideOut(int, const BandDesign<float>&);
template void BandChain::fadeOutAndRestart(int, const BandDesign<double>&, bool);
template void BandChain::fadeOutAndRestart(int, const BandDesign<float>&, bool);
template void BandChain::setAtOnce(int, const BandDesign<double>&, bool, bool);
template void BandChain::setAtOnce(int, const BandDesign<float>&, bool, bool);

void BandChain::settleAndClear()
{
    for (int band = 0; band < kBandCount; ++band) {
        const unsigned bit = 1u << band;
        if (has(stopping, band)) {
            running &= ~bit;
            if (has(switching, band)) {
                onSide = (onSide & ~bit) | (nextSide & bit);
                running |= bit;
            }
        }
    }
    // The biases go on from wherever the glides took them.
    if (has(moving, 0)) band1.bias = gliding1.bias;
    if (has(moving, 3)) band4.bias = gliding4.bias;
    moving = stopping = switching = reentering = 0;
    band1.clearMemory();
    band2.clearMemory();
    band3.clearMemory();
    band4.clearMemory();
    useBuffers(mid_, side_);
}

void BandChain::clearNonFiniteMemory()
{
    const auto clear = [this](int band, auto& rest, auto& gliding) {
        if (!runs(band)) return;
        if (has(moving, band)) {
            gliding.clearNonFiniteMemory();
        } else {
            rest.clearNonFiniteMemory();
        }
    };
    clear(0, band1, gliding1);
    clear(1, band2, gliding2);
    clear(2, band3, gliding3);
    clear(3, band4, gliding4);
}

void BandChain::finishMotions()
{
    for (int band = 0; band < kBandCount; ++band) {
        const auto index = static_cast<std::size_t>(band);
        if (!has(moving, band) || remaining[index] > 0) continue;
        const unsigned bit = 1u << band;
        Motion& m = motions[index];
        if (m.done < m.length) {
            ++m.line;
            m.lineStart = m.lineEnd;
            m.lineEnd = designOnPath(band, m.line + 1);
            setLine(band);
            continue;
        }
        if (has(stopping, band)) {
            stopping &= ~bit;
            if (has(switching, band)) {
                switching &= ~bit;
                onSide = (onSide & ~bit) | (nextSide & bit);
                buffers[index] = has(onSide, band) ? side_ : mid_;
                const bool reenters = has(reentering, band);
                reentering &= ~bit;
                startAfresh(band);
                Now now = still(band, 0.0);
                SectionCoefficients<float> through{};
                now.point.gainDb = 0.0;
                if (reenters && bellSectionAt(now.point, through)) {
                    // From silence as the bell at 0 dB, which passes its input.
                    now.coefficients = widened(through);
                    now.wet = 1.0;
                    GlidingPeaking& g = band == 1 ? gliding2 : gliding3;
                    g.holdAt(through, 1.0f);
                    glideFrom(band, now, 1.0);
                } else {
                    fadeFrom(band, still(band, 0.0), 1.0);
                }
            } else {
                running &= ~bit;
                moving &= ~bit;
            }
            continue;
        }
        if (band == 0 || band == 3) {
            ButterworthKernel& rest = band == 0 ? band1 : band4;
            GlidingButterworth& g = band == 0 ? gliding1 : gliding4;
            // Where no Direct Form II memory holds the history, the band
            // goes on in Direct Form I with its new design, and tries again
            // a little later, when its history has moved on.
            if (!rest.takeHistory(g.history())) {
                g.holdAt(coefficientsOf<ButterworthKernel, double>(rest), 1.0);
                const Now now = still(band, 1.0);
                startMotion(band, now, 1.0, GlideLengths::atRate(kRetrySamples, rate), 1, now.coefficients, now.point);
                continue;
            }
            rest.bias = g.bias;
        } else {
            PeakingKernel& rest = band == 1 ? band2 : band3;
            const GlidingPeaking& g = band == 1 ? gliding2 : gliding3;
            rest.x1 = g.x1;
            rest.x2 = g.x2;
            rest.y1 = g.y1;
            rest.y2 = g.y2;
        }
        moving &= ~bit;
    }
}

void BandChain::runAtRest(int first, int count)
{
    const unsigned set = running & 0xFu;
    Kernels<AtRest> kernels{band1, band2, band3, band4,
                            {buffers[0] + first, buffers[1] + first, buffers[2] + first, buffers[3] + first}};
    if (!(set == 15u && runLinkedBands(kernels, count))) kRunnersAtRest[set](kernels, count);
    band1 = kernels.band1;
    band2 = kernels.band2;
    band3 = kernels.band3;
    band4 = kernels.band4;
}

namespace {

// The gliding bands over a stretch, each kernel in the variant of Set.
template <class Set>
void glide(BandChain& chain, int first, int count)
{
    Kernels<Set> kernels{{chain.gliding1},
                         {chain.gliding2},
                         {chain.gliding3},
                         {chain.gliding4},
                         {chain.buffers[0] + first, chain.buffers[1] + first, chain.buffers[2] + first,
                          chain.buffers[3] + first}};
    // Each band alone over the stretch, in band order, which gives the
    // result of the skewed loop: a glide's work per sample, not the latency
    // of its recursion, sets its speed, and running the gliding bands side by
    // side in the skewed or the linked loop gained under 5 % (see the
    // performance notes).
    const auto alone = [&](int band, auto& rest, auto& gliding) {
        if (!chain.runs(band)) return;
        float* samples = kernels.buffers[band];
        if (chain.has(chain.moving, band)) {
            runAlone(gliding, samples, count);
        } else {
            runAlone(rest, samples, count);
        }
    };
    alone(0, chain.band1, kernels.band1);
    alone(1, chain.band2, kernels.band2);
    alone(2, chain.band3, kernels.band3);
    alone(3, chain.band4, kernels.band4);
    chain.gliding1 = kernels.band1;
    chain.gliding2 = kernels.band2;
    chain.gliding3 = kernels.band3;
    chain.gliding4 = kernels.band4;
}

}  // namespace

// A stretch in which any moving band fades runs every gliding band's fading
// step; one with none runs the steady steps, which leave the mix out.
void BandChain::runMoving(int first, int count)
{
    const bool fades = (has(moving, 0) && gliding1.fades()) || (has(moving, 1) && gliding2.fades()) ||
                       (has(moving, 2) && gliding3.fades()) || (has(moving, 3) && gliding4.fades());
    if (fades) {
        glide<Fading>(*this, first, count);
    } else {
        glide<Gliding>(*this, first, count);
    }
    for (int band = 0; band < kBandCount; ++band) {
        if (!has(moving, band)) continue;
        remaining[static_cast<std::size_t>(band)] -= count;
        motions[static_cast<std::size_t>(band)].done += count;
    }
    // The bias flips once a sample, in a glide as at rest.
    if (count % 2 != 0) {
        if (has(moving, 0)) gliding1.bias = -gliding1.bias;
        if (has(moving, 3)) gliding4.bias = -gliding4.bias;
    }
}

void BandChain::run(int count)
{
    int done = 0;
    while (done < count) {
        finishMotions();
        if (running == 0) return;
        if ((moving & running) == 0) {
            runAtRest(done, count - done);
            return;
        }
        int stretch = count - done;
        for (int band = 0; band < kBandCount; ++band) {
            if (has(moving, band) && runs(band)) stretch = std::min(stretch, remaining[static_cast<std::size_t>(band)]);
        }
        runMoving(done, stretch);
        done += stretch;
    }
    // A motion that ended with the block ends now, so that a change before
    // the next block finds the band where the motion left it.
    finishMotions();
}

}  // namespace quorbel
