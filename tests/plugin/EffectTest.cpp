// The effect through the loaded library: the mid-side round trip, which
// signal each band works on, the order of the bands, the Butterworth shapes,
// changes at the next stereo block, Reset, and the blocks it must leave alone.

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "SoundEnginePlugin/ScopedFlushToZero.h"
#include "tests/plugin/EffectTestSupport.h"

namespace quorbel::test {
namespace {

using reference::Butterworth;
using reference::MidSide;
using reference::Peaking;
using LowPass = filters::ButterworthLowPassDesign;
using HighPass = filters::ButterworthHighPassDesign;
using LowShelf = filters::ButterworthLowShelfDesign;
using HighShelf = filters::ButterworthHighShelfDesign;

// Switches one band on and sends its other settings one `host.set` at a time, so nothing reaches
// the output until the next stereo block runs. Q goes to the Butterworth bands as well. Bands that
// are not passed here keep what they had, which is why most tests call `allBandsOff` first.
void configure(QuorbelSession& host, const BandIds& band, float channel, float gainDb, float frequencyHz, float q,
               float type = 0.0f)
{
    host.set(band.enabled, 1.0f);
    host.set(band.channel, channel);
    host.set(band.gain, gainDb);
    host.set(band.frequency, frequencyHz);
    host.set(band.q, q);
    // 0xFFFF marks a band without a type setting. The peaking bands 2 and 3 have five settings
    // each, so the `type` argument is ignored for them; sending it would address a parameter ID
    // that belongs to no band.
    if (band.type != 0xFFFF) host.set(band.type, type);
}

// The expected values show that the round trip through mid and side is not exact: full scale comes
// back as the largest float below 1. Tests that expect a band to do nothing must therefore compare
// with `roundTrip(input)`, not with the input itself.
TEST(Effect, AllBandsOffGivesTheMidSideRoundTrip)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    host.allBandsOff();

    // The three frames cover the distinct cases: left alone, where mid and side both carry signal,
    // equal channels, where the side is zero, and opposite channels, where the mid is zero. A
    // swapped sign or channel in the conversion would change at least one of the six results.
    HostBlock block(2, 3, 3);
    const float left[3] = {1.0f, 1.0f, 1.0f};
    const float right[3] = {0.0f, 1.0f, -1.0f};
    for (int i = 0; i < 3; ++i) {
        block.channel(0)[i] = left[i];
        block.channel(1)[i] = right[i];
    }
    host.execute(block);
    EXPECT_EQ(block.channel(0)[0], 0.99999994f);
    EXPECT_EQ(block.channel(1)[0], 0.0f);
    EXPECT_EQ(block.channel(0)[1], 0.99999994f);
    EXPECT_EQ(block.channel(1)[1], 0.99999994f);
    EXPECT_EQ(block.channel(0)[2], 0.99999994f);
    EXPECT_EQ(block.channel(1)[2], -0.99999994f);

