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

#include "SoundEnginePlugin/ButterworthHistory.h"
#include "SoundEnginePlugin/LinkedBandChain.h"
#include "SoundEnginePlugin/PathDesigns.h"
#include "SoundEnginePlugin/RestingBands.h"
#include "SoundEnginePlugin/SectionPair.h"
#include "filters/ChannelState.h"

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

using AllBands = std::make_integer_sequence<int, kBandCount>;

// The first two bands of a kind share a vector when both run.
template <unsigned Running, BandKind Kind>
constexpr bool kPaired = countOf(Kind) >= 2 && BandChain::runsIn(Running, nthOf(Kind, 0)) &&
                         BandChain::runsIn(Running, nthOf(Kind, 1));

template <unsigned Running, int Band>
[[gnu::always_inline]] inline float& sampleOf(RestingBands& bands, int step)
{
    return bands.buffers[Band][step - stageOf(Running, Band) * kSkew];
}

template <unsigned Running, int Band>
[[gnu::always_inline]] inline void stepBand(RestingBands& bands, int step)
{
    if constexpr (BandChain::runsIn(Running, Band)) {
        float& sample = sampleOf<Running, Band>(bands, step);
        sample = bands.section<Band>().stepSample(sample);
    }
}

// Where the skew reaches past either end of the block, a band works only
// when its sample lies inside it.
template <unsigned Running, int Band>
[[gnu::always_inline]] inline void stepBandAtEdge(RestingBands& bands, int step, int count)
{
    const int index = step - stageOf(Running, Band) * kSkew;
    if (index >= 0 && index < count) stepBand<Running, Band>(bands, step);
}

template <unsigned Running, int... Band>
[[gnu::always_inline]] inline void edgeStep(RestingBands& bands, int step, int count,
                                            std::integer_sequence<int, Band...>)
{
    (stepBandAtEdge<Running, Band>(bands, step, count), ...);
}

// The first `lag` steps of a block that holds at least `lag` samples: a band
// works from the step that brings its first sample on, which for each step
// is known when compiling, so the steps run without a test.
template <unsigned Running, int Band, int Step>
[[gnu::always_inline]] inline void stepIfStarted(RestingBands& bands)
{
    if constexpr (BandChain::runsIn(Running, Band) && Step >= stageOf(Running, Band) * kSkew) {
        stepBand<Running, Band>(bands, Step);
    }
}

template <unsigned Running, int Step, int... Band>
[[gnu::always_inline]] inline void startingStep(RestingBands& bands, std::integer_sequence<int, Band...>)
{
    (stepIfStarted<Running, Band, Step>(bands), ...);
}

template <unsigned Running, int... Steps>
[[gnu::always_inline]] inline void startingSteps(RestingBands& bands, std::integer_sequence<int, Steps...>)
{
    (startingStep<Running, Steps>(bands, AllBands{}), ...);
}

// And the `lag` steps after the last full one: step count + Beyond, in which
// a band still works while its samples last.
template <unsigned Running, int Band, int Beyond>
[[gnu::always_inline]] inline void stepIfUnfinished(RestingBands& bands, int count)
{
    if constexpr (BandChain::runsIn(Running, Band) && Beyond < stageOf(Running, Band) * kSkew) {
        stepBand<Running, Band>(bands, count + Beyond);
    }
}

template <unsigned Running, int Beyond, int... Band>
[[gnu::always_inline]] inline void finishingStep(RestingBands& bands, int count, std::integer_sequence<int, Band...>)
{
    (stepIfUnfinished<Running, Band, Beyond>(bands, count), ...);
}

template <unsigned Running, int... Beyond>
[[gnu::always_inline]] inline void finishingSteps(RestingBands& bands, [[maybe_unused]] int count,
                                                  std::integer_sequence<int, Beyond...>)
{
    (finishingStep<Running, Beyond>(bands, count, AllBands{}), ...);
}

// The pair of a kind's first two bands, when both run; otherwise nothing.
template <unsigned Running, BandKind Kind, class Pair>
struct MaybePair {
    explicit MaybePair(RestingBands&) {}
    void store(RestingBands&) const {}
};
template <unsigned Running, BandKind Kind, class Pair>
struct PairOf {
    static constexpr int kFirst = nthOf(Kind, 0);
    static constexpr int kSecond = nthOf(Kind, 1);
    Pair pair;
    explicit PairOf(RestingBands& bands) : pair(Pair::of(bands.section<kFirst>(), bands.section<kSecond>())) {}
    void store(RestingBands& bands) const { pair.store(bands.section<kFirst>(), bands.section<kSecond>()); }
};
template <unsigned Running, BandKind Kind, class Pair>
using PairIfBoth = std::conditional_t<kPaired<Running, Kind>, PairOf<Running, Kind, Pair>, MaybePair<Running, Kind, Pair>>;

