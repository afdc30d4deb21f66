// The band chain's per-sample loop. Each band is a recursion whose latency,
// not its arithmetic, sets its speed: run one after another, four bands cost
// the sum of four latencies per frame. Here the running bands share one loop
// and are skewed: in step i, the k-th running band works on sample
// i - k * kSkew of its buffer, a sample the band before it finished kSkew
// steps earlier. When all four run on one buffer, each hands its output to
// the next in registers, and the skew is shorter. The bands' work within one step is independent, so their
// latencies overlap, while every band still takes its samples in order and
// every sample still meets the bands in band order. When both Butterworth
// bands run, or both peaking bands, the two share one vector, a band per lane.

#include "SoundEnginePlugin/BandChain.h"

#include <array>
#include <type_traits>
#include <utility>

#include "SoundEnginePlugin/ButterworthKernelPair.h"
#include "SoundEnginePlugin/PeakingKernelPair.h"

namespace quorbel {

namespace {

// Steps between one running band and the next: enough for a sample to leave
// one band through memory, and the band pair it shares a vector with, before
// the next band loads it.
struct SpacedLayout {
    static constexpr int kSkew = 4;
    static constexpr int offsetOf(int stage) { return stage * kSkew; }
};

// All four bands on one buffer: each band takes its input from the band
// before it in registers, three steps after that band made it, and the
// skew shrinks to what the arithmetic between the two vectors needs.
struct LinkedLayout {
    static constexpr int kSkew = 3;
    static constexpr int offsetOf(int stage) { return stage * kSkew; }
};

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

template <unsigned Running, class Layout, int Band>
constexpr int offsetOf()
{
    return Layout::offsetOf(stageOf(Running, Band));
}

template <unsigned Running, class Layout, int Band>
[[gnu::always_inline]] inline float& sampleOf(Kernels& kernels, int step)
{
    return kernels.buffers[Band][step - offsetOf<Running, Layout, Band>()];
}

template <unsigned Running, class Layout, int Band>
[[gnu::always_inline]] inline void stepBand(Kernels& kernels, int step)
{
    if constexpr (BandChain::runsIn(Running, Band)) {
        float& sample = sampleOf<Running, Layout, Band>(kernels, step);
        sample = kernelOf<Band>(kernels).step(sample);
    }
}

// Where the skew reaches past either end of the block, a band works only
// when its sample lies inside it.
template <unsigned Running, class Layout, int Band>
[[gnu::always_inline]] inline void stepBandAtEdge(Kernels& kernels, int step, int count)
{
    const int index = step - offsetOf<Running, Layout, Band>();
    if (index >= 0 && index < count) stepBand<Running, Layout, Band>(kernels, step);
}

template <unsigned Running, class Layout>
[[gnu::always_inline]] inline void edgeStep(Kernels& kernels, int step, int count)
{
    stepBandAtEdge<Running, Layout, 0>(kernels, step, count);
    stepBandAtEdge<Running, Layout, 1>(kernels, step, count);
    stepBandAtEdge<Running, Layout, 2>(kernels, step, count);
    stepBandAtEdge<Running, Layout, 3>(kernels, step, count);
}

// The first `lag` steps of a block that holds at least `lag` samples: a band
// works from the step that brings its first sample on, which for each step
// is known when compiling, so the steps run without a test.
template <unsigned Running, class Layout, int Band, int Step>
[[gnu::always_inline]] inline void stepIfStarted(Kernels& kernels)
{
    if constexpr (BandChain::runsIn(Running, Band) && Step >= offsetOf<Running, Layout, Band>()) {
        stepBand<Running, Layout, Band>(kernels, Step);
    }
}

template <unsigned Running, class Layout, int Step>
[[gnu::always_inline]] inline void startingStep(Kernels& kernels)
{
    stepIfStarted<Running, Layout, 0, Step>(kernels);
    stepIfStarted<Running, Layout, 1, Step>(kernels);
    stepIfStarted<Running, Layout, 2, Step>(kernels);
    stepIfStarted<Running, Layout, 3, Step>(kernels);
}

template <unsigned Running, class Layout, int... Steps>
[[gnu::always_inline]] inline void startingSteps(Kernels& kernels, std::integer_sequence<int, Steps...>)
{
    (startingStep<Running, Layout, Steps>(kernels), ...);
}

// And the `lag` steps after the last full one: step count + Beyond, in which
// a band still works while its samples last.
template <unsigned Running, class Layout, int Band, int Beyond>
[[gnu::always_inline]] inline void stepIfUnfinished(Kernels& kernels, int count)
{
    if constexpr (BandChain::runsIn(Running, Band) && Beyond < offsetOf<Running, Layout, Band>()) {
        stepBand<Running, Layout, Band>(kernels, count + Beyond);
    }
}

template <unsigned Running, class Layout, int Beyond>
[[gnu::always_inline]] inline void finishingStep(Kernels& kernels, int count)
{
    stepIfUnfinished<Running, Layout, 0, Beyond>(kernels, count);
    stepIfUnfinished<Running, Layout, 1, Beyond>(kernels, count);
    stepIfUnfinished<Running, Layout, 2, Beyond>(kernels, count);
    stepIfUnfinished<Running, Layout, 3, Beyond>(kernels, count);
}

template <unsigned Running, class Layout, int... Beyond>
[[gnu::always_inline]] inline void finishingSteps(Kernels& kernels, [[maybe_unused]] int count,
                                                  std::integer_sequence<int, Beyond...>)
{
    (finishingStep<Running, Layout, Beyond>(kernels, count), ...);
}

// Band 1's outputs on their way to band 2 in the linked layout: slot 0 holds
// the output of the step before, the last slot the output of kSkew steps
// before, which band 2 takes now.
struct Handoff {
    static constexpr int kSteps = LinkedLayout::kSkew;
    float outputs[kSteps];

