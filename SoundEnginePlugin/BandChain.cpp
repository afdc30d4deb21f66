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

#include <array>
#include <utility>

#include "SoundEnginePlugin/ButterworthKernelPair.h"
#include "SoundEnginePlugin/LinkedBandChain.h"
#include "SoundEnginePlugin/PeakingKernelPair.h"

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

// The kernels and buffers of one block, held in locals by the loop. The
// helpers below take them by reference and are always inlined, so that the
// coefficients and the state stay in registers.
struct Kernels {
    ButterworthKernel band1;
    PeakingKernel band2;
    PeakingKernel band3;
    ButterworthKernel band4;
    float* buffers[BandChain::kBandCount];
};

template <int Band>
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

template <unsigned Running, int Band>
[[gnu::always_inline]] inline float& sampleOf(Kernels& kernels, int step)
{
    return kernels.buffers[Band][step - stageOf(Running, Band) * kSkew];
}

template <unsigned Running, int Band>
[[gnu::always_inline]] inline void stepBand(Kernels& kernels, int step)
{
    if constexpr (BandChain::runsIn(Running, Band)) {
        float& sample = sampleOf<Running, Band>(kernels, step);
        sample = kernelOf<Band>(kernels).step(sample);
    }
}

// Where the skew reaches past either end of the block, a band works only
// when its sample lies inside it.
template <unsigned Running, int Band>
[[gnu::always_inline]] inline void stepBandAtEdge(Kernels& kernels, int step, int count)
{
    const int index = step - stageOf(Running, Band) * kSkew;
    if (index >= 0 && index < count) stepBand<Running, Band>(kernels, step);
}

template <unsigned Running>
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
template <unsigned Running, int Band, int Step>
[[gnu::always_inline]] inline void stepIfStarted(Kernels& kernels)
{
    if constexpr (BandChain::runsIn(Running, Band) && Step >= stageOf(Running, Band) * kSkew) {
        stepBand<Running, Band>(kernels, Step);
    }
}

template <unsigned Running, int Step>
[[gnu::always_inline]] inline void startingStep(Kernels& kernels)
{
    stepIfStarted<Running, 0, Step>(kernels);
    stepIfStarted<Running, 1, Step>(kernels);
    stepIfStarted<Running, 2, Step>(kernels);
    stepIfStarted<Running, 3, Step>(kernels);
}

template <unsigned Running, int... Steps>
[[gnu::always_inline]] inline void startingSteps(Kernels& kernels, std::integer_sequence<int, Steps...>)
{
    (startingStep<Running, Steps>(kernels), ...);
}

// And the `lag` steps after the last full one: step count + Beyond, in which
// a band still works while its samples last.
template <unsigned Running, int Band, int Beyond>
[[gnu::always_inline]] inline void stepIfUnfinished(Kernels& kernels, int count)
{
    if constexpr (BandChain::runsIn(Running, Band) && Beyond < stageOf(Running, Band) * kSkew) {
        stepBand<Running, Band>(kernels, count + Beyond);
    }
}

template <unsigned Running, int Beyond>
[[gnu::always_inline]] inline void finishingStep(Kernels& kernels, int count)
{
    stepIfUnfinished<Running, 0, Beyond>(kernels, count);
    stepIfUnfinished<Running, 1, Beyond>(kernels, count);
    stepIfUnfinished<Running, 2, Beyond>(kernels, count);
    stepIfUnfinished<Running, 3, Beyond>(kernels, count);
}

template <unsigned Running, int... Beyond>
[[gnu::always_inline]] inline void finishingSteps(Kernels& kernels, [[maybe_unused]] int count,
                                                  std::integer_sequence<int, Beyond...>)
{
    (finishingStep<Running, Beyond>(kernels, count), ...);
}

