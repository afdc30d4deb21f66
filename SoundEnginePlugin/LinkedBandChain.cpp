// All four bands, skewed as in the general band chain, but each band that
// follows another on the same buffer takes its input straight from the
// registers of that band, three steps after the band made it. A band that is
// first on its buffer starts with the block; one that follows another works
// three samples behind it. With all four on one buffer, in step i band 1
// works on sample i, band 2 on i - 3, band 3 on i - 6, band 4 on i - 9; with
// bands 1 and 2 on mid and 3 and 4 on side, bands 1 and 3 on sample i and
// bands 2 and 4 on i - 3.
//
// Bands 1 and 4 share one vector, bands 2 and 3 another, and every step runs
// both vectors whole, also at the two ends of the block, where a band's
// sample lies outside it: there the band runs on a stand-in input, nothing of
// it is stored, and its state is put back to what it was before its first
// real step, or taken after its last. So every step costs what a step in the
// middle of the block costs.

#include "SoundEnginePlugin/LinkedBandChain.h"

#include <algorithm>
#include <array>
#include <utility>

#include "SoundEnginePlugin/SectionPair.h"

namespace quorbel {

namespace {

constexpr int kSkew = 3;

// The loop is written for the table's four bands: a Butterworth band, two
// bells and a Butterworth band, each pair of a kind sharing a vector.
constexpr bool kLinkable = kBandCount == 4 && kindOf(0) == BandKind::Butterworth && kindOf(1) == BandKind::Peaking &&
                           kindOf(2) == BandKind::Peaking && kindOf(3) == BandKind::Butterworth;

// Where a band takes its input: its buffer, or the output of the nearest
// band before it on the same buffer.
enum class From { Buffer, Band1, Band2, Band3 };

// Which bands have their sample inside the block in a step: bit b for band b + 1.
using BandSet = unsigned;

// The inputs of bands 2, 3 and 4 (band 1 always reads its buffer), and what
// follows from them: the step each band starts in.
template <From In2, From In3, From In4>
struct Links {
    static constexpr From kInputs[4] = {From::Buffer, In2, In3, In4};

    static constexpr int offsetOf(int band)
    {
        const From in = kInputs[band];
        return in == From::Buffer ? 0 : offsetOf(static_cast<int>(in) - 1) + kSkew;
    }
    static constexpr int kLag = std::max(std::max(offsetOf(1), offsetOf(2)), offsetOf(3));

    // Whether a band runs on band 1's buffer. A band first on its buffer,
    // other than band 1, is first on the other one.
    static constexpr bool onFirstBuffer(int band)
    {
        const From in = kInputs[band];
        if (in == From::Buffer) return band == 0;
        return onFirstBuffer(static_cast<int>(in) - 1);
    }

    // The bands whose first step passes `test`.
    template <class Test>
    static constexpr BandSet bandsWhoseOffset(Test test)
    {
        BandSet set = 0;
        for (int band = 0; band < 4; ++band) set |= test(offsetOf(band)) ? 1u << band : 0u;
        return set;
    }
    // The bands that start `steps` steps after the block does.
    static constexpr BandSet startingAt(int steps)
    {
        return bandsWhoseOffset([steps](int offset) { return offset == steps; });
    }
    // The bands whose samples lie inside the block `steps` steps after it
    // started, while the first of them still has its own.
    static constexpr BandSet insideAfterStart(int steps)
    {
        return bandsWhoseOffset([steps](int offset) { return offset <= steps; });
    }
    // The bands that still have samples `steps` steps after the block's last.
    static constexpr BandSet insideAfterEnd(int steps)
    {
        return bandsWhoseOffset([steps](int offset) { return offset > steps; });
    }
};

// Unused, and so unemitted, when the table is not the one this loop is written for.
[[maybe_unused]] constexpr bool holds(BandSet set, int band) { return (set >> band & 1u) != 0; }

// Band 1's outputs on their way to the band after it: slot 0 holds the
// output of the step before, the last slot the output of kSkew steps before,
// which that band takes now.
struct Handoff {
    float outputs[kSkew];

