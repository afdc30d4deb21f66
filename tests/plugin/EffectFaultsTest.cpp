// The effect when things go wrong: storage that cannot be obtained, settings
// that give no stable peaking section, and blocks or calls it cannot use.
// In every case it must neither crash nor write where it should not.

#include <limits>
#include <string>

#include "tests/plugin/EffectTestSupport.h"

namespace quorbel::test {
namespace {

using reference::Butterworth;
using reference::MidSide;
using reference::Peaking;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every band on, with distinct work on both signals.
void busySettings(QuorbelSession& host)
{
    const float values[][2] = {
        {0, 1}, {1, 1}, {2, 6}, {3, 3000}, {4, 3}, {5, 1},          // band 1: low shelf on side
        {6, 1}, {7, 1}, {8, 6}, {9, 1000}, {10, 1},                 // band 2 on side
        {11, 1}, {12, 0}, {13, -6}, {14, 500}, {15, 2},             // band 3 on mid
        {16, 1}, {17, 0}, {18, 0}, {19, 2000}, {20, 0}, {21, 1},    // band 4: low pass on mid
    };
    for (const auto& v : values) host.set(static_cast<AkPluginParamID>(v[0]), v[1]);
}

void expectNothingLeft(const hostkit::TrackingAllocator& allocator, const std::string& name)
{
    EXPECT_EQ(allocator.liveCount(), 0u) << name;
    EXPECT_EQ(allocator.badFreeCount(), 0u) << name;
    EXPECT_EQ(allocator.guardViolationCount(), 0u) << name;
}

TEST(EffectFaults, AShortParameterBlockIsRefusedAndTheDefaultsApply)
{
    const std::vector<unsigned char> block(10, 0x5A);
    QuorbelSession refused;
    EXPECT_EQ(refused.makeParams(block.data(), 10), AK_InvalidParameter);
    ASSERT_EQ(refused.makeEffect(), AK_Success);
    QuorbelSession defaults;
    ASSERT_TRUE(defaults.start());

    const HostBlock input = HostBlock::noise(2, 256, 256, 90);
    HostBlock fromRefused = input;
    HostBlock fromDefaults = input;
    refused.execute(fromRefused);
    defaults.execute(fromDefaults);
    EXPECT_TRUE(sameOutput(fromRefused, fromDefaults));
}

TEST(EffectFaults, InitReportsABandObjectItCouldNotObtain)
{
    for (std::size_t missing = 0; missing < 4; ++missing) {
        const std::string name = "band request " + std::to_string(missing) + " of Init refused";
        {
            QuorbelSession host;
            ASSERT_EQ(host.makeParams(), AK_Success);
            // The effect's own storage is the next request; its Init asks for four more.
            host.allocator().failRequest(host.allocator().requestCount() + 1 + missing);
            EXPECT_EQ(host.makeEffect(), AK_InsufficientMemory) << name;
            EXPECT_EQ(host.effect()->Reset(), AK_Success) << name;
            // The mask set by the parameter object's Init has this block bring every band
            // to its settings, asking again for the objects the failed Init did not get.
            HostBlock block = HostBlock::noise(2, 64, 64, 3);
            host.execute(block);
            EXPECT_EQ(host.effect()->Reset(), AK_Success) << name;
            host.end();
            expectNothingLeft(host.allocator(), name);
        }
    }
}

TEST(EffectFaults, ABandWhoseObjectIsMissingIsSkippedUntilAChangeObtainsIt)
{
    const HostBlock input = HostBlock::noise(2, 256, 256, 91);
    // Init asks for one object per band, band 1 to band 4.
    const struct {
        std::size_t request;
        AkPluginParamID enable;
        std::size_t objects;
        const char* band;
    } cases[] = {{0, 0, 1, "band 1 object"}, {1, 6, 1, "band 2 object"},
                 {2, 11, 1, "band 3 object"}, {3, 16, 1, "band 4 object"}};
    for (const auto& c : cases) {
        QuorbelSession skipped;
        ASSERT_EQ(skipped.makeParams(), AK_Success);
        busySettings(skipped);
        // The effect's own storage comes first.
        skipped.allocator().failRequest(skipped.allocator().requestCount() + 1 + c.request);
        EXPECT_EQ(skipped.makeEffect(), AK_InsufficientMemory) << c.band;
        // The parameter object's Init left every change bit set: the first
        // block asks again, after its two scratch buffers, and is refused.
        skipped.allocator().failFrom(skipped.allocator().requestCount() + 2);
        HostBlock output = input;
        skipped.execute(output);
        skipped.allocator().stopFailing();

        QuorbelSession disabled;
        ASSERT_EQ(disabled.makeParams(), AK_Success);
        busySettings(disabled);
        disabled.set(c.enable, 0.0f);
        ASSERT_EQ(disabled.makeEffect(), AK_Success);
        HostBlock expected = input;
        disabled.execute(expected);
        EXPECT_TRUE(sameOutput(output, expected)) << c.band << " missing";

        // The next change asks again, and obtains it.
        HostBlock more = HostBlock::noise(2, 64, 64, 92);
        EXPECT_EQ(skipped.requestsWhileRunning(more), 2u) << c.band << ": no change, no request";
        skipped.set(c.enable, 1.0f);
        EXPECT_EQ(skipped.requestsWhileRunning(more), 2u + c.objects) << c.band;
        EXPECT_EQ(skipped.effect()->Reset(), AK_Success);
        skipped.execute(more);
        skipped.end();
        expectNothingLeft(skipped.allocator(), c.band);
    }
}

TEST(EffectFaults, AMissingScratchBufferLeavesTheBlockAndKeepsTheChangePending)
{
    const HostBlock first = HostBlock::noise(2, 128, 128, 93);
    const HostBlock second = HostBlock::noise(2, 128, 128, 94);
    for (const std::size_t refused : {0u, 1u}) {
        const std::string name = refused == 0 ? "side buffer refused" : "mid buffer refused";
        QuorbelSession host;
        ASSERT_TRUE(host.start());
        busySettings(host);
        settle(host);
        host.set(8, -3.0f);
        const std::size_t live = host.allocator().liveCount();

        host.allocator().failRequest(host.allocator().requestCount() + refused);
        HostBlock output = first;
        EXPECT_EQ(host.requestsWhileRunning(output), 2u) << name;
        EXPECT_TRUE(sameOutput(output, first)) << name;
        EXPECT_EQ(host.allocator().liveCount(), live) << name;

        // The change applies at the next block, as if the failed one never came.
        QuorbelSession reference;
        ASSERT_TRUE(reference.start());
        busySettings(reference);
        settle(reference);
        reference.set(8, -3.0f);
        HostBlock expected = second;
        reference.execute(expected);

        output = second;
        EXPECT_EQ(host.requestsWhileRunning(output), 2u) << name << ": a gain is redesigned in place";
        EXPECT_TRUE(sameOutput(output, expected)) << name;
        host.end();
        expectNothingLeft(host.allocator(), name);
    }
}

TEST(EffectFaults, PeakingSettingsWithoutAStableSectionBypassTheBand)
{
    struct Case {
        const char* name;
        AkUInt32 sampleRate;
        float gainDb, frequencyHz, q;
    };
    const Case cases[] = {
        {"Q 0", 48000, 6, 1000, 0},
        {"Q -2", 48000, 6, 1000, -2},
        {"Q NaN", 48000, 6, 1000, kNaN},
        {"Q infinite", 48000, 6, 1000, kInf},
        {"frequency 0", 48000, 6, 0, 1},
        {"frequency -50", 48000, 6, -50, 1},
        {"frequency at half the rate", 48000, 6, 24000, 1},
        {"frequency 40000 at 48000", 48000, 6, 40000, 1},
        {"frequency NaN", 48000, 6, kNaN, 1},
        {"frequency infinite", 48000, 6, kInf, 1},
        {"gain NaN", 48000, kNaN, 1000, 1},
        {"gain infinite", 48000, kInf, 1000, 1},
        {"gain -infinite", 48000, -kInf, 1000, 1},
        {"sample rate 0", 0, 6, 1000, 1},
    };
    const HostBlock input = HostBlock::noise(2, 128, 128, 95);
    for (const Case& c : cases) {
        for (const AkPluginParamID band : {6, 11}) {
            const std::string name = std::string(c.name) + (band == 6 ? ", band 2" : ", band 3");
            QuorbelSession host;
            ASSERT_TRUE(host.start(c.sampleRate));
            host.allBandsOff();
            const float settings[] = {1, 1, c.gainDb, c.frequencyHz, c.q};
            for (int i = 0; i < 5; ++i) host.set(static_cast<AkPluginParamID>(band + i), settings[i]);
            for (int block = 0; block < 2; ++block) {
                HostBlock output = input;
                host.execute(output);
                EXPECT_TRUE(sameOutput(output, roundTrip(input))) << name << ", block " << block;
            }
        }
    }

    // Stable sections do filter, those with poles just inside the unit
    // circle included.
    const Case stable[] = {
        {"23000 Hz at 48000", 48000, 6, 23000, 1},
        {"+6 dB at 3 Hz, Q 0.707", 48000, 6, 3, 0.707f},
        {"0 dB at 23999 Hz at 48000", 48000, 0, 23999, 1},
        {"0 dB at 10 Hz, Q 0.707, at 384000", 384000, 0, 10, 0.707f},
    };
    for (const Case& c : stable) {
        QuorbelSession host;
        ASSERT_TRUE(host.start(c.sampleRate));
        host.allBandsOff();
        const float settings[] = {1, 1, c.gainDb, c.frequencyHz, c.q};
        for (int i = 0; i < 5; ++i) host.set(static_cast<AkPluginParamID>(6 + i), settings[i]);
        HostBlock output = input;
        host.execute(output);
        const HostBlock expected = referenceOutput(input, [&](MidSide& s) {
            Peaking(c.gainDb, c.frequencyHz, c.q, static_cast<float>(c.sampleRate)).run(s.side);
        });
        EXPECT_TRUE(sameOutput(output, expected)) << c.name;
    }
}

TEST(EffectFaults, MoreValidFramesThanTheBufferHoldsProcessOnlyTheBuffer)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    busySettings(host);
    QuorbelSession reference;
    ASSERT_TRUE(reference.start());
    busySettings(reference);