// Band `Band`'s part of a step in the middle: its own step, the pair's when
// it is the first of a pair, nothing when it is the second.
template <unsigned Running, int Band, class Butterworth, class Bells>
[[gnu::always_inline]] inline void stepInPair(RestingBands& bands, Butterworth& butterworth, Bells& bells, int step)
{
    constexpr BandKind kind = kindOf(Band);
    constexpr int second = nthOf(kind, 1);
    if constexpr (kPaired<Running, kind> && Band == nthOf(kind, 0)) {
        if constexpr (kind == BandKind::Butterworth) {
            butterworth.pair.step(sampleOf<Running, Band>(bands, step), sampleOf<Running, second>(bands, step));
        } else {
            bells.pair.step(sampleOf<Running, Band>(bands, step), sampleOf<Running, second>(bands, step));
        }
    } else if constexpr (!(kPaired<Running, kind> && Band == second)) {
        stepBand<Running, Band>(bands, step);
    }
}

// One step in the middle: each band in table order.
template <unsigned Running, class Butterworth, class Bells, int... Band>
[[gnu::always_inline]] inline void fullStep(RestingBands& bands, Butterworth& butterworth, Bells& bells, int step,
                                            std::integer_sequence<int, Band...>)
{
    (stepInPair<Running, Band>(bands, butterworth, bells, step), ...);
}

// The steps from `first` to `last` - 1, in which every running band has its
// sample inside the block. Four steps a round: a Butterworth band's memory
// moves one place a step, so that after four its values are back in the
// registers they started in.
template <unsigned Running>
[[gnu::always_inline]] inline void fullSteps(RestingBands& bands, int first, int last)
{
    PairIfBoth<Running, BandKind::Butterworth, ButterworthPair> butterworth(bands);
    PairIfBoth<Running, BandKind::Peaking, BellPair> bells(bands);
#pragma GCC unroll 4
    for (int step = first; step < last; ++step) fullStep<Running>(bands, butterworth, bells, step, AllBands{});
    butterworth.store(bands);
    bells.store(bands);
}

template <unsigned Running>
void runSkewed(RestingBands& bands, int count)
{
    // The empty set of bands, never run, has no lag either.
    constexpr int lag = Running == 0 ? 0 : (stageOf(Running, kBandCount) - 1) * kSkew;
    if (count >= lag) {
        startingSteps<Running>(bands, std::make_integer_sequence<int, lag>{});
        fullSteps<Running>(bands, lag, count);
        finishingSteps<Running>(bands, count, std::make_integer_sequence<int, lag>{});
    } else {
        // A stretch shorter than the skew: every step tests which bands have
        // a sample inside it.
        for (int step = 0; step < count + lag; ++step) edgeStep<Running>(bands, step, count, AllBands{});
    }
}

using Runner = void (*)(RestingBands&, int);

template <unsigned... Running>
constexpr std::array<Runner, sizeof...(Running)> runnersFor(std::integer_sequence<unsigned, Running...>)
{
    return {&runSkewed<Running>...};
}

// One loop for each set of running bands at rest; the empty set is never run.
constexpr auto kRunnersAtRest = runnersFor(std::make_integer_sequence<unsigned, kAllBands + 1>{});

