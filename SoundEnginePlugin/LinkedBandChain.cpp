// Four bands on one buffer, skewed as in the general band chain, but each band
// takes its input straight from the registers of the band before it, three
// steps after that band made it: in step i band 1 works on sample i, band 2
// on i - 3, band 3 on i - 6, band 4 on i - 9. Bands 1 and 4 share one vector,
// bands 2 and 3 another, and every step runs both vectors whole, also at the
// two ends of the block, where a band's sample lies outside it: there the
// band runs on a stand-in input, nothing of it is stored, and its state is
// put back to what it was before its first real step, or taken after its
// last. So every step costs what a step in the middle of the block costs.

#include "SoundEnginePlugin/LinkedBandChain.h"

#include <utility>

#include "SoundEnginePlugin/ButterworthKernelPair.h"
#include "SoundEnginePlugin/PeakingKernelPair.h"

namespace quorbel {

namespace {

constexpr int kSkew = 3;
constexpr int kOffset2 = kSkew;
constexpr int kOffset3 = 2 * kSkew;
constexpr int kOffset4 = 3 * kSkew;
constexpr int kLag = kOffset4;

// Which bands have their sample inside the block in a step: bit b for band b + 1.
constexpr unsigned kBand1 = 1u;
constexpr unsigned kBand2 = 2u;
constexpr unsigned kBand3 = 4u;
constexpr unsigned kBand4 = 8u;

// Band 1's outputs on their way to band 2: slot 0 holds the output of the
// step before, the last slot the output of kSkew steps before, which band 2
// takes now.
struct Handoff {
    float outputs[kSkew];

    float due() const { return outputs[kSkew - 1]; }
    void push(float output)
    {
        for (int i = kSkew - 1; i > 0; --i) outputs[i] = outputs[i - 1];
        outputs[0] = output;
    }
};

class LinkedChain {
public:
    explicit LinkedChain(const BandChain& chain)
        : samples_(chain.buffers[0]),
          butterworth_(ButterworthKernelPair::of(chain.band1, chain.band4)),
          peaking_(PeakingKernelPair::of(chain.band2, chain.band3))
    {
    }

    // Step `i`, in which the bands in Inside have their sample inside the
    // block. The others run on a stand-in, zero or what the band before them
    // handed on, and store nothing.
    template <unsigned Inside>
    [[gnu::always_inline]] void step(int i)
    {
        const float in1 = (Inside & kBand1) != 0 ? samples_[i] : 0.0f;
        const Double2 butterworthOut = butterworth_.ButterworthRecursion::step(
            Double2{static_cast<double>(in1), static_cast<double>(peakingBefore_[1])});
        // The peaking pair's y2 is its output of two steps before; after
        // this step it is the output of three, which bands 3 and 4 take next.
        const Float4 peakingNext = peaking_.y2;
        const Float4 peakingOut = peaking_.PeakingRecursion::step(Float4{fromBand1_.due(), peakingBefore_[0]});
        peakingBefore_ = peakingNext;

        const float out1 = static_cast<float>(butterworthOut[0]);
        fromBand1_.push(out1);
        if constexpr ((Inside & kBand1) != 0) samples_[i] = out1;
        if constexpr ((Inside & kBand2) != 0) samples_[i - kOffset2] = peakingOut[0];
        if constexpr ((Inside & kBand3) != 0) samples_[i - kOffset3] = peakingOut[1];
        if constexpr ((Inside & kBand4) != 0) samples_[i - kOffset4] = static_cast<float>(butterworthOut[1]);
    }

    template <unsigned Inside, int... Steps>
    [[gnu::always_inline]] void steps(int first, std::integer_sequence<int, Steps...>)
    {
        (step<Inside>(first + Steps), ...);
    }

    // Band 2 and band 3 start their real steps with the history they came
    // with, band 4 with its memory and bias.
    void restoreBand2(const PeakingKernel& band) { setLane(peaking_, 0, band); }
    void restoreBand3(const PeakingKernel& band) { setLane(peaking_, 1, band); }
    void restoreBand4(const ButterworthKernel& band)
    {
        butterworth_.w1[1] = band.w1;
        butterworth_.w2[1] = band.w2;
        butterworth_.bias[1] = band.bias;
    }

    // And each band's state after its last real step.
    void takeBand1(ButterworthKernel& band) const { takeLane(butterworth_, 0, band); }
    void takeBand2(PeakingKernel& band) const { takeLane(peaking_, 0, band); }
    void takeBand3(PeakingKernel& band) const { takeLane(peaking_, 1, band); }
    void takeBand4(ButterworthKernel& band) const { takeLane(butterworth_, 1, band); }

private:
    static void setLane(PeakingKernelPair& pair, int lane, const PeakingKernel& band)
    {
        pair.x1[lane] = band.x1;
        pair.x2[lane] = band.x2;
        pair.y1[lane] = band.y1;
        pair.y2[lane] = band.y2;
    }
    static void takeLane(const PeakingKernelPair& pair, int lane, PeakingKernel& band)
    {
        band.x1 = pair.x1[lane];
        band.x2 = pair.x2[lane];
        band.y1 = pair.y1[lane];
        band.y2 = pair.y2[lane];
    }
    static void takeLane(const ButterworthKernelPair& pair, int lane, ButterworthKernel& band)
    {
        band.w1 = pair.w1[lane];
        band.w2 = pair.w2[lane];
        band.bias = pair.bias[lane];
    }

    float* samples_;
    ButterworthKernelPair butterworth_;  // band 1, band 4
    PeakingKernelPair peaking_;          // band 2, band 3
    // What each band hands on to the next: band 1's last kSkew outputs, and
    // the peaking pair's output of kSkew steps before (band 2's for band 3,
    // band 3's for band 4).
    Handoff fromBand1_{};
    Float4 peakingBefore_{};
};

template <unsigned Inside>
[[gnu::always_inline]] inline void edgeSteps(LinkedChain& linked, int first)
{
    linked.steps<Inside>(first, std::make_integer_sequence<int, kSkew>{});
}

}  // namespace

bool runLinkedBands(BandChain& chain, int count)
{
    if (count < kLag) return false;
    LinkedChain linked(chain);

    // Bands 2, 3 and 4 come in one after another, each kSkew steps after
    // the band before it.
    edgeSteps<kBand1>(linked, 0);
    linked.restoreBand2(chain.band2);
    edgeSteps<kBand1 | kBand2>(linked, kOffset2);
    linked.restoreBand3(chain.band3);
    edgeSteps<kBand1 | kBand2 | kBand3>(linked, kOffset3);
    linked.restoreBand4(chain.band4);

    for (int step = kLag; step < count; ++step) linked.step<kBand1 | kBand2 | kBand3 | kBand4>(step);

    // And leave in the same order.
    linked.takeBand1(chain.band1);
    edgeSteps<kBand2 | kBand3 | kBand4>(linked, count);
    linked.takeBand2(chain.band2);
    edgeSteps<kBand3 | kBand4>(linked, count + kOffset2);
    linked.takeBand3(chain.band3);
    edgeSteps<kBand4>(linked, count + kOffset3);
    linked.takeBand4(chain.band4);
    return true;
}

}  // namespace quorbel
