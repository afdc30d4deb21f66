// The audio path stays off the ordinary heap: with every heap entry point of
// the process watched, Execute (one that applies a change included), SetParam,
// SetParamsBlock, Reset and TimeSkip reach none of them, and neither does the
// host session's own Execute. The band objects a change asks for and the
// scratch buffers come from the host allocator, whose memory the watch leaves
// out.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"
#include "hostkit/HostBlock.h"
#include "hostkit/HostSession.h"
#include "tests/support/HeapWatch.h"
#include "tests/support/PluginRecord.h"

namespace quorbel::validation {
namespace {

// The host allocator's memory, with the watch suspended: the blocks it hands
// the plug-in are the host's, not the ordinary heap's.
void* unwatchedAllocate(std::size_t size)
{
    const heapwatch::Suspended suspended;
    return std::malloc(size);
}

void unwatchedRelease(void* pointer)
{
    const heapwatch::Suspended suspended;
    std::free(pointer);
}

// Runs `call` with the watch armed; the failure names the call.
template <class Call>
void expectNoHeap(const char* what, const std::string& where, Call&& call)
{
    {
        const heapwatch::Armed armed;
        call();
    }
    const heapwatch::Sighting seen = heapwatch::lastSighting();
    EXPECT_EQ(seen.calls, 0u) << what << " (" << where << ") reached " << (seen.first ? seen.first : "?") << " ("
                              << seen.firstSize << " bytes) and " << (seen.calls > 0 ? seen.calls - 1 : 0)
                              << " more heap calls";
}

TEST(HeapWatch, SeesTheHeapFromThisProgramAndFromSharedLibraries)
{
    {
        const heapwatch::Armed armed;
        int* volatile number = new int(1);  // volatile: the pair may not be optimised away
        delete number;
    }
    EXPECT_EQ(heapwatch::lastSighting().calls, 2u);
    EXPECT_STREQ(heapwatch::lastSighting().first, "operator new");

    // Called through a pointer the compiler cannot see through, so that it
    // stays libc's call and not one the compiler writes out itself.
    char* (*volatile duplicate)(const char*) = &strdup;
    char* copy = nullptr;
    {
        const heapwatch::Armed armed;
        copy = duplicate("libc allocates this one");
    }
    std::free(copy);
    EXPECT_EQ(heapwatch::lastSighting().calls, 1u);
    EXPECT_STREQ(heapwatch::lastSighting().first, "malloc");

    {
        // The message is copied by libstdc++'s own code.
        const heapwatch::Armed armed;
        const std::runtime_error error("a message too long to be kept inside the object");
    }
    EXPECT_GE(heapwatch::lastSighting().calls, 1u);
    EXPECT_STREQ(heapwatch::lastSighting().first, "operator new");

    {
        const heapwatch::Armed armed;
        const heapwatch::Suspended suspended;
        int* volatile number = new int(2);
        delete number;
    }
    EXPECT_EQ(heapwatch::lastSighting().calls, 0u);
}

TEST(NoHeapOnAudioPath, ExecuteSetParamResetAndTimeSkipAtEveryRateAndBlockSize)
{
    const AK::PluginRegistration* record = test::loadedRecord(QUORBEL_PLUGIN_PATH);
    ASSERT_NE(record, nullptr);

    // Settings that change between blocks: gains, a type, a frequency, an
    // invalid ID, an awkward value.
    const struct {
        AkPluginParamID id;
        float value;
    } changes[] = {{8, 6.0f}, {4, 0.0f}, {13, -12.0f}, {19, 300.0f}, {20, 2.0f}, {1000, 1.0f}, {9, 1.0e30f}};
    std::vector<unsigned char> block(76, 0);
    block[0] = 1;

    for (const AkUInt32 rate : {8000u, 11025u, 22050u, 44100u, 48000u, 96000u, 192000u, 384000u}) {
        // The session keeps nothing per block, so its own bookkeeping stays
        // off the heap too.
        hostkit::HostSession session(record, hostkit::Bookkeeping::CountsOnly,
                                     hostkit::MemorySource{unwatchedAllocate, unwatchedRelease});
        ASSERT_TRUE(session.start(rate)) << rate << " Hz";
        AK::IAkPluginParam* params = session.params();
        AK::IAkInPlaceEffectPlugin* effect = session.effect();

        std::size_t change = 0;
        for (const AkUInt16 frames : {0, 1, 17, 512, 4096}) {
            const std::string where = std::to_string(rate) + " Hz, " + std::to_string(frames) + " frames";
            // A block of no frames still has room for one, so that its samples are somewhere.
            const auto room = static_cast<AkUInt16>(frames > 0 ? frames : 1);
            hostkit::HostBlock stereo = hostkit::HostBlock::noise(2, room, frames, 12345u + frames);
            hostkit::HostBlock surround = hostkit::HostBlock::noise(6, room, frames, 54321u + frames);
            // The first block after Init applies the settings Init marked; the next runs as it is.
            expectNoHeap("Execute with a rebuild", where, [&] { session.execute(stereo); });
            expectNoHeap("Execute", where, [&] { session.execute(stereo); });
            expectNoHeap("Execute of six channels", where, [&] { session.execute(surround); });
            // Straight to the parameter object: an invalid ID is among the changes on purpose.
            const auto& c = changes[change++ % (sizeof changes / sizeof changes[0])];
            expectNoHeap("SetParam", where, [&] { params->SetParam(c.id, &c.value, sizeof c.value); });
            expectNoHeap("TimeSkip", where, [&] { effect->TimeSkip(frames); });
            expectNoHeap("Execute with a rebuild", where, [&] { session.execute(stereo); });
            expectNoHeap("Reset", where, [&] { effect->Reset(); });
            expectNoHeap("Execute after Reset", where, [&] { session.execute(stereo); });
            expectNoHeap("SetParamsBlock", where, [&] { params->SetParamsBlock(block.data(), 76); });
            expectNoHeap("Execute with a rebuild", where, [&] { session.execute(stereo); });
            ASSERT_EQ(params->Init(&session.allocator(), nullptr, 0), AK_Success);  // back to the defaults
        }
        EXPECT_EQ(session.termEffect(), AK_Success);
        EXPECT_EQ(session.termParams(), AK_Success);
        EXPECT_EQ(session.allocator().liveCount(), 0u) << rate << " Hz";
    }
}

}  // namespace
}  // namespace quorbel::validation