// One band alone over a stretch of its buffer, at rest or moving, worked on
// in place: a section that was just aimed, or just came to rest, had its
// values written one by one, which a copy of it as a whole would wait for;
// with no alias between the section and the samples its values stay in
// registers.
template <class Section>
[[gnu::noinline]] void runResting(Section& __restrict section, float* __restrict samples, int count)
{
    for (int i = 0; i < count; ++i) samples[i] = section.stepSample(samples[i]);
}
template <bool Fading, typename T>
[[gnu::noinline]] void runMovingAlone(MovingSection<T>& __restrict section, float* __restrict samples, int count)
{
    for (int i = 0; i < count; ++i) samples[i] = section.template stepSample<Fading>(samples[i]);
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

// 1 / n, the division done when compiling for the lengths most glides
// have: a change's bookkeeping waits on it.
struct Reciprocals {
    static constexpr int kCount = 1024;
    double of[kCount];
    constexpr Reciprocals() : of{}
    {
        for (int n = 1; n < kCount; ++n) of[n] = 1.0 / n;
    }
};
constexpr Reciprocals kReciprocals{};

double reciprocalOf(int n) { return n > 0 && n < Reciprocals::kCount ? kReciprocals.of[n] : 1.0 / n; }

using Line = SectionCoefficients<double>;

Line plus(const Line& a, const Line& b) { return {a.b0 + b.b0, a.b1 + b.b1, a.b2 + b.b2, a.a1 + b.a1, a.a2 + b.a2}; }
Line minus(const Line& a, const Line& b) { return {a.b0 - b.b0, a.b1 - b.b1, a.b2 - b.b2, a.a1 - b.a1, a.a2 - b.a2}; }
Line times(const Line& a, double s) { return {a.b0 * s, a.b1 * s, a.b2 * s, a.a1 * s, a.a2 * s}; }
double dot(const Line& a, const Line& b) { return a.b0 * b.b0 + a.b1 * b.b1 + a.b2 * b.b2 + a.a1 * b.a1 + a.a2 * b.a2; }

// A moving section takes its history from the band at rest.
void takeHistoryFrom(ChainBand<BandKind::Butterworth>& band) { band.moving.history = historyOf(band.rest); }
void takeHistoryFrom(ChainBand<BandKind::Peaking>& band) { band.moving.history = band.rest.memory; }

// The kind of band a design in this precision is for.
template <typename T>
constexpr BandKind kindFor()
{
    return std::is_same_v<T, double> ? BandKind::Butterworth : BandKind::Peaking;
}

template <typename T>
bool sameValue(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
template <typename T>
bool sameDesign(const SectionCoefficients<T>& a, const SectionCoefficients<T>& b)
{
    return sameValue(a.b0, b.b0) && sameValue(a.b1, b.b1) && sameValue(a.b2, b.b2) && sameValue(a.a1, b.a1) &&
           sameValue(a.a2, b.a2);
}

template <std::size_t... Band>
RestingBands restingBandsOf(const ChainBands& bands, const std::array<float*, kBandCount>& buffers, int first,
                            std::index_sequence<Band...>)
{
    return {{std::get<Band>(bands).rest...}, {(buffers[Band] + first)...}};
}
template <std::size_t... Band>
void storeResting(ChainBands& bands, const RestingBands& resting, std::index_sequence<Band...>)
{
    ((std::get<Band>(bands).rest = std::get<Band>(resting.sections)), ...);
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
    visitBand(bands, band, [&now](const auto& b) { now.coefficients = widened(b.rest.c); });
    return now;
}

BandChain::Now BandChain::enterMotion(int band)
{
    const auto index = static_cast<std::size_t>(band);
    if (!has(moving, band)) {
        moving |= 1u << band;
        const Now now = still(band, 1.0);
        // Only the history: every caller starts a motion from `now` at once,
        // which sets the section's line and weight.
        visitBand(bands, band, [](auto& b) { takeHistoryFrom(b); });
        return now;
    }
    const Motion& m = motions[index];
    Now now{};
    now.still = false;
    visitBand(bands, band, [&](const auto& b) {
        const auto& g = b.moving;
        const double t = static_cast<double>(g.glide.samples) * static_cast<double>(g.glide.perSample);
        const double speed = m.weight.slopeAt(t) * static_cast<double>(g.glide.perSample);
        now.coefficients = widened(g.now());
        now.velocity = times(widened(g.glide.step), speed);
        now.wet = static_cast<double>(g.shareNow());
        now.wetVelocity = static_cast<double>(g.fade.step) * speed;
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
    if (kindOf(band) == BandKind::Butterworth) {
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
    // The line's ends from the values at hand rather than read back from the
    // motion just written, which waits for the stores; a path of one design
    // is its one line, and keeps no ends in the motion.
    const Line start = now.coefficients;
    Line lineEnd = end;
    if (designs > 1) {
        m.end = end;
        m.start = m.lineStart = start;
        lineEnd = designOnPath(band, 1);
        m.lineEnd = lineEnd;
    }
    // The weight's first slope keeps the speed the band had, as far as it
    // lies along the new path, up to the steepest the weight allows; a band
    // that was still starts still (the zeros of its speed make the slope 0,
    // or NaN on a path of no length, taken as 0 too).
    const double wetDirection = wet - now.wet;
    if (now.still) {
        m.weight.slope = 0.0;
    } else {
        const Line direction = times(minus(lineEnd, start), designs);
        const double slope = (dot(now.velocity, direction) + now.wetVelocity * wetDirection) * length /
                             (dot(direction, direction) + wetDirection * wetDirection);
        m.weight.slope = slope > 0.0 ? std::min(slope, GlideWeight::kSteepest) : 0.0;
    }
    visitBand(bands, band, [&](auto& b) {
        using T = typename std::decay_t<decltype(b)>::Value;
        SectionGlide<T>& g = b.moving.glide;
        g.samples = T(0);
        g.perSample = static_cast<T>(reciprocalOf(length));
        g.slope = static_cast<T>(m.weight.slope);
        g.curve2 = static_cast<T>(m.weight.curve2());
        g.curve3 = static_cast<T>(m.weight.curve3());
        b.moving.fade = {static_cast<T>(now.wet), static_cast<T>(wetDirection)};
        if (designs == 1) {
            // The one line, as setLine would set it (its slope times 1 is itself).
            g.start = narrowed<T>(start);
            g.step = narrowed<T>(minus(lineEnd, start));
            g.origin = T(0);
        }
    });
    if (designs == 1) {
        remaining[static_cast<std::size_t>(band)] = length;
    } else {
        setLine(band);
    }
}

// The band's line as its section runs it, start + w step, until the weight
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
            visitBand(bands, band, [&](auto& b) {
                using T = typename std::decay_t<decltype(b)>::Value;
                SectionGlide<T>& g = b.moving.glide;
                g.start = narrowed<T>(m.lineStart);
                g.step = narrowed<T>(delta);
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
    visitBand(bands, band, [&end](const auto& b) { end = widened(b.rest.c); });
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

// Silence in the memory, the bias of a new band, and a moving section that
// holds the same, its output's share 0; the band's coefficients are already
// its own.
void BandChain::startAfresh(int band)
{
    visitBand(bands, band, [](auto& b) {
        b.rest.memory.clear();
        b.moving.holdAt(b.rest.c, 0);
        b.moving.history.clear();
        if constexpr (std::decay_t<decltype(b)>::kKind == BandKind::Butterworth) {
            b.rest.memory.bias = filters::kInitialAlternatingBias;
        }
    });
    running |= 1u << band;
    moving |= 1u << band;
}

namespace {

// The band's own design, which it runs at rest and a glide ends on, and
// where it sits.
template <typename T>
void setDesign(BandChain& chain, int band, const BandDesign<T>& to)
{
    visitBand(chain.bands, band, [&to](auto& b) {
        if constexpr (std::decay_t<decltype(b)>::kKind == kindFor<T>()) b.rest.c = to.section;
    });
    chain.points[static_cast<std::size_t>(band)] = to.at;
}

template <typename T>
bool hasDesign(BandChain& chain, int band, const BandDesign<T>& d)
{
    bool same = false;
    visitBand(chain.bands, band, [&](const auto& b) {
        if constexpr (std::decay_t<decltype(b)>::kKind == kindFor<T>()) same = sameDesign(b.rest.c, d.section);
    });
    return same;
}

}  // namespace

template <typename T>
void BandChain::glideTo(int band, const BandDesign<T>& to)
{
    // At rest on this design, or on the way to it: nothing to start.
    if (!has(stopping, band) && hasDesign(*this, band, to)) return;
    const Now now = enterMotion(band);
    setDesign(*this, band, to);
    if constexpr (kindFor<T>() == BandKind::Peaking) {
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
    setDesign(*this, band, to);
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
    setDesign(*this, band, to);
    setEnding(band, true, true);
    if (waiting && reenters) reentering |= 1u << band;
    nextSide = side ? nextSide | 1u << band : nextSide & ~(1u << band);
}

template <typename T>
void BandChain::glideIn(int band, const BandDesign<T>& through, const BandDesign<T>& to, bool side)
{
    DesignPoint passing = to.at;
    passing.gainDb = 0.0;
    setDesign(*this, band, through);
    points[static_cast<std::size_t>(band)] = passing;
    setSide(band, side);
    setEnding(band, false, false);
    startAfresh(band);
    const Now now = still(band, 1.0);
    setDesign(*this, band, to);
    glideFrom(band, now, 1.0);
}

template <typename T>
void BandChain::glideOut(int band, const BandDesign<T>& through)
{
    const Now now = enterMotion(band);
    setDesign(*this, band, through);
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
    setDesign(*this, band, to);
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
    moving = stopping = switching = reentering = 0;
    for (int band = 0; band < kBandCount; ++band) visitBand(bands, band, [](auto& b) { b.rest.memory.clear(); });
    useBuffers(mid_, side_);
}

void BandChain::clearNonFiniteMemory()
{
    for (int band = 0; band < kBandCount; ++band) {
        if (!runs(band)) continue;
        const bool moves = has(moving, band);
        visitBand(bands, band, [moves](auto& b) {
            if (moves) {
                if (!b.moving.history.finite()) b.moving.history.clear();
            } else if (!b.rest.memory.finite()) {
                b.rest.memory.clear();
            }
        });
    }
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
                    visitBand(bands, band, [&through](auto& b) {
                        if constexpr (std::decay_t<decltype(b)>::kKind == BandKind::Peaking) b.moving.holdAt(through, 1.0f);
                    });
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
        // Where no Direct Form II memory holds a Butterworth band's history,
        // the band goes on in Direct Form I with its new design, and tries
        // again a little later, when its history has moved on.
        bool atRest = true;
        visitBand(bands, band, [&atRest](auto& b) {
            if constexpr (std::decay_t<decltype(b)>::kKind == BandKind::Butterworth) {
                atRest = takeHistory(b.rest, b.moving.history);
                if (!atRest) b.moving.holdAt(b.rest.c, 1.0);
            } else {
                b.rest.memory = b.moving.history;
            }
        });
        if (!atRest) {
            const Now now = still(band, 1.0);
            startMotion(band, now, 1.0, GlideLengths::atRate(kRetrySamples, rate), 1, now.coefficients, now.point);
            continue;
        }
        moving &= ~bit;
    }
}

void BandChain::runAtRest(int first, int count)
{
    const unsigned set = running & kAllBands;
    RestingBands resting = restingBandsOf(bands, buffers, first, std::make_index_sequence<kBandCount>{});
    if (!(set == kAllBands && runLinkedBands(resting, count))) kRunnersAtRest[set](resting, count);
    storeResting(bands, resting, std::make_index_sequence<kBandCount>{});
}

namespace {

// The moving bands over a stretch, and those at rest among them: each band
// alone over the stretch, in band order, which gives the result of the
// skewed loop. Running the moving bands side by side in the skewed or the
// linked loop gained under 5 % (see the performance notes).
template <bool Fading>
void runEachAlone(BandChain& chain, int first, int count)
{
    for (int band = 0; band < kBandCount; ++band) {
        if (!chain.runs(band)) continue;
        float* samples = chain.buffers[static_cast<std::size_t>(band)] + first;
        const bool moves = chain.has(chain.moving, band);
        visitBand(chain.bands, band, [&](auto& b) {
            if (moves) {
                runMovingAlone<Fading>(b.moving, samples, count);
            } else {
                runResting(b.rest, samples, count);
            }
        });
    }
}

}  // namespace

// A stretch in which any moving band fades runs every moving band's fading
// step; one with none runs the steady steps, which leave the mix out.
void BandChain::runMoving(int first, int count)
{
    bool fades = false;
    for (int band = 0; band < kBandCount; ++band) {
        if (has(moving, band)) visitBand(bands, band, [&fades](const auto& b) { fades = fades || b.moving.fades(); });
    }
    if (fades) {
        runEachAlone<true>(*this, first, count);
    } else {
        runEachAlone<false>(*this, first, count);
    }
    for (int band = 0; band < kBandCount; ++band) {
        if (!has(moving, band)) continue;
        remaining[static_cast<std::size_t>(band)] -= count;
        motions[static_cast<std::size_t>(band)].done += count;
        // The bias flips once a sample, in a glide as at rest.
        if (count % 2 != 0) {
            visitBand(bands, band, [](auto& b) {
                if constexpr (std::decay_t<decltype(b)>::kKind == BandKind::Butterworth) {
                    b.rest.memory.bias = -b.rest.memory.bias;
                }
            });
        }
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