    float due() const { return outputs[kSkew - 1]; }
    void push(float output)
    {
        for (int i = kSkew - 1; i > 0; --i) outputs[i] = outputs[i - 1];
        outputs[0] = output;
    }
};

// Generic over the chain's type only so that nothing of it is compiled for
// a table it was not written for.
template <class Links, class Chain>
class LinkedChain {
public:
    explicit LinkedChain(Chain& chain)
        : first_(chain.buffers[0]),
          second_(chain.buffers[1] != first_ ? chain.buffers[1] : chain.buffers[2] != first_ ? chain.buffers[2]
                                                                                            : chain.buffers[3]),
          butterworth_(ButterworthPair::of(chain.template section<0>(), chain.template section<3>())),
          peaking_(BellPair::of(chain.template section<1>(), chain.template section<2>()))
    {
    }

    // Step `i`, in which the bands in Inside have their sample inside the
    // block. The others run on a stand-in, zero or what the band before them
    // handed on, and store nothing.
    template <BandSet Inside>
    [[gnu::always_inline]] void step(int i)
    {
        const float in1 = input<Inside, 0>(i);
        const float in2 = input<Inside, 1>(i);
        const float in3 = input<Inside, 2>(i);
        const float in4 = input<Inside, 3>(i);
        const Double2 butterworthOut =
            butterworth_.stepVector(Double2{static_cast<double>(in1), static_cast<double>(in4)});
        // The peaking pair's output of two steps before; after this step it
        // is the output of three, which the bands after it take.
        const Float4 peakingNext = peaking_.section.memory.y2;
        const Float4 peakingOut = peaking_.stepVector(Float4{in2, in3});
        peakingBefore_ = peakingNext;

        const float out1 = static_cast<float>(butterworthOut[0]);
        fromBand1_.push(out1);
        store<Inside, 0>(i, out1);
        store<Inside, 1>(i, peakingOut[0]);
        store<Inside, 2>(i, peakingOut[1]);
        store<Inside, 3>(i, static_cast<float>(butterworthOut[1]));
    }

    template <BandSet Inside, int... Steps>
    [[gnu::always_inline]] void steps(int first, std::integer_sequence<int, Steps...>)
    {
        (step<Inside>(first + Steps), ...);
    }

    // A band that starts late starts its real steps with the state it came
    // with; every band leaves with the state of its last real step.
    void restore(BandSet bands, Chain& chain)
    {
        if (holds(bands, 1)) peaking_.loadLane(0, chain.template section<1>());
        if (holds(bands, 2)) peaking_.loadLane(1, chain.template section<2>());
        if (holds(bands, 3)) butterworth_.loadLane(1, chain.template section<3>());
    }
    void take(BandSet bands, Chain& chain) const
    {
        if (holds(bands, 0)) butterworth_.storeLane(0, chain.template section<0>());
        if (holds(bands, 1)) peaking_.storeLane(0, chain.template section<1>());
        if (holds(bands, 2)) peaking_.storeLane(1, chain.template section<2>());
        if (holds(bands, 3)) butterworth_.storeLane(1, chain.template section<3>());
    }

private:
    template <BandSet Inside, int Band>
    [[gnu::always_inline]] float input(int i) const
    {
        constexpr From in = Links::kInputs[Band];
        if constexpr (in == From::Band1) {
            return fromBand1_.due();
        } else if constexpr (in == From::Band2) {
            return peakingBefore_[0];
        } else if constexpr (in == From::Band3) {
            return peakingBefore_[1];
        } else if constexpr (holds(Inside, Band)) {
            return bufferOf<Band>()[i - Links::offsetOf(Band)];
        } else {
            return 0.0f;
        }
    }

    template <BandSet Inside, int Band>
    [[gnu::always_inline]] void store(int i, float output)
    {
        if constexpr (holds(Inside, Band)) bufferOf<Band>()[i - Links::offsetOf(Band)] = output;
    }

    // Known when compiling, so that the compiler sees which samples of one
    // buffer a step reads and writes.
    template <int Band>
    [[gnu::always_inline]] float* bufferOf() const
    {
        return Links::onFirstBuffer(Band) ? first_ : second_;
    }