    // Noise extends the check from the three hand-picked frames to 300 arbitrary ones, on the same
    // session, against the tests' own conversion.
    const HostBlock input = HostBlock::noise(2, 300, 300, 21);
    HostBlock output = input;
    host.execute(output);
    EXPECT_TRUE(sameOutput(output, roundTrip(input)));
}

// A change of a Butterworth band's shape, which shows in the output.
constexpr float kLowPassType = 0.0f;

// `input` through a settled session that is given band 1's low pass just
// before it: what a block after that change gives, wherever it waited.
HostBlock afterLowPass(const HostBlock& input)
{
    QuorbelSession changed;
    // EXPECT is used here because googletest's ASSERT macros return from the function without a
    // value, which does not compile in a helper that returns a block.
    EXPECT_TRUE(changed.start());
    settle(changed);
    changed.set(kBand1.type, kLowPassType);
    HostBlock output = input;
    changed.execute(output);
    return output;
}

// Each channel count gets its own session with a change already waiting. The non-stereo block must
// neither use the change up nor lose it, which shows only when the stereo block after it matches a
// session that never saw the odd block.
TEST(Effect, BlocksThatAreNotStereoPassUntouchedAndKeepAChangePending)
{
    for (const AkUInt8 channels : {0, 1, 3, 6}) {
        QuorbelSession host;
        ASSERT_TRUE(host.start());
        settle(host);
        host.set(kBand1.type, kLowPassType);

        HostBlock block = HostBlock::noise(channels, 64, 64, channels);
        const HostBlock untouched = block;
        // No request means that Execute turned back before it asked for its two scratch buffers.
        EXPECT_EQ(host.requestsWhileRunning(block), 0u) << int(channels) << " channels";
        EXPECT_TRUE(sameOutput(block, untouched)) << int(channels) << " channels";


        HostBlock stereo = HostBlock::noise(2, 256, 256, 40 + channels);
        const HostBlock expected = afterLowPass(stereo);
        // The two requests are the scratch buffers alone, so the new shape is designed into the
        // band object that already exists.
        EXPECT_EQ(host.requestsWhileRunning(stereo), 2u) << "the change after " << int(channels) << " channels";
        EXPECT_TRUE(sameOutput(stereo, expected)) << "the change after " << int(channels) << " channels";
    }
}

// Zero valid frames in a stereo block is not the same as a block that is skipped: the whole path
// runs, with scratch requests of zero bytes, and the waiting change is taken up although no sample
// is processed.
TEST(Effect, AZeroFrameStereoBlockStillAppliesAChangeAndClearsTheMask)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    settle(host);
    host.set(kBand1.type, kLowPassType);
    const std::size_t live = host.allocator().liveCount();

    HostBlock empty = HostBlock::noise(2, 16, 0, 4);
    const HostBlock untouched = empty;
    // The request count before the block is also the index of the first record the block will add,
    // so `first` and `first + 1` are its two scratch buffers.
    const std::size_t first = host.allocator().requestCount();
    EXPECT_EQ(host.requestsWhileRunning(empty), 2u);
    EXPECT_EQ(host.allocator().records()[first].size, 0u);
    EXPECT_EQ(host.allocator().records()[first + 1].size, 0u);
    // The count of live allocations is back where it was, so even the zero-sized buffers were
    // returned.
    EXPECT_EQ(host.allocator().liveCount(), live);
    EXPECT_TRUE(sameOutput(empty, untouched));

    // The next block runs band 1 as the low pass.
    HostBlock next = HostBlock::noise(2, 256, 256, 5);
    // The reference takes its change directly before this block, with no empty block in between.
    // Equal output shows that taking the change up over zero frames has the same effect as taking
    // it up here.
    const HostBlock expected = afterLowPass(next);
    EXPECT_EQ(host.requestsWhileRunning(next), 2u);
    EXPECT_TRUE(sameOutput(next, expected));
}

// The block's capacity stays at 600 while the valid frames vary, so a buffer sized by capacity
// would be caught. For 37 valid frames each request must be 37 * 4 = 148 bytes, not 2400.
TEST(Effect, ScratchBuffersHoldTheValidFramesAndGoBackAtTheEndOfTheBlock)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    settle(host);
    const std::size_t live = host.allocator().liveCount();
    for (const AkUInt16 frames : {1, 37, 512}) {
        HostBlock block = HostBlock::noise(2, 600, frames, frames);
        const std::size_t first = host.allocator().requestCount();
        // ASSERT rather than EXPECT, since the record lookups below index two entries that exist
        // only if the block really made two requests.
        ASSERT_EQ(host.requestsWhileRunning(block), 2u) << frames << " frames";
        EXPECT_EQ(host.allocator().records()[first].size, frames * sizeof(float)) << frames << " frames";
        EXPECT_EQ(host.allocator().records()[first + 1].size, frames * sizeof(float)) << frames << " frames";
        EXPECT_EQ(host.allocator().liveCount(), live) << frames << " frames";
    }
}

