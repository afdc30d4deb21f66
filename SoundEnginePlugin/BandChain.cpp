// The band chain's per-sample loop. Each band is a recursion whose latency,
// not its arithmetic, sets its speed: run one after another, four bands cost
// the sum of four latencies per frame. Here the running bands share one loop
// and are skewed: in step i, the k-th running band works on sample
// i - k * kSkew of its buffer, a sample the band before it finished kSkew
// steps earlier. The bands' work within one step is independent, so their
// latencies overlap, while every band still takes its samples in order and
// every sample still meets the bands in band order. When both Butterworth
// bands run, or both peaking bands, the two share one vector, a band per lane.
// When all four bands run, LinkedBandChain does the same with a shorter skew.

#include "SoundEnginePlugin/BandChain.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "SoundEnginePlugin/BandKernelSets.h"
#include "SoundEnginePlugin/LinkedBandChain.h"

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

// One loop for each set of running bands, at rest and gliding; the empty set
// is never run.
using BandSets = std::make_integer_sequence<unsigned, 1u << BandChain::kBandCount>;
constexpr auto kRunnersAtRest = runnersFor<AtRest>(BandSets{});
template <class Set>
constexpr auto kGlidingRunners = runnersFor<Set>(BandSets{});

// One band alone over a stretch of its buffer.
template <class Kernel>
void runAlone(Kernel& kernel, float* samples, int count)
{
    Kernel k = kernel;
    for (int i = 0; i < count; ++i) samples[i] = k.step(samples[i]);
    kernel = k;
}

// The step that takes `from` to `to` in kGlideSamples samples.
template <typename T, class Design>
SectionCoefficients<T> stepToward(const SectionCoefficients<T>& from, const Design& to)
{
    constexpr T scale = T(1) / T(BandChain::kGlideSamples);
    return {(to.b0 - from.b0) * scale, (to.b1 - from.b1) * scale, (to.b2 - from.b2) * scale,
            (to.a1 - from.a1) * scale, (to.a2 - from.a2) * scale};
}

template <class Kernel, typename T>
SectionCoefficients<T> coefficientsOf(const Kernel& k)
{
    return {k.b0, k.b1, k.b2, k.a1, k.a2};
}

}  // namespace

void BandChain::useBuffers(float* mid, float* side)
{
    mid_ = mid;
    side_ = side;
    for (int band = 0; band < kBandCount; ++band) buffers[static_cast<std::size_t>(band)] = has(onSide, band) ? side : mid;
}

// A band that starts to move takes its coefficients and history from its
// kernel at rest; one already moving starts a new line from where it is.
void BandChain::enterMotion(int band)
{
    const bool entering = !has(moving, band);
    moving |= 1u << band;
    if (band == 0 || band == 3) {
        const ButterworthKernel& rest = band == 0 ? band1 : band4;
        GlidingButterworth& g = band == 0 ? gliding1 : gliding4;
        if (!entering) {
            g.startAt(g.now());
            return;
        }
        g.startAt(coefficientsOf<ButterworthKernel, double>(rest));
        g.setHistory(rest.history());
        g.bias = rest.bias;
        g.wet = 1.0;
    } else {
        const PeakingKernel& rest = band == 1 ? band2 : band3;
        GlidingPeaking& g = band == 1 ? gliding2 : gliding3;
        if (!entering) {
            g.startAt(g.now());
            return;
        }
        g.startAt(coefficientsOf<PeakingKernel, float>(rest));
        g.x1 = rest.x1;
        g.x2 = rest.x2;
        g.y1 = rest.y1;
        g.y2 = rest.y2;
        g.wet = 1.0f;
    }
}

// A moving band's line, from where it starts to the design its kernel now
// holds, and its share of the output to `targetWet`, over a glide.
void BandChain::aimMotion(int band, float targetWet)
{
    remaining[static_cast<std::size_t>(band)] = kGlideSamples;
    if (band == 0 || band == 3) {
        GlidingButterworth& g = band == 0 ? gliding1 : gliding4;
        g.delta = stepToward(g.from, band == 0 ? band1 : band4);
        g.wetDelta = (static_cast<double>(targetWet) - g.wet) * (1.0 / kGlideSamples);
    } else {
        GlidingPeaking& g = band == 1 ? gliding2 : gliding3;
        g.delta = stepToward(g.from, band == 1 ? band2 : band3);
        g.wetDelta = (targetWet - g.wet) * (1.0f / kGlideSamples);
    }
}

void BandChain::setEnding(int band, bool stops, bool moves, bool passes)
{
    const unsigned bit = 1u << band;
    stopping = stops ? stopping | bit : stopping & ~bit;
    switching = moves ? switching | bit : switching & ~bit;
    passing = passes ? passing | bit : passing & ~bit;
}

// Silence in the memory, the bias of a new band, and a gliding section that
// holds the same; the band's coefficients are already its kernel's.
void BandChain::startAfresh(int band)
{
    switch (band) {
    case 0:
    case 3: {
        ButterworthKernel& rest = band == 0 ? band1 : band4;
        rest.clearMemory();
        rest.bias = filters::kInitialAlternatingBias;
        GlidingButterworth& g = band == 0 ? gliding1 : gliding4;
        g.startAt(coefficientsOf<ButterworthKernel, double>(rest));
        g.setHistory({0.0, 0.0, 0.0, 0.0});
        g.bias = rest.bias;
        g.wet = 0.0;
        break;
    }
    default: {
        PeakingKernel& rest = band == 1 ? band2 : band3;
        rest.clearMemory();
        GlidingPeaking& g = band == 1 ? gliding2 : gliding3;
        g.startAt(coefficientsOf<PeakingKernel, float>(rest));
        g.x1 = g.x2 = g.y1 = g.y2 = 0.0f;
        g.wet = 0.0f;
        break;
    }
    }
    running |= 1u << band;
    moving |= 1u << band;
}