    float* first_;   // band 1's buffer
    float* second_;  // the other one, where a band runs on it
    ButterworthPair butterworth_;  // band 1, band 4
    BellPair peaking_;             // band 2, band 3
    // What each band hands on: band 1's last kSkew outputs, and the peaking
    // pair's output of kSkew steps before (band 2's and band 3's).
    Handoff fromBand1_{};
    Float4 peakingBefore_{};
};

// The first kLag steps, kSkew at a time: before each group the bands that
// start there get their own state back.
template <class Links, int Group = 0, class Chain>
[[gnu::always_inline]] inline void startingSteps(LinkedChain<Links, Chain>& linked, Chain& chain)
{
    if constexpr (Group * kSkew < Links::kLag) {
        constexpr int first = Group * kSkew;
        if constexpr (Group > 0) linked.restore(Links::startingAt(first), chain);
        linked.template steps<Links::insideAfterStart(first)>(first, std::make_integer_sequence<int, kSkew>{});
        startingSteps<Links, Group + 1>(linked, chain);
    } else {
        linked.restore(Links::startingAt(Links::kLag), chain);
    }
}

// And the kLag steps after the last full one: before each group the bands
// that have finished leave their state.
template <class Links, int Group = 0, class Chain>
[[gnu::always_inline]] inline void finishingSteps(LinkedChain<Links, Chain>& linked, Chain& chain, int count)
{
    constexpr int beyond = Group * kSkew;
    linked.take(Links::startingAt(beyond), chain);
    if constexpr (beyond < Links::kLag) {
        linked.template steps<Links::insideAfterEnd(beyond)>(count + beyond,
                                                             std::make_integer_sequence<int, kSkew>{});
        finishingSteps<Links, Group + 1>(linked, chain, count);
    }
}

template <class Links, class Chain>
bool runLinked(Chain& chain, int count)
{
    if (count < Links::kLag) return false;
    LinkedChain<Links, Chain> linked(chain);
    startingSteps<Links>(linked, chain);
    // Four steps a round: the memory moves one place a step, so that after
    // four its values are back in the registers they started in.
#pragma GCC unroll 4
    for (int step = Links::kLag; step < count; ++step) linked.template step<0xFu>(step);
    finishingSteps<Links>(linked, chain, count);
    return true;
}

// The links of a layout: bit b of `OnFirst` set when band b runs on band
// 1's buffer; each band takes the output of the nearest band before it on
// its buffer, or the buffer.
constexpr From inputOf(unsigned onFirst, int band)
{
    const bool first = (onFirst >> band & 1u) != 0;
    for (int before = band - 1; before >= 0; --before) {
        if (((onFirst >> before & 1u) != 0) == first) return static_cast<From>(before + 1);
    }
    return From::Buffer;
}
template <unsigned OnFirst>
using LinksOf = Links<inputOf(OnFirst, 1), inputOf(OnFirst, 2), inputOf(OnFirst, 3)>;

template <class Chain>
using LinkedRunner = bool (*)(Chain&, int);
template <class Chain, unsigned... Layout>
constexpr std::array<LinkedRunner<Chain>, sizeof...(Layout)> linkedRunnersFor(std::integer_sequence<unsigned, Layout...>)
{
    // Band 1 is always on its own buffer: bit 0 of every layout.
    return {&runLinked<LinksOf<Layout << 1 | 1u>, Chain>...};
}

template <class Chain>
bool runLinkedBandsOf(Chain& chain, int count)
{
    static constexpr auto kLinkedRunners =
        linkedRunnersFor<Chain>(std::make_integer_sequence<unsigned, 1u << (kBandCount - 1)>{});
    float* const* b = chain.buffers;
    float* const other = b[1] != b[0] ? b[1] : b[2] != b[0] ? b[2] : b[3];
    unsigned onFirst = 0;
    for (int band = 1; band < kBandCount; ++band) {
        if (b[band] != b[0] && b[band] != other) return false;
        onFirst |= b[band] == b[0] ? 1u << (band - 1) : 0u;
    }
    return kLinkedRunners[onFirst](chain, count);
}

template <class Chain>
bool runLinkedIfWritten(Chain& chain, int count)
{
    if constexpr (kLinkable) {
        return runLinkedBandsOf(chain, count);
    } else {
        return false;
    }
}

}  // namespace

bool runLinkedBands(RestingBands& bands, int count) { return runLinkedIfWritten(bands, count); }

}  // namespace quorbel