// One band works on the side and one on the mid, so both output channels would change wherever the
// effect wrote. Only frames 0 to 39 of the 64 are valid.
TEST(Effect, OnlyTheValidFramesOfTheTwoChannelsChange)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    host.allBandsOff();
    configure(host, kBand2, 1.0f, 6.0f, 1000.0f, 1.0f);
    configure(host, kBand3, 0.0f, -4.0f, 3000.0f, 2.0f);

    const HostBlock input = HostBlock::noise(2, 64, 40, 8);
    HostBlock output = input;
    host.execute(output);
    const HostBlock expected = referenceOutput(input, [](MidSide& s) {
        Peaking(6.0f, 1000.0f, 1.0f, 48000.0f).run(s.side);
        Peaking(-4.0f, 3000.0f, 2.0f, 48000.0f).run(s.mid);
    });
    EXPECT_TRUE(sameOutput(output, expected));
    for (int c = 0; c < 2; ++c) {
        // The tail is compared with the input and not with the reference, because frames 40 to 63
        // must not even go through the mid-side round trip, which would alter them slightly.
        for (int i = 40; i < 64; ++i) ASSERT_EQ(output.channel(c)[i], input.channel(c)[i]) << "channel " << c << ", frame " << i;
    }
}

// The channel setting arrives as a float, and only a value that becomes 1 selects the side. Each
// band is tested alone, with the same gain, frequency and Q, so its output can be traced to one
// filter on one signal.
TEST(Effect, EachBandWorksOnTheSideForChannelOneAndOnTheMidOtherwise)
{
    struct Value {
        float setting;
        bool side;
    };
    // The fraction is dropped and not rounded: 1.9 counts as 1 and gives the side, where rounding
    // would give 2 and so the mid. 3.0e9 is more than a signed 32-bit integer can hold and must
    // still end up on the mid.
    const Value values[] = {{1.0f, true}, {1.9f, true}, {0.0f, false}, {2.0f, false}, {-1.0f, false}, {3.0e9f, false}};
    const HostBlock input = HostBlock::noise(2, 128, 128, 5);

    for (const Value& value : values) {
        const int channel = value.side ? 1 : 0;
        const struct {
            const char* name;
            BandIds ids;
            float type;
            // Each reference builds its filter inside the call, so it starts with an empty
            // history, as the band does in the new session made for every case.
            std::function<void(std::vector<float>&)> reference;
        } bands[] = {
            {"band 1", kBand1, 3.0f, [](std::vector<float>& x) { Butterworth<LowShelf>(48000, 800, 6).run(x); }},
            {"band 2", kBand2, 0.0f, [](std::vector<float>& x) { Peaking(6, 800, 1, 48000).run(x); }},
            {"band 3", kBand3, 0.0f, [](std::vector<float>& x) { Peaking(6, 800, 1, 48000).run(x); }},
            {"band 4", kBand4, 3.0f, [](std::vector<float>& x) { Butterworth<LowShelf>(48000, 800, 6).run(x); }},
        };
        for (const auto& band : bands) {
            QuorbelSession host;
            ASSERT_TRUE(host.start());
            host.allBandsOff();
            configure(host, band.ids, value.setting, 6.0f, 800.0f, 1.0f, band.type);
            HostBlock output = input;
            host.execute(output);
            const HostBlock expected =
                referenceOutput(input, [&](MidSide& s) { band.reference(s.select(channel)); });
            EXPECT_TRUE(sameOutput(output, expected)) << band.name << " with channel setting " << value.setting;
        }
    }
}