    // The samples vector holds exactly 2 x 32 floats: nothing may go past it.
    HostBlock output = HostBlock::noise(2, 32, 50, 96);
    HostBlock expected = output;
    expected.setValidFrames(32);
    const std::size_t first = host.allocator().requestCount();
    host.execute(output);
    reference.execute(expected);
    EXPECT_EQ(host.allocator().records()[first].size, 32 * sizeof(float));
    EXPECT_TRUE(sameOutput(output, expected));
}

TEST(EffectFaults, BlocksWithoutSamplesOrBeforeInitAreLeftAlone)
{
    {
        QuorbelSession host;
        ASSERT_TRUE(host.start());
        AkAudioBuffer missing;
        missing.channelConfig.uNumChannels = 2;
        missing.uMaxFrames = 64;
        missing.uValidFrames = 64;
        const std::size_t before = host.allocator().requestCount();
        host.effect()->Execute(&missing);
        EXPECT_EQ(host.allocator().requestCount(), before) << "no samples, 64 frames";

        // With no frames to process there is nothing to read: the block runs.
        missing.uValidFrames = 0;
        host.effect()->Execute(&missing);
        EXPECT_EQ(host.allocator().requestCount(), before + 2) << "no samples, 0 frames";
        host.effect()->Execute(nullptr);
    }
    {
        QuorbelSession host;
        ASSERT_EQ(host.makeParams(), AK_Success);
        ASSERT_NE(host.createEffect(), nullptr);
        HostBlock block = HostBlock::noise(2, 64, 64, 97);
        const HostBlock untouched = block;
        EXPECT_EQ(host.requestsWhileRunning(block), 0u) << "before Init";
        EXPECT_TRUE(sameOutput(block, untouched)) << "before Init";
        EXPECT_EQ(host.effect()->Reset(), AK_Success) << "before Init";
        EXPECT_EQ(host.effect()->TimeSkip(64), AK_DataReady) << "before Init";
    }
}

}  // namespace
}  // namespace quorbel::test