// The steps from `first` to `last` - 1, in which every running band has its
// sample inside the block.
template <unsigned Running>
[[gnu::always_inline]] inline void fullSteps(Kernels& kernels, int first, int last)
{
    constexpr bool pairButterworth = BandChain::runsIn(Running, 0) && BandChain::runsIn(Running, 3);
    constexpr bool pairPeaking = BandChain::runsIn(Running, 1) && BandChain::runsIn(Running, 2);
    if constexpr (pairButterworth && pairPeaking) {
        ButterworthKernelPair butterworth = ButterworthKernelPair::of(kernels.band1, kernels.band4);
        PeakingKernelPair peaking = PeakingKernelPair::of(kernels.band2, kernels.band3);
        for (int step = first; step < last; ++step) {
            butterworth.step(sampleOf<Running, 0>(kernels, step), sampleOf<Running, 3>(kernels, step));
            peaking.step(sampleOf<Running, 1>(kernels, step), sampleOf<Running, 2>(kernels, step));
        }
        butterworth.storeState(kernels.band1, kernels.band4);
        peaking.storeHistory(kernels.band2, kernels.band3);
    } else if constexpr (pairButterworth) {
        ButterworthKernelPair butterworth = ButterworthKernelPair::of(kernels.band1, kernels.band4);
        for (int step = first; step < last; ++step) {
            butterworth.step(sampleOf<Running, 0>(kernels, step), sampleOf<Running, 3>(kernels, step));
            stepBand<Running, 1>(kernels, step);
            stepBand<Running, 2>(kernels, step);
        }
        butterworth.storeState(kernels.band1, kernels.band4);
    } else if constexpr (pairPeaking) {
        PeakingKernelPair peaking = PeakingKernelPair::of(kernels.band2, kernels.band3);
        for (int step = first; step < last; ++step) {
            stepBand<Running, 0>(kernels, step);
            peaking.step(sampleOf<Running, 1>(kernels, step), sampleOf<Running, 2>(kernels, step));
            stepBand<Running, 3>(kernels, step);
        }
        peaking.storeHistory(kernels.band2, kernels.band3);
    } else {
        for (int step = first; step < last; ++step) {
            stepBand<Running, 0>(kernels, step);
            stepBand<Running, 1>(kernels, step);
            stepBand<Running, 2>(kernels, step);
            stepBand<Running, 3>(kernels, step);
        }
    }
}

template <unsigned Running>
void runSkewed(BandChain& chain, int count)
{
    // The empty set of bands, never run, has no lag either.
    constexpr int lag = Running == 0 ? 0 : (stageOf(Running, BandChain::kBandCount) - 1) * kSkew;

    // Coefficients and state in locals for the block, written back once.
    Kernels kernels{chain.band1,
                    chain.band2,
                    chain.band3,
                    chain.band4,
                    {chain.buffers[0], chain.buffers[1], chain.buffers[2], chain.buffers[3]}};

    if (count >= lag) {
        startingSteps<Running>(kernels, std::make_integer_sequence<int, lag>{});
        fullSteps<Running>(kernels, lag, count);
        finishingSteps<Running>(kernels, count, std::make_integer_sequence<int, lag>{});
    } else {
        // A block shorter than the skew: every step tests which bands have
        // a sample inside it.
        for (int step = 0; step < count + lag; ++step) edgeStep<Running>(kernels, step, count);
    }

    chain.band1 = kernels.band1;
    chain.band2 = kernels.band2;
    chain.band3 = kernels.band3;
    chain.band4 = kernels.band4;
}

using Runner = void (*)(BandChain&, int);

template <unsigned... Running>
constexpr std::array<Runner, sizeof...(Running)> runnersFor(std::integer_sequence<unsigned, Running...>)
{
    return {&runSkewed<Running>...};
}

// One loop for each set of running bands; the empty set is never run.
constexpr auto kRunners = runnersFor(std::make_integer_sequence<unsigned, 1u << BandChain::kBandCount>{});

}  // namespace

void BandChain::run(int count)
{
    if (count <= 0 || running == 0) return;
    if (running == 15u && runLinkedBands(*this, count)) return;
    kRunners[running & ((1u << kBandCount) - 1u)](*this, count);
}

}  // namespace quorbel