// All four bands work on the mid, so each one's input is the output of the band before. No
// `allBandsOff` is needed, as every band is configured.
TEST(Effect, BandsRunInOrderEachOnTheOutputOfTheOneBefore)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    configure(host, kBand1, 0.0f, 0.0f, 3000.0f, 1.0f, 0.0f);    // low pass
    configure(host, kBand2, 0.0f, 6.0f, 1000.0f, 1.0f);
    configure(host, kBand3, 0.0f, -6.0f, 300.0f, 2.0f);
    configure(host, kBand4, 0.0f, -6.0f, 5000.0f, 1.0f, 1.0f);   // high shelf

    const HostBlock input = HostBlock::noise(2, 256, 256, 17);
    HostBlock output = input;
    host.execute(output);
    const HostBlock inOrder = referenceOutput(input, [](MidSide& s) {
        Butterworth<LowPass>(48000, 3000, 0).run(s.mid);
        Peaking(6, 1000, 1, 48000).run(s.mid);
        Peaking(-6, 300, 2, 48000).run(s.mid);
        Butterworth<HighShelf>(48000, 5000, -6).run(s.mid);
    });
    EXPECT_TRUE(sameOutput(output, inOrder));

    // The comparison can tell the orders apart.
    const HostBlock reversed = referenceOutput(input, [](MidSide& s) {
        Butterworth<HighShelf>(48000, 5000, -6).run(s.mid);
        Peaking(-6, 300, 2, 48000).run(s.mid);
        Peaking(6, 1000, 1, 48000).run(s.mid);
        Butterworth<LowPass>(48000, 3000, 0).run(s.mid);
    });
    // In exact arithmetic, linear filters that start from rest give the same result in whatever
    // order they run. The two orders differ here mainly by float rounding, so this check holds
    // only while `sameOutput` is strict; a tolerance could hide a wrong order.
    EXPECT_FALSE(sameOutput(output, reversed));
}

// Wraps a Butterworth design in one callable type, so that a table can hold different designs side
// by side. The filter lives as long as a copy of the callable does, and its memory carries on from
// call to call.
template <class Design>
std::function<void(std::vector<float>&)> butterworthReference(double frequencyHz, double gainDb)
{
    // `std::function` needs a callable that can be copied. With the shared pointer, copies refer
    // to one filter, so the history is neither duplicated nor restarted when the callable is
    // copied.
    auto filter = std::make_shared<Butterworth<Design>>(48000.0, frequencyHz, gainDb);
    return [filter](std::vector<float>& x) { filter->run(x); };
}

// Codes 0, 2 and 3 have designs of their own; 1 and the other codes tried, negative and very large
// ones included, give the high shelf. The gain of 6 dB goes to the pass filters too, which do not
// use it.
TEST(Effect, TheTypeCodeChoosesTheButterworthDesign)
{
    struct Case {
        float code;
        const char* design;
        // A maker rather than a finished filter: each case runs for two bands, and the second
        // needs a reference whose memory is empty again.
        std::function<std::function<void(std::vector<float>&)>()> makeReference;
    };
    const Case cases[] = {
        {0.0f, "low pass", [] { return butterworthReference<LowPass>(2500, 6); }},
        {1.0f, "high shelf", [] { return butterworthReference<HighShelf>(2500, 6); }},
        {2.0f, "high pass", [] { return butterworthReference<HighPass>(2500, 6); }},
        {3.0f, "low shelf", [] { return butterworthReference<LowShelf>(2500, 6); }},
        {4.0f, "high shelf", [] { return butterworthReference<HighShelf>(2500, 6); }},
        {7.0f, "high shelf", [] { return butterworthReference<HighShelf>(2500, 6); }},
        {100.0f, "high shelf", [] { return butterworthReference<HighShelf>(2500, 6); }},
        {-1.0f, "high shelf", [] { return butterworthReference<HighShelf>(2500, 6); }},
        {-3.0e9f, "high shelf", [] { return butterworthReference<HighShelf>(2500, 6); }},
    };
    const HostBlock first = HostBlock::noise(2, 200, 200, 30);
    const HostBlock second = HostBlock::noise(2, 200, 77, 31);
    for (const Case& c : cases) {
        // Only bands 1 and 4 take a type. Band 1 is recognised below by its enable parameter,
        // whose ID is 0.
        for (const BandIds& band : {kBand1, kBand4}) {
            const std::string name = std::string(band.enabled == 0 ? "band 1" : "band 4") + ", code " +
                                     std::to_string(c.code) + " (" + c.design + ")";
            QuorbelSession host;
            ASSERT_TRUE(host.start());
            host.allBandsOff();
            configure(host, band, 1.0f, 6.0f, 2500.0f, 1.0f, c.code);
            const auto filter = c.makeReference();
            // One filter and one session go through both blocks, so the memory has to carry over
            // as well. The second block has only 77 valid frames out of 200, so the blocks also
            // differ in length.
            for (const HostBlock* input : {&first, &second}) {
                HostBlock output = *input;
                host.execute(output);
                const HostBlock expected = referenceOutput(*input, [&](MidSide& s) { filter(s.side); });
                EXPECT_TRUE(sameOutput(output, expected)) << name;
            }
        }
    }
}

