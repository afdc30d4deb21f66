// The filter objects: names and shapes, descriptors by index and tag, the
// clamped copy between filters, root listing, state and storage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>  // placement new
#include <string>
#include <type_traits>
#include <vector>

#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"
#include "tests/filters/AllocationCounter.h"
#include "tests/filters/FilterTestSupport.h"

namespace quorbel::filters {
namespace {

using testing::params;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

static_assert(std::is_default_constructible_v<PlainFilter<ButterworthLowPassDesign>>);
// The layouts and the stage chain point at storage that lives in the same object, so a
// member-by-member copy or move would leave the new object pointing into the old one.
static_assert(!std::is_copy_constructible_v<PlainFilter<ButterworthLowPassDesign>>);
static_assert(!std::is_copy_constructible_v<DesignCore<ButterworthShelfPrototype>>);
static_assert(!std::is_move_constructible_v<RampedFilter<ButterworthHighShelfDesign>>);

// Indexed together with designKinds() and shapeValues below, so all three must keep the same
// order.
const char* const kExpectedNames[] = {"Butterworth Low Pass", "Butterworth High Pass", "Butterworth Low Shelf",
                                      "Butterworth High Shelf"};

TEST(FilterObject, NamesShapesAndParameterCounts) {
    // The shapes are pinned as integers, so renumbering the enumeration is caught even if the code
    // still compiles.
    const int shapeValues[] = {0, 1, 4, 5};
    for (std::size_t k = 0; k < testing::designKinds().size(); ++k) {
        const testing::DesignKind& kind = testing::designKinds()[k];
        for (const auto& make : {kind.makePlain, kind.makeRamped}) {
            auto filter = make();
            EXPECT_EQ(filter->displayName(), kExpectedNames[k]) << kind.name;
            EXPECT_EQ(static_cast<int>(filter->shape()), shapeValues[k]) << kind.name;
            EXPECT_EQ(filter->paramCount(), kind.shelf ? 4 : 3) << kind.name;
            EXPECT_EQ(filter->channelCount(), 1) << kind.name;
        }
    }
}

TEST(FilterObject, DescriptorsByIndexAndIndexesByTag) {
    for (const testing::DesignKind& kind : testing::designKinds()) {
        auto filter = kind.makePlain();
        EXPECT_EQ(filter->describeParam(0).tag, ParamTag::SampleRate) << kind.name;
        EXPECT_EQ(filter->describeParam(1).tag, ParamTag::Order) << kind.name;
        EXPECT_EQ(filter->describeParam(2).tag, ParamTag::Frequency) << kind.name;
        // Pass filters have three parameters, so index 3 is asked for on shelves alone.
        if (kind.shelf) {
            EXPECT_EQ(filter->describeParam(3).tag, ParamTag::Gain) << kind.name;
        }
        EXPECT_STREQ(filter->describeParam(2).caption, "Cutoff Frequency") << kind.name;

        EXPECT_EQ(filter->indexOfTag(ParamTag::SampleRate), 0) << kind.name;
        EXPECT_EQ(filter->indexOfTag(ParamTag::Order), 1) << kind.name;
        EXPECT_EQ(filter->indexOfTag(ParamTag::Frequency), 2) << kind.name;
        EXPECT_EQ(filter->indexOfTag(ParamTag::Gain), kind.shelf ? 3 : -1) << kind.name;
        // A tag the filter lacks gives -1, which callers can tell apart from index 0, the sample
        // rate.
        EXPECT_EQ(filter->indexOfTag(ParamTag::Q), -1) << kind.name;
    }
}

TEST(FilterObject, ConstructedWithZeroParametersAndNoRoots) {
    for (const testing::DesignKind& kind : testing::designKinds()) {
        auto filter = kind.makePlain();
        EXPECT_EQ(filter->currentParams(), ParamVector{}) << kind.name;
        EXPECT_TRUE(filter->listRootPairs().empty()) << kind.name;
    }
}

TEST(FilterObject, AssignStoresTheVectorUnclampedAndApplies) {
    PlainFilter<ButterworthLowPassDesign> filter;
    // The rate is below the 11025 Hz range limit, the cutoff is above its own limit, and the slots
    // past the third mean nothing to a low pass, yet all eight values must come back as given.
    const ParamVector p{8000.0, 2.0, 30000.0, 5.0, 6.0, 7.0, 8.0, 9.0};
    filter.assignParams(p);
    EXPECT_EQ(filter.currentParams(), p);
    EXPECT_EQ(filter.core().chain.numStages, 1);
}

// A holder of parameters takes new ones without a design; a ramped filter
// holding them starts no transition either.
TEST(FilterObject, HoldStoresTheVectorAndLeavesTheDesign) {
    RampedFilter<ButterworthHighShelfDesign> filter;
    filter.assignParams(params(48000.0, 2.0, 1000.0, 6.0));
    const Complex before = filter.responseAt(0.25);
    const ParamVector held = params(48000.0, 2.0, 5000.0, -6.0);
    filter.holdParams(held);
    EXPECT_EQ(filter.currentParams(), held);
    // The response still belongs to the 1000 Hz design although currentParams() already reports
    // the held vector.
    EXPECT_EQ(filter.responseAt(0.25), before);
    EXPECT_EQ(filter.rampRemaining(), 0);
    // The vector equals the one already held, so assignParams() must not skip the design just
    // because the parameters look unchanged.
    filter.assignParams(held);
    EXPECT_NE(filter.responseAt(0.25), before);
}

TEST(FilterObject, ListRootPairsGivesTheDigitalRecord) {
    PlainFilter<ButterworthHighShelfDesign> filter;
    // Going back from order 2 to order 1 checks that the second pole of the earlier design is
    // cleared.
    for (double order : {1.0, 2.0, 1.0}) {
        filter.assignParams(params(48000, order, 1000, 6));
        const std::vector<RootPair> pairs = filter.listRootPairs();
        ASSERT_EQ(pairs.size(), 1u) << "order " << order;
        EXPECT_EQ(std::memcmp(&pairs[0], &filter.core().digital.pairs[0], sizeof(RootPair)), 0);
        // Both sides are booleans: the second pole is zero for order 1 and must be non-zero for
        // order 2.
        EXPECT_EQ(pairs[0].pole2 == Complex(0.0, 0.0), order == 1.0) << "order " << order;
    }
}

TEST(FilterObject, OrderIsTruncatedTowardZeroOnApply) {
    PlainFilter<ButterworthLowPassDesign> filter;
    // Rounding would turn 1.7 into 2, so this is the case that tells truncation apart; 2.999 ends
    // at 2 either way because orders stop at two.
    filter.assignParams(params(48000, 1.7, 1000));
    EXPECT_EQ(filter.core().digital.rootCount, 1);
    filter.assignParams(params(48000, 2.999, 1000));
    EXPECT_EQ(filter.core().digital.rootCount, 2);
    // NaN and huge orders never reach past the storage.
    for (double order : {kNaN, 1e300, -1e300, 0.0}) {
        // Converting NaN or 1e300 to int is undefined in C++, so such an order has to be bounded
        // while it is still a double. Either valid order is accepted here.
        filter.assignParams(params(48000, order, 1000));
        EXPECT_GE(filter.core().digital.rootCount, 1) << "order " << order;
        EXPECT_LE(filter.core().digital.rootCount, 2) << "order " << order;
    }
}

// ---------------------------------------------------------------- adoptParamsFrom

TEST(AdoptParams, NoSourceSetsAndAppliesTheDefaults) {
    for (const testing::DesignKind& kind : testing::designKinds()) {
        auto filter = kind.makePlain();
        // Junk in all eight slots shows that the defaults replace the whole vector, including the
        // slots this filter does not use.
        filter->assignParams({1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0});
        filter->adoptParamsFrom(nullptr);
        const ParamVector expected = kind.shelf ? ParamVector{44100, 2, 2000, -6, 0, 0, 0, 0}
                                                : ParamVector{44100, 2, 2000, 0, 0, 0, 0, 0};
        EXPECT_EQ(filter->currentParams(), expected) << kind.name;

        auto reference = kind.makePlain();
        reference->assignParams(expected);
        for (double f : {0.0, 0.01, 0.1, 0.4}) {
            // Matching a filter that was assigned the same values shows that the defaults were
            // applied to the design and not just stored. The arithmetic is identical, so the
            // comparison is exact.
            EXPECT_EQ(filter->responseAt(f), reference->responseAt(f)) << kind.name << " f " << f;
        }
    }
}

TEST(AdoptParams, TakesOnlyTheTagsTheDestinationHas) {
    PlainFilter<ButterworthLowShelfDesign> lowShelf;
    lowShelf.assignParams(params(48000, 1, 3000, 12));
    PlainFilter<ButterworthHighPassDesign> highPass;
    highPass.adoptParamsFrom(&lowShelf);
    // The shelf's gain of 12 has no matching tag in the high pass, so slot 3 stays 0.
    EXPECT_EQ(highPass.currentParams(), (ParamVector{48000, 1, 3000, 0, 0, 0, 0, 0}));
    EXPECT_EQ(highPass.core().digital.rootCount, 1);

    PlainFilter<ButterworthLowPassDesign> lowPass;
    // The 17 sits where a shelf keeps its gain, but a low pass has no gain tag. Copying by index
    // would carry it over; matching by tag leaves the shelf at its default of -6.
    lowPass.assignParams(params(96000, 2, 500, 17));
    PlainFilter<ButterworthHighShelfDesign> highShelf;
    highShelf.adoptParamsFrom(&lowPass);
    EXPECT_EQ(highShelf.currentParams(), (ParamVector{96000, 2, 500, -6, 0, 0, 0, 0})) << "missing gain: default";
}

struct ClampCase {
    int index;
    double given;
    double expected;
    double tolerance;
};

TEST(AdoptParams, ClampsEveryValueToTheDestinationsRange) {
    // Each row puts one value into an otherwise valid vector. NaN ends at the lower limit of its
    // range: 11025, 1, 10 and -24. The limits of the cutoff are compared with a small tolerance,
    // the other values exactly.
    const ClampCase cases[] = {
        {0, 8000, 11025, 0},        {0, 48000, 48000, 0},        {0, 200000, 192000, 0},   {0, kNaN, 11025, 0},
        {1, 0, 1, 0},               {1, 3, 2, 0},                {1, 1.7, 1.7, 0},         {1, kNaN, 1, 0},
        {2, 5, 10, 1e-12},          {2, 30000, 22040, 1e-9},     {2, 2000, 2000, 0},       {2, kNaN, 10, 1e-12},
        {3, 30, 24, 0},             {3, -30, -24, 0},            {3, 7.5, 7.5, 0},         {3, kNaN, -24, 0},
    };
    for (const ClampCase& c : cases) {
        ParamVector p = params(48000, 2, 1000, 3);
        p[static_cast<std::size_t>(c.index)] = c.given;
        // The source is ramped and the destination plain, so the copy also has to work between
        // different filter classes.
        RampedFilter<ButterworthLowShelfDesign> source;
        source.assignParams(p);
        PlainFilter<ButterworthLowShelfDesign> destination;
        destination.adoptParamsFrom(&source);
        EXPECT_NEAR(destination.currentParams()[static_cast<std::size_t>(c.index)], c.expected, c.tolerance)
            << "index " << c.index << ", value " << c.given;
        const double kept = source.currentParams()[static_cast<std::size_t>(c.index)];
        // NaN never equals itself, so a kept NaN needs its own test.
        EXPECT_TRUE(kept == c.given || (std::isnan(kept) && std::isnan(c.given)))
            << "the source keeps its value, index " << c.index;
    }

    // The clamp keeps 1.7; the design receives order 1.
    ParamVector p = params(48000, 1.7, 1000, 3);
    PlainFilter<ButterworthLowShelfDesign> source;
    source.assignParams(p);
    PlainFilter<ButterworthLowShelfDesign> destination;
    destination.adoptParamsFrom(&source);
    EXPECT_EQ(destination.currentParams()[1], 1.7);
    // The fraction is dropped when the design is made, not when the parameters are copied, so
    // vector and design disagree on purpose.
    EXPECT_EQ(destination.core().digital.rootCount, 1);
}

TEST(AdoptParams, AboveHalfTheRateAfterClampingStillGivesAStableDesign) {
    // The clamp bounds cutoff and rate separately: 22040 Hz at 11025 Hz remains.
    PlainFilter<ButterworthHighShelfDesign> source;
    // assignParams() does not clamp, so the source really holds 8000 Hz and 30000 Hz; the copy
    // brings them to 11025 and 22040, a ratio of about 2, and the design step has to bound that.
    source.assignParams(params(8000, 2, 30000, 24));
    PlainFilter<ButterworthHighShelfDesign> destination;
    destination.adoptParamsFrom(&source);
    EXPECT_EQ(destination.currentParams()[0], 11025.0);
    EXPECT_NEAR(destination.currentParams()[2], 22040.0, 1e-9);
    EXPECT_LT(std::abs(destination.listRootPairs()[0].pole1), 1.0);
}

// ---------------------------------------------------------------- state

TEST(FilterObject, ClearStateForgetsThePastButNotTheBias) {
    const ParamVector p = params(48000, 2, 700, 5);
    PlainFilter<ButterworthLowShelfDesign> a;
    PlainFilter<ButterworthLowShelfDesign> b;
    a.assignParams(p);
    b.assignParams(p);
    // Both pasts have the same length, so processing leaves the bias with the same sign in both
    // filters; otherwise the outputs compared at the end could differ slightly.
    std::vector<double> pastA = testing::noise(101, 1);
    std::vector<double> pastB = testing::noise(101, 2);  // a different past, the same bias sign
    testing::runDouble(a, pastA);
    testing::runDouble(b, pastB);
    a.clearState();
    b.clearState();
    // A new filter starts at +1e-8 (see the storage test below), so the negative sign shows that
    // clearState() did not reset the bias.
    EXPECT_EQ(a.channelState().bias, -1e-8);
    EXPECT_EQ(a.currentParams(), p);

    std::vector<double> nextA = testing::noise(200, 3);
    std::vector<double> nextB = nextA;
    testing::runDouble(a, nextA);
    testing::runDouble(b, nextB);
    // Exact equality: after the clear, nothing of the two different pasts may remain, not even in
    // the last bit.
    EXPECT_EQ(nextA, nextB);
}

TEST(FilterObject, ApplyKeepsTheDelayValuesAndBias) {
    PlainFilter<ButterworthHighPassDesign> filter;
    filter.assignParams(params(48000, 2, 1000));
    std::vector<double> samples = testing::noise(33, 4);
    testing::runDouble(filter, samples);
    // This is a copy, taken before the new design; a reference would follow the filter, and the
    // checks below would compare it with itself.
    const ChannelState before = filter.channelState();
    const SectionState sectionBefore = before.sections[0];
    filter.assignParams(params(48000, 2, 5000));
    EXPECT_EQ(filter.channelState().bias, before.bias);
    // Keeping the delay values lets the parameters change in a running signal without the jump
    // that zeroed state would cause.
    EXPECT_EQ(filter.channelState().sections[0].w1, sectionBefore.w1);
    EXPECT_EQ(filter.channelState().sections[0].w2, sectionBefore.w2);
}

// ---------------------------------------------------------------- storage

TEST(FilterObject, LivesInOneBlockAndNeitherAppliesNorProcessesWithAllocation) {
    using Filter = RampedFilter<ButterworthHighShelfDesign>;
    alignas(Filter) unsigned char block[sizeof(Filter)];
    // The fill pattern makes a member that the constructor forgets show up as garbage instead of
    // passing as a lucky zero.
    std::memset(block, 0xA5, sizeof block);
    // Everything from here to the final count is covered, the constructor included, so nothing in
    // between may allocate, not even a passing EXPECT.
    const std::size_t before = testing::allocationCount();
    Filter* filter = new (block) Filter();
    // -1 stands for a filter that has had no parameters yet; after a first assignParams() the hold
    // test above finds 0.
    EXPECT_EQ(filter->rampRemaining(), -1);
    EXPECT_EQ(filter->transitionLength(), 1024);
    EXPECT_EQ(filter->channelState().bias, 1e-8);
    EXPECT_EQ(filter->channelState().sections[0].w1, 0.0);
    EXPECT_EQ(filter->currentParams(), ParamVector{});
    EXPECT_EQ(filter->transitionParams(), ParamVector{});

    float samples[512] = {};
    float* channels[] = {samples};
    filter->assignParams(params(48000, 2, 1000, 6));
    filter->filterBlock(512, channels);
    // The transition is 1024 samples long and the next block has 512, so clearState() is called
    // halfway through it.
    filter->assignParams(params(48000, 2, 3000, -6));  // a transition, designed per sample
    filter->filterBlock(512, channels);
    filter->clearState();

    PlainFilter<ButterworthLowPassDesign> plain;
    plain.adoptParamsFrom(filter);
    plain.filterBlock(512, channels);
    EXPECT_EQ(testing::allocationCount(), before);

    // An object made by placement new is destroyed by hand; delete would try to free the stack
    // array.
    filter->~Filter();
}

}  // namespace
}  // namespace quorbel::filters
