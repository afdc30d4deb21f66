// The audio path stays off the ordinary heap: with every heap entry point of
// the process watched, Execute (a rebuild included), SetParam, SetParamsBlock,
// Reset and TimeSkip reach none of them. The rebuild's band objects and the
// scratch buffers come from the host allocator, whose own bookkeeping the
// watch leaves out.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"
#include "tests/validation/HeapWatch.h"
#include "tools/hostkit/PluginLibrary.h"
#include "tools/hostkit/TrackingAllocator.h"

namespace quorbel::validation {
namespace {

// The host allocator, with the watch suspended while it keeps its books.
class UnwatchedAllocator final : public AK::IAkPluginMemAlloc {
public:
    void* Malloc(std::size_t size, const char* file, AkUInt32 line) override
    {
        const heapwatch::Suspended suspended;
        return tracking.Malloc(size, file, line);
    }

    void Free(void* pointer) override
    {
        const heapwatch::Suspended suspended;
        tracking.Free(pointer);
    }

    hostkit::TrackingAllocator tracking;
};

class TestContext final : public AK::IAkEffectPluginContext {};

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

// A stereo block and a six-channel block of noise at every size.
struct Blocks {
    Blocks(AkUInt8 channels, AkUInt16 frames) : samples(static_cast<std::size_t>(channels) * frames + 1)
    {
        std::uint32_t state = 12345u + frames;
        for (float& s : samples) {
            state = state * 1664525u + 1013904223u;
            s = static_cast<float>(static_cast<std::int32_t>(state >> 8) - 0x800000) * 0x1.0p-23f;
        }
        buffer.pData = samples.data();
        buffer.channelConfig.uNumChannels = channels;
        buffer.uMaxFrames = frames;
        buffer.uValidFrames = frames;
    }

    std::vector<float> samples;
    AkAudioBuffer buffer;
};

TEST(NoHeapOnAudioPath, ExecuteSetParamResetAndTimeSkipAtEveryRateAndBlockSize)
{
    hostkit::PluginLibrary library;
    ASSERT_TRUE(library.open(QUORBEL_PLUGIN_PATH)) << library.error();
    const AK::PluginRegistration* record = library.find(AkPluginTypeEffect, 64, 25568);
    ASSERT_NE(record, nullptr) << library.error();

    UnwatchedAllocator allocator;
    allocator.tracking.keepHistory(false);
    TestContext context;
    // Settings that change between blocks: gains, a type, a frequency, an
    // invalid ID, an awkward value.
    const struct {
        AkPluginParamID id;
        float value;
    } changes[] = {{8, 6.0f}, {4, 0.0f}, {13, -12.0f}, {19, 300.0f}, {20, 2.0f}, {1000, 1.0f}, {9, 1.0e30f}};
    std::vector<unsigned char> block(76, 0);
    block[0] = 1;

    for (const AkUInt32 rate : {8000u, 11025u, 22050u, 44100u, 48000u, 96000u, 192000u, 384000u}) {
        AK::IAkPluginParam* params = record->pCreateParamFunc(&allocator);
        ASSERT_NE(params, nullptr);
        ASSERT_EQ(params->Init(&allocator, nullptr, 0), AK_Success);
        auto* effect = static_cast<AK::IAkInPlaceEffectPlugin*>(record->pCreateFunc(&allocator));
        ASSERT_NE(effect, nullptr);
        AkAudioFormat format;
        format.uSampleRate = rate;
        format.channelConfig.uNumChannels = 2;
        ASSERT_EQ(effect->Init(&allocator, &context, params, format), AK_Success);

        std::size_t change = 0;
        for (const AkUInt16 frames : {0, 1, 17, 512, 4096}) {
            const std::string where = std::to_string(rate) + " Hz, " + std::to_string(frames) + " frames";
            Blocks stereo(2, frames);
            Blocks surround(6, frames);
            // The first block after Init rebuilds; the next runs as it is.
            expectNoHeap("Execute with a rebuild", where, [&] { effect->Execute(&stereo.buffer); });
            expectNoHeap("Execute", where, [&] { effect->Execute(&stereo.buffer); });
            expectNoHeap("Execute of six channels", where, [&] { effect->Execute(&surround.buffer); });
            const auto& c = changes[change++ % (sizeof changes / sizeof changes[0])];
            expectNoHeap("SetParam", where, [&] { params->SetParam(c.id, &c.value, sizeof c.value); });
            expectNoHeap("TimeSkip", where, [&] { effect->TimeSkip(frames); });
            expectNoHeap("Execute with a rebuild", where, [&] { effect->Execute(&stereo.buffer); });
            expectNoHeap("Reset", where, [&] { effect->Reset(); });
            expectNoHeap("Execute after Reset", where, [&] { effect->Execute(&stereo.buffer); });
            expectNoHeap("SetParamsBlock", where, [&] { params->SetParamsBlock(block.data(), 76); });
            expectNoHeap("Execute with a rebuild", where, [&] { effect->Execute(&stereo.buffer); });
            ASSERT_EQ(params->Init(&allocator, nullptr, 0), AK_Success);  // back to the defaults
        }
        EXPECT_EQ(effect->Term(&allocator), AK_Success);
        EXPECT_EQ(params->Term(&allocator), AK_Success);
        EXPECT_EQ(allocator.tracking.liveCount(), 0u) << rate << " Hz";
    }
}

}  // namespace
}  // namespace quorbel::validation