// Two sessions differ in the gain alone, +6 dB against -12 dB, and must agree exactly for the low
// pass (code 0) and the high pass (code 2). No reference filter is needed, as the outputs are
// compared with each other.
TEST(Effect, LowAndHighPassBandsIgnoreTheGain)
{
    const HostBlock input = HostBlock::noise(2, 128, 128, 40);
    for (const float code : {0.0f, 2.0f}) {
        HostBlock outputs[2] = {input, input};
        const float gains[2] = {6.0f, -12.0f};
        for (int g = 0; g < 2; ++g) {
            QuorbelSession host;
            ASSERT_TRUE(host.start());
            host.allBandsOff();
            configure(host, kBand1, 0.0f, gains[g], 1500.0f, 1.0f, code);
            host.execute(outputs[g]);
        }
        EXPECT_TRUE(sameOutput(outputs[0], outputs[1])) << "code " << code;
    }
}

// The effect receives the raw settings and the reference the clamped ones, so matching output
// shows both that the limit is applied and where it lies. All cases use the high shelf, whose
// output depends on the gain, the cutoff and the rate alike.
TEST(Effect, ButterworthSettingsAreClampedToTheFilterRanges)
{
    const HostBlock input = HostBlock::noise(2, 128, 128, 41);
    struct Case {
        const char* name;
        AkUInt32 hostRate;
        float frequencyHz, gainDb;
        double designRate, designFrequency, designGain;
        float tolerance;  // the cutoff's bounds come from a logarithmic map
    };
    const Case cases[] = {
        {"host rate 8000 designed at 11025", 8000, 2000.0f, 6.0f, 11025.0, 2000.0, 6.0, 0.0f},
        {"gain 30 dB designed at 24 dB", 48000, 2000.0f, 30.0f, 48000.0, 2000.0, 24.0, 0.0f},
        {"gain -30 dB designed at -24 dB", 48000, 2000.0f, -30.0f, 48000.0, 2000.0, -24.0, 0.0f},
        {"cutoff 30000 Hz designed at 22040 Hz", 48000, 30000.0f, 6.0f, 48000.0, 22040.0, 6.0, 1e-5f},
        {"cutoff 5 Hz designed at 10 Hz", 48000, 5.0f, 6.0f, 48000.0, 10.0, 6.0, 1e-5f},
    };
    for (const Case& c : cases) {
        QuorbelSession host;
        ASSERT_TRUE(host.start(c.hostRate));
        host.allBandsOff();
        configure(host, kBand1, 1.0f, c.gainDb, c.frequencyHz, 1.0f, 1.0f);
        HostBlock output = input;
        host.execute(output);
        Butterworth<HighShelf> filter(c.designRate, c.designFrequency, c.designGain);
        const HostBlock expected = referenceOutput(input, [&](MidSide& s) { filter.run(s.side); });
        // Rate and gain limits are met exactly and are compared strictly. Only the two cutoff
        // cases allow 1e-5, since their bounds come out of the logarithmic map with a small
        // rounding error.
        if (c.tolerance == 0.0f) {
            EXPECT_TRUE(sameOutput(output, expected)) << c.name;
        } else {
            EXPECT_TRUE(closeOutput(output, expected, c.tolerance)) << c.name;
        }
    }
}

