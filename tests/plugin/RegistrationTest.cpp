// What the engine finds in the library and what the factories give it.

#include <gtest/gtest.h>

#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/ButterworthBand.h"
#include "tests/support/QuorbelSession.h"

namespace quorbel::test {
namespace {

// The engine walks a linked list from its head, so a null pNext on the first record is what proves
// there is no second one.
TEST(Registration, TheListHoldsOneQuorbelRecord)
{
    hostkit::PluginLibrary& library = pluginLibrary();
    ASSERT_TRUE(library.isOpen());
    const AK::PluginRegistration* head = library.listHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->eType, 3);
    EXPECT_EQ(head->uCompanyID, 64u);
    EXPECT_EQ(head->uPluginID, 25568u);
    EXPECT_EQ(head->pNext, nullptr);
    EXPECT_NE(head->pCreateFunc, nullptr);
    EXPECT_NE(head->pCreateParamFunc, nullptr);
    EXPECT_EQ(head->pBankCallback, nullptr);
    EXPECT_EQ(head->pDeviceCallback, nullptr);
    // Pointer equality: the lookup must return the list's own node, not a copy with equal fields.
    EXPECT_EQ(pluginRecord(), head);
}

TEST(Registration, FactoriesWithoutStorageGiveNull)
{
    ASSERT_NE(pluginRecord(), nullptr);
    QuorbelSession host;
    // Failure starts at request 0, so both factories are refused. The count of 2 below shows that
    // refused requests are counted too, one for each factory.
    host.allocator().failFrom(0);
    EXPECT_EQ(host.createEffect(), nullptr);
    EXPECT_EQ(host.makeParams(), AK_NotImplemented);
    EXPECT_EQ(host.params(), nullptr);
    EXPECT_EQ(host.allocator().requestCount(), 2u);
    EXPECT_EQ(host.allocator().liveCount(), 0u);
}

TEST(Registration, ANewEffectHoldsNoBandUntilInit)
{
    QuorbelSession host;
    ASSERT_EQ(host.makeParams(), AK_Success);
    // Taken after the parameter object exists, so its own requests drop out of the counts and
    // indexes below.
    const std::size_t beforeEffect = host.allocator().requestCount();
    ASSERT_NE(host.createEffect(), nullptr);
    // The single request is the effect object itself; the bands' storage must wait for Init.
    EXPECT_EQ(host.allocator().requestCount(), beforeEffect + 1);

    // Reset and a block before Init touch nothing and ask for nothing.
    EXPECT_EQ(host.effect()->Reset(), AK_Success);
    HostBlock block = HostBlock::noise(2, 32, 32, 1);
    const HostBlock untouched = block;
    EXPECT_EQ(host.requestsWhileRunning(block), 0u);
    EXPECT_TRUE(block.sameBits(untouched));

    ASSERT_EQ(host.initEffect(48000), AK_Success);
    const auto& records = host.allocator().records();
    // Must stay an ASSERT, since the indexing below relies on this size. If beforeEffect were 2,
    // the effect would be record 2, the bands records 3 to 6, and the size 7.
    ASSERT_EQ(records.size(), beforeEffect + 1 + 4);
    // One object per band, band 1 to band 4: a Butterworth band's designer,
    // a peaking band's design.
    EXPECT_EQ(records[beforeEffect + 1].size, sizeof(ButterworthBand));
    EXPECT_EQ(records[beforeEffect + 2].size, sizeof(BandDesign<float>));
    EXPECT_EQ(records[beforeEffect + 3].size, sizeof(BandDesign<float>));
    EXPECT_EQ(records[beforeEffect + 4].size, sizeof(ButterworthBand));
}

TEST(Registration, PluginInfoAndTheDefaultHostCalls)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    AkPluginInfo info;
    // A recognisable pattern set beforehand, so the check below shows that GetPluginInfo leaves
    // this field as the caller had it.
    info.uHostFlags = 0xABCD1234u;
    EXPECT_EQ(host.effect()->GetPluginInfo(info), AK_Success);
    EXPECT_EQ(info.eType, 3);
    EXPECT_EQ(info.uBuildVersion, 517889u);
    EXPECT_TRUE(info.bIsInPlace);
    EXPECT_FALSE(info.bCanProcessObjects);
    EXPECT_EQ(info.uHostFlags, 0xABCD1234u);

    EXPECT_FALSE(host.effect()->SupportMediaRelocation());
    AkUInt8 from = 0, to = 0;
    EXPECT_EQ(host.effect()->RelocateMedia(&to, &from), AK_NotImplemented);
}

}  // namespace
}  // namespace quorbel::test