namespace {

void setDesign(ButterworthKernel& kernel, const filters::SosStage& to) { kernel.setCoefficients(to); }
void setDesign(PeakingKernel& kernel, const PeakingSection& to) { kernel.setCoefficients(to); }

template <class Design>
auto& restKernel(BandChain& chain, int band)
{
    if constexpr (std::is_same_v<Design, filters::SosStage>) {
        return band == 0 ? chain.band1 : chain.band4;
    } else {
        return band == 1 ? chain.band2 : chain.band3;
    }
}

}  // namespace

// Each change takes the band's coefficients and history first, from the
// design it runs now, then gives its kernel the design it goes to.
template <class Design>
void BandChain::glideTo(int band, const Design& to)
{
    enterMotion(band);
    setDesign(restKernel<Design>(*this, band), to);
    setEnding(band, false, false, false);
    aimMotion(band, 1.0f);
}

template <class Design>
void BandChain::fadeIn(int band, const Design& to, bool side)
{
    setDesign(restKernel<Design>(*this, band), to);
    setSide(band, side);
    setEnding(band, false, false, false);
    startAfresh(band);
    aimMotion(band, 1.0f);
}

template <class Design>
void BandChain::fadeOutAndMove(int band, const Design& to)
{
    enterMotion(band);
    setDesign(restKernel<Design>(*this, band), to);
    setEnding(band, true, true, false);
    aimMotion(band, 0.0f);
}

template <class Design>
void BandChain::glideIn(int band, const Design& through, const Design& to, bool side)
{
    setDesign(restKernel<Design>(*this, band), through);
    setSide(band, side);
    setEnding(band, false, false, false);
    startAfresh(band);
    if (band == 0 || band == 3) {
        (band == 0 ? gliding1 : gliding4).wet = 1.0;
    } else {
        (band == 1 ? gliding2 : gliding3).wet = 1.0f;
    }
    setDesign(restKernel<Design>(*this, band), to);
    aimMotion(band, 1.0f);
}

template <class Design>
void BandChain::glideOut(int band, const Design& through)
{
    enterMotion(band);
    setDesign(restKernel<Design>(*this, band), through);
    setEnding(band, true, false, true);
    aimMotion(band, 1.0f);
}

void BandChain::fadeOut(int band)
{
    enterMotion(band);
    setEnding(band, true, false, false);
    aimMotion(band, 0.0f);
}

template <class Design>
void BandChain::setAtOnce(int band, const Design& to, bool side, bool freshMemory)
{
    const unsigned bit = 1u << band;
    setDesign(restKernel<Design>(*this, band), to);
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
    setEnding(band, false, false, false);
}

template void BandChain::glideTo(int, const filters::SosStage&);
template void BandChain::glideTo(int, const PeakingSection&);
template void BandChain::fadeIn(int, const filters::SosStage&, bool);
template void BandChain::fadeIn(int, const PeakingSection&, bool);
template void BandChain::glideIn(int, const PeakingSection&, const PeakingSection&, bool);
template void BandChain::glideOut(int, const PeakingSection&);
template void BandChain::fadeOutAndMove(int, const filters::SosStage&);
template void BandChain::fadeOutAndMove(int, const PeakingSection&);
template void BandChain::setAtOnce(int, const filters::SosStage&, bool, bool);
template void BandChain::setAtOnce(int, const PeakingSection&, bool, bool);

void BandChain::settleAndClear()
{
    for (int band = 0; band < kBandCount; ++band) {
        const unsigned bit = 1u << band;
        if (has(stopping, band)) {
            running &= ~bit;
            if (has(switching, band)) {
                onSide ^= bit;
                running |= bit;
            }
        }
    }
    // The biases go on from wherever the glides took them.
    if (has(moving, 0)) band1.bias = gliding1.bias;
    if (has(moving, 3)) band4.bias = gliding4.bias;
    moving = stopping = switching = passing = 0;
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
        if (has(passing, band)) {
            // At the design that passes its input: now fade out what is left.
            passing &= ~bit;
            enterMotion(band);
            aimMotion(band, 0.0f);
            continue;
        }
        if (has(stopping, band)) {
            stopping &= ~bit;
            if (has(switching, band)) {
                switching &= ~bit;
                onSide ^= bit;
                buffers[index] = has(onSide, band) ? side_ : mid_;
                startAfresh(band);
                aimMotion(band, 1.0f);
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
            // a glide's length later, when its history has moved on.
            if (!rest.takeHistory(g.history())) {
                g.startAt(coefficientsOf<ButterworthKernel, double>(rest));
                g.wet = 1.0;
                g.wetDelta = 0.0;
                remaining[index] = kGlideSamples;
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
    const unsigned running = chain.running & 0xFu;
    if ((chain.moving & running) == running) {
        // Every running band moves: they glide together in the skewed loop.
        if (!(running == 15u && runLinkedBands(kernels, count))) kGlidingRunners<Set>[running](kernels, count);
    } else {
        // Otherwise each band runs alone over the stretch, in band order,
        // which gives the same result.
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
    }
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
        if (has(moving, band)) remaining[static_cast<std::size_t>(band)] -= count;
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
}

}  // namespace quorbel