// The settings are loaded as a raw block instead of through `set`, because only this way can a
// switch hold a byte other than 0 or 1. Bands 1 and 3 stay at zero and so are off.
TEST(Effect, AnOnByteOfTwoInTheBlockCountsAsOn)
{
    // Indexed by parameter ID, one entry for each of the 22 settings. Switches, channels and types
    // are written as integers, the other values as the bit pattern of a float.
    std::uint32_t bits[22] = {};
    bits[6] = 2;                        // band2Enabled
    bits[7] = 1;                        // band2Channel: side
    bits[8] = floatBits(6.0f);
    bits[9] = floatBits(1000.0f);
    bits[10] = floatBits(1.0f);
    bits[16] = 255;                     // band4Enabled
    bits[17] = 0;                       // band4Channel: mid
    bits[18] = floatBits(-5.0f);
    bits[19] = floatBits(4000.0f);
    bits[20] = 7;                       // band4Type: a high shelf
    bits[21] = floatBits(1.0f);
    const std::vector<unsigned char> block = packedBlock(bits);

    QuorbelSession host;
    // 76 bytes are the whole packed block: four one-byte switches and eighteen four-byte values, 4
    // + 18 * 4.
    ASSERT_EQ(host.makeParams(block.data(), 76), AK_Success);
    ASSERT_EQ(host.makeEffect(), AK_Success);
    const HostBlock input = HostBlock::noise(2, 128, 128, 50);
    HostBlock output = input;
    host.execute(output);
    const HostBlock expected = referenceOutput(input, [](MidSide& s) {
        Peaking(6, 1000, 1, 48000).run(s.side);
        Butterworth<HighShelf>(48000, 4000, -5).run(s.mid);
    });
    EXPECT_TRUE(sameOutput(output, expected));
}

// The references are built once, outside the loop, so they carry their history across the blocks
// just as the effect must.
TEST(Effect, PeakingBandsCarryTheirHistoryFromBlockToBlock)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    host.allBandsOff();
    configure(host, kBand2, 1.0f, 6.0f, 1000.0f, 1.0f);
    configure(host, kBand3, 0.0f, -9.0f, 200.0f, 0.5f);
    Peaking side(6, 1000, 1, 48000);
    Peaking mid(-9, 200, 0.5f, 48000);
    // The one-frame block is shorter than the two samples of history the recursion needs. After
    // it, the older sample must be the one that was newest before the block, so saving only
    // samples from the current block would fail here.
    for (const AkUInt16 frames : {64, 1, 200, 3}) {
        const HostBlock input = HostBlock::noise(2, 256, frames, frames);
        HostBlock output = input;
        host.execute(output);
        const HostBlock expected = referenceOutput(input, [&](MidSide& s) {
            side.run(s.side);
            mid.run(s.mid);
        });
        EXPECT_TRUE(sameOutput(output, expected)) << "block of " << frames << " frames";
    }
}

// Settings where every band carries state.
void allBandsWithState(QuorbelSession& host)
{
    // Bands 1 and 2 follow each other on the side, bands 3 and 4 on the mid. Tests that resend
    // these settings rely on the values being the same at every call.
    configure(host, kBand1, 1.0f, 6.0f, 3000.0f, 1.0f, 3.0f);
    configure(host, kBand2, 1.0f, 6.0f, 1000.0f, 1.0f);
    configure(host, kBand3, 0.0f, -6.0f, 500.0f, 2.0f);
    configure(host, kBand4, 0.0f, 0.0f, 2000.0f, 1.0f, 0.0f);
}