    // At step `first`, from the buffer: band 1 wrote its outputs there, and
    // band 2 has not reached them yet.
    static Handoff fromBuffer(const float* samples, int first)
    {
        Handoff h;
        for (int i = 0; i < kSteps; ++i) h.outputs[i] = samples[first - 1 - i];
        return h;
    }
    float due() const { return outputs[kSteps - 1]; }
    void push(float output)
    {
        for (int i = kSteps - 1; i > 0; --i) outputs[i] = outputs[i - 1];
        outputs[0] = output;
    }
};

// The full steps of the four bands on one buffer. Every band still writes its
// output into the buffer, where the steps after the loop find it, but the next
// band takes it from registers, without waiting for the trip through memory.
[[gnu::always_inline]] inline void linkedSteps(Kernels& kernels, int first, int last)
{
    static_assert(LinkedLayout::kSkew == 3, "the peaking pair's y1 and y2 hold the two steps after its handoff");
    constexpr int offset2 = LinkedLayout::offsetOf(1);
    constexpr int offset3 = LinkedLayout::offsetOf(2);
    constexpr int offset4 = LinkedLayout::offsetOf(3);
    float* const samples = kernels.buffers[0];
    ButterworthKernelPair butterworth = ButterworthKernelPair::of(kernels.band1, kernels.band4);
    PeakingKernelPair peaking = PeakingKernelPair::of(kernels.band2, kernels.band3);
    Handoff fromBand1 = Handoff::fromBuffer(samples, first);
    // The peaking pair's output of three steps before: band 2's for band 3,
    // band 3's for band 4. Its y2 and y1 hold the two steps after that.
    Float4 peakingBefore = {samples[first - 3 - offset2], samples[first - 3 - offset3]};

    for (int step = first; step < last; ++step) {
        const Double2 butterworthOut = butterworth.ButterworthRecursion::step(
            Double2{static_cast<double>(samples[step]), static_cast<double>(peakingBefore[1])});
        const Float4 peakingNext = peaking.y2;
        const Float4 peakingOut = peaking.PeakingRecursion::step(Float4{fromBand1.due(), peakingBefore[0]});
        peakingBefore = peakingNext;

        const float out1 = static_cast<float>(butterworthOut[0]);
        samples[step] = out1;
        samples[step - offset2] = peakingOut[0];
        samples[step - offset3] = peakingOut[1];
        samples[step - offset4] = static_cast<float>(butterworthOut[1]);
        fromBand1.push(out1);
    }
    butterworth.storeState(kernels.band1, kernels.band4);
    peaking.storeHistory(kernels.band2, kernels.band3);
}

// The steps from `first` to `last` - 1, in which every running band has its
// sample inside the block.
template <unsigned Running, class Layout>
[[gnu::always_inline]] inline void fullSteps(Kernels& kernels, int first, int last)
{
    constexpr bool pairButterworth = BandChain::runsIn(Running, 0) && BandChain::runsIn(Running, 3);
    constexpr bool pairPeaking = BandChain::runsIn(Running, 1) && BandChain::runsIn(Running, 2);
    if constexpr (std::is_same_v<Layout, LinkedLayout>) {
        linkedSteps(kernels, first, last);
    } else if constexpr (pairButterworth && pairPeaking) {
        ButterworthKernelPair butterworth = ButterworthKernelPair::of(kernels.band1, kernels.band4);
        PeakingKernelPair peaking = PeakingKernelPair::of(kernels.band2, kernels.band3);
        for (int step = first; step < last; ++step) {
            butterworth.step(sampleOf<Running, Layout, 0>(kernels, step), sampleOf<Running, Layout, 3>(kernels, step));
            peaking.step(sampleOf<Running, Layout, 1>(kernels, step), sampleOf<Running, Layout, 2>(kernels, step));
        }
        butterworth.storeState(kernels.band1, kernels.band4);
        peaking.storeHistory(kernels.band2, kernels.band3);
    } else if constexpr (pairButterworth) {
        ButterworthKernelPair butterworth = ButterworthKernelPair::of(kernels.band1, kernels.band4);
        for (int step = first; step < last; ++step) {
            butterworth.step(sampleOf<Running, Layout, 0>(kernels, step), sampleOf<Running, Layout, 3>(kernels, step));
            stepBand<Running, Layout, 1>(kernels, step);
            stepBand<Running, Layout, 2>(kernels, step);
        }
        butterworth.storeState(kernels.band1, kernels.band4);
    } else if constexpr (pairPeaking) {
        PeakingKernelPair peaking = PeakingKernelPair::of(kernels.band2, kernels.band3);
        for (int step = first; step < last; ++step) {
            stepBand<Running, Layout, 0>(kernels, step);
            peaking.step(sampleOf<Running, Layout, 1>(kernels, step), sampleOf<Running, Layout, 2>(kernels, step));
            stepBand<Running, Layout, 3>(kernels, step);
        }
        peaking.storeHistory(kernels.band2, kernels.band3);
    } else {
        for (int step = first; step < last; ++step) {
            stepBand<Running, Layout, 0>(kernels, step);
            stepBand<Running, Layout, 1>(kernels, step);
            stepBand<Running, Layout, 2>(kernels, step);
            stepBand<Running, Layout, 3>(kernels, step);
        }
    }
}

template <unsigned Running, class Layout = SpacedLayout>
void runSkewed(BandChain& chain, int count)
{
    // The empty set of bands, never run, has no lag either.
    constexpr int lag = Running == 0 ? 0 : Layout::offsetOf(stageOf(Running, BandChain::kBandCount) - 1);

    // Coefficients and state in locals for the block, written back once.
    Kernels kernels{chain.band1,
                    chain.band2,
                    chain.band3,
                    chain.band4,
                    {chain.buffers[0], chain.buffers[1], chain.buffers[2], chain.buffers[3]}};

    if (count >= lag) {
        startingSteps<Running, Layout>(kernels, std::make_integer_sequence<int, lag>{});
        fullSteps<Running, Layout>(kernels, lag, count);
        finishingSteps<Running, Layout>(kernels, count, std::make_integer_sequence<int, lag>{});
    } else {
        // A block shorter than the skew: every step tests which bands have
        // a sample inside it.
        for (int step = 0; step < count + lag; ++step) edgeStep<Running, Layout>(kernels, step, count);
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
    if (running == 15u && buffers[1] == buffers[0] && buffers[2] == buffers[0] && buffers[3] == buffers[0]) {
        runSkewed<15u, LinkedLayout>(*this, count);
        return;
    }
    kRunners[running & ((1u << kBandCount) - 1u)](*this, count);
}

}  // namespace quorbel