// Three sessions are compared: one left alone, one started afresh at the second block, and one
// that receives its own settings again between the blocks. The last must match the first to the
// bit, so resending a value may not clear a band's memory or disturb its design.
TEST(Effect, ASetParamOfTheValueASettingHoldsChangesNoOutputBit)
{
    const HostBlock before = HostBlock::noise(2, 256, 256, 60);
    const HostBlock after = HostBlock::noise(2, 256, 256, 61);

    QuorbelSession unchanged;
    ASSERT_TRUE(unchanged.start());
    allBandsWithState(unchanged);
    HostBlock scratch = before;
    unchanged.execute(scratch);
    HostBlock carried = after;
    unchanged.execute(carried);

    QuorbelSession fresh;
    ASSERT_TRUE(fresh.start());
    allBandsWithState(fresh);
    HostBlock restarted = after;
    fresh.execute(restarted);
    // This guards the test itself: if a band without history gave the same second block, a resend
    // that wiped the state would go unnoticed below.
    ASSERT_FALSE(sameOutput(carried, restarted)) << "the state carries over from block to block";

    // Every setting sent again with the value it holds, between the blocks.
    const struct {
        const char* name;
        std::vector<std::pair<AkPluginParamID, float>> values;
    } cases[] = {
        {"band 2 gain", {{kBand2.gain, 6.0f}}},
        {"band 1 type", {{kBand1.type, 3.0f}}},
        {"band 4 Q", {{kBand4.q, 1.0f}}},
        {"every band's channel", {{kBand1.channel, 1}, {kBand2.channel, 1}, {kBand3.channel, 0}, {kBand4.channel, 0}}},
        {"every setting", {}},
    };
    for (const auto& c : cases) {
        QuorbelSession changed;
        ASSERT_TRUE(changed.start());
        allBandsWithState(changed);
        scratch = before;
        changed.execute(scratch);
        // An empty list stands for sending every setting again, which the helper that set them up
        // already does.
        if (c.values.empty()) {
            allBandsWithState(changed);
        } else {
            for (const auto& [id, value] : c.values) changed.set(id, value);
        }
        HostBlock output = after;
        // Two requests are the scratch buffers alone, so the resend made no band ask for a new
        // object.
        EXPECT_EQ(changed.requestsWhileRunning(output), 2u) << c.name;
        EXPECT_TRUE(sameOutput(output, carried)) << c.name;
    }
}

// The outputs are compared only with each other, so this shows that a second Reset adds nothing,
// not what a single one does. The history runs through twice to give the bands some state to
// clear.
TEST(Effect, ResetTwiceLeavesTheSameStateAsResetOnce)
{
    const HostBlock history = HostBlock::noise(2, 256, 256, 70);
    const HostBlock next = HostBlock::noise(2, 256, 256, 71);
    HostBlock outputs[2] = {next, next};
    for (int resets = 1; resets <= 2; ++resets) {
        QuorbelSession host;
        ASSERT_TRUE(host.start());
        allBandsWithState(host);
        HostBlock scratch = history;
        host.execute(scratch);
        scratch = history;
        host.execute(scratch);
        for (int r = 0; r < resets; ++r) EXPECT_EQ(host.effect()->Reset(), AK_Success);
        host.execute(outputs[resets - 1]);
    }
    EXPECT_TRUE(sameOutput(outputs[0], outputs[1]));
}

// The reference is a new filter with the same settings. A match therefore proves two things at
// once: the history is gone, and the gain, frequency and Q are still in force without being sent
// again.
TEST(Effect, ResetRestartsThePeakingHistoryAndKeepsTheSettings)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    host.allBandsOff();
    configure(host, kBand2, 1.0f, 6.0f, 1000.0f, 1.0f);
    HostBlock history = HostBlock::noise(2, 128, 128, 80);
    host.execute(history);
    EXPECT_EQ(host.effect()->Reset(), AK_Success);

    const HostBlock input = HostBlock::noise(2, 128, 128, 81);
    HostBlock output = input;
    EXPECT_EQ(host.requestsWhileRunning(output), 2u) << "Reset is no parameter change";
    const HostBlock expected = referenceOutput(input, [](MidSide& s) { Peaking(6, 1000, 1, 48000).run(s.side); });
    EXPECT_TRUE(sameOutput(output, expected));
}

// Covers the two Butterworth bands as the test before covers a peaking one, with a different
// design on each signal, so a Reset that missed one band or returned it to its default design
// would show.
TEST(Effect, ResetClearsTheButterworthDelaysAndKeepsTheirDesigns)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    host.allBandsOff();
    configure(host, kBand1, 1.0f, 6.0f, 3000.0f, 1.0f, 3.0f);   // low shelf on side
    configure(host, kBand4, 0.0f, 0.0f, 2000.0f, 1.0f, 0.0f);   // low pass on mid
    Butterworth<LowShelf> side(48000, 3000, 6);
    Butterworth<LowPass> mid(48000, 2000, 0);

    const HostBlock history = HostBlock::noise(2, 256, 256, 85);
    HostBlock output = history;
    host.execute(output);
    // The returned block is dropped on purpose. The call is made to take both reference filters
    // through the same samples as the effect, so that `clearState` has real state to clear, as
    // Reset does.
    referenceOutput(history, [&](MidSide& s) {
        side.run(s.side);
        mid.run(s.mid);
    });
    EXPECT_EQ(host.effect()->Reset(), AK_Success);
    side.clearState();
    mid.clearState();

    const HostBlock input = HostBlock::noise(2, 256, 256, 86);
    output = input;
    host.execute(output);
    const HostBlock expected = referenceOutput(input, [&](MidSide& s) {
        side.run(s.side);
        mid.run(s.mid);
    });
    EXPECT_TRUE(sameOutput(output, expected));
}

// The skip falls between the change and the next block. It must neither use up the change nor take
// scratch buffers into the count, and the block after it must sound as if no skip had happened.
TEST(Effect, TimeSkipReportsDataReadyAndKeepsAChangePending)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    settle(host);
    host.set(kBand1.type, kLowPassType);
    EXPECT_EQ(host.effect()->TimeSkip(4096), AK_DataReady);
    HostBlock block = HostBlock::noise(2, 256, 256, 6);
    const HostBlock expected = afterLowPass(block);
    EXPECT_EQ(host.requestsWhileRunning(block), 2u);
    EXPECT_TRUE(sameOutput(block, expected));
}

// Execute runs with subnormals flushed to zero where the processor has the
// mode, and gives the caller its own mode back, whichever that was.
TEST(Effect, ExecuteLeavesTheCallersFloatingPointModeAsItFoundIt)
{
    if (!ScopedFlushToZero::available()) GTEST_SKIP() << "this processor has no flush-to-zero mode";
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    HostBlock block = HostBlock::noise(2, 256, 256, 110);
    // The checks below mean something only if the mode is off at the start, so the test stops here
    // if it is not.
    ASSERT_FALSE(ScopedFlushToZero::active());
    host.execute(block);
    EXPECT_FALSE(ScopedFlushToZero::active()) << "the mode was off before Execute";
    {
        // Turns the mode on as a caller might, until the end of the scope. Execute must then leave
        // it on: switching it off on return, instead of restoring what it found, would pass the
        // first check and fail this one.
        const ScopedFlushToZero callersMode;
        host.execute(block);
        EXPECT_TRUE(ScopedFlushToZero::active()) << "the mode was on before Execute";
    }
    // With the caller's own guard gone, the mode is back to what it was at the start, so later
    // tests in the process are not affected.
    EXPECT_FALSE(ScopedFlushToZero::active());
}

}  // namespace
}  // namespace quorbel::test
