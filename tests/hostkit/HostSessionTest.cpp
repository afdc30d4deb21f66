// The host session over a stand-in plug-in that logs every call: the engine's
// order, what it reports when the plug-in or the allocator refuses, what it
// finds after Term, the automation before each block, and interleaved audio
// in the engine's layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostkit/HostBlock.h"
#include "hostkit/HostSession.h"
#include "tests/hostkit/RecordingPlugin.h"

namespace quorbel::hostkit::test {
namespace {

using Log = std::vector<std::string>;

class HostSessionTest : public ::testing::Test {
protected:
    void SetUp() override { resetRecording(); }
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The session lives in an inner scope, because the two Term calls come from its destructor and
// must be in the log before it is compared.
TEST_F(HostSessionTest, MakesTheEnginesCallsInTheEnginesOrder)
{
    const unsigned char block[76] = {};
    {
        HostSession session(recordingRecord());
        EXPECT_EQ(session.makeParams(block, 76), AK_Success);
        EXPECT_EQ(session.set(3, 2.5f), AK_Success);
        EXPECT_EQ(session.makeEffect(44100, 2), AK_Success);
        HostBlock audio(2, 64, 64);
        session.execute(audio);
        // The position counts valid frames, not the block's capacity: 64, then 64 + 10 = 74.
        EXPECT_EQ(session.position(), 64);
        audio.setValidFrames(10);
        session.execute(audio);
        EXPECT_EQ(session.position(), 74);

        EXPECT_EQ(lastEffectInit().allocator, static_cast<const void*>(&session.allocator()));
        EXPECT_EQ(lastEffectInit().context, static_cast<const void*>(&session.context()));
        EXPECT_EQ(lastEffectInit().params, static_cast<const void*>(session.params()));
        EXPECT_EQ(session.format().uSampleRate, 44100u);
        EXPECT_FALSE(session.hasProblems()) << joined(session.problems());
        // The destructor ends both, the effect first.
    }
    const Log expected{"CreateParams",        "Params.Init block size 76",   "SetParam 3 = 2.5",
                       "CreateEffect",        "Effect.Init rate 44100 channels 2",
                       "Execute channels 2 max 64 valid 64", "Execute channels 2 max 64 valid 10",
                       "Effect.Term",         "Params.Term"};
    EXPECT_EQ(callLog(), expected);
}

// Without arguments, start() must give 48000 Hz and 2 channels. After end() the pointers must be
// null, so that nothing can reach an ended object.
TEST_F(HostSessionTest, StartInitialisesWithTheDefaultsAndEndLeavesNothing)
{
    HostSession session(recordingRecord());
    ASSERT_TRUE(session.start());
    session.end();
    const Log expected{"CreateParams", "Params.Init without a block size 0", "CreateEffect",
                       "Effect.Init rate 48000 channels 2", "Effect.Term", "Params.Term"};
    EXPECT_EQ(callLog(), expected);
    EXPECT_EQ(session.params(), nullptr);
    EXPECT_EQ(session.effect(), nullptr);
    EXPECT_EQ(session.allocator().liveCount(), 0u);
    EXPECT_FALSE(session.hasProblems()) << joined(session.problems());
}

TEST_F(HostSessionTest, EveryRefusedCallIsReportedWithWhatItWas)
{
    struct Case {
        const char* name;
        void (*arrange)(RecordingBehaviour&);
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"factories that give nothing", [](RecordingBehaviour& b) { b.factoriesGiveNothing = true; },
         {"created no parameter object", "was not sent SetParam of ID 7 = 1.5 (no parameter object)",
          "created no effect instance"}},
        {"parameter block refused", [](RecordingBehaviour& b) { b.paramsInit = AK_InvalidParameter; },
         {"refused Init of the parameter object with a block of 10 bytes (result 31)"}},
        {"SetParam refused", [](RecordingBehaviour& b) { b.refusedSetting = 7; },
         {"refused SetParam of ID 7 = 1.5 (result 31)"}},
        {"effect Init refused", [](RecordingBehaviour& b) { b.effectInit = AK_InsufficientMemory; },
         {"refused Init of the effect at 22050 Hz (result 52)"}},
        {"Term refused", [](RecordingBehaviour& b) { b.effectTerm = AK_InvalidParameter; },
         {"refused Term of the effect (result 31)"}},
    };
    const unsigned char block[10] = {};
    for (const Case& c : cases) {
        resetRecording();
        c.arrange(behaviour());
        // A new session for each case, made after the behaviour is arranged, so that problems do
        // not add up across cases.
        HostSession session(recordingRecord());
        // The results are not looked at here, since the session's own record is under test. A
        // refused Init of the parameter object does not hold back the later calls: that case must
        // list a single problem.
        session.makeParams(block, 10);
        session.set(7, 1.5f);
        session.makeEffect(22050, 2);
        session.end();
        EXPECT_TRUE(session.hasProblems()) << c.name;
        EXPECT_EQ(session.refusedCalls().size(), c.problems.size()) << c.name;
        EXPECT_EQ(session.problems(), c.problems) << c.name;
    }
}

TEST_F(HostSessionTest, CallsOutOfTheEnginesOrderAreDeclinedAndReported)
{
    {
        HostSession session(recordingRecord());
        EXPECT_EQ(session.set(1, 2.0f), AK_NotImplemented);
        // The factory call goes through, so CreateEffect appears in the log below, but Init is
        // withheld. The effect therefore exists already when createEffect() is called next.
        EXPECT_EQ(session.makeEffect(), AK_NotImplemented);  // created, but Init needs the parameter object
        EXPECT_EQ(session.createEffect(), nullptr);
        ASSERT_EQ(session.makeParams(), AK_Success);
        EXPECT_EQ(session.makeParams(), AK_NotImplemented);
        std::vector<std::string> refusals;
        for (const RefusedCall& refusal : session.refusedCalls()) refusals.push_back(session.describe(refusal));
        const std::vector<std::string> expectedRefusals{
            "was not sent SetParam of ID 1 = 2 (no parameter object)",
            "was not sent Init of the effect (no parameter object)",
            "was not sent the effect factory (its object exists already)",
            "was not sent the parameter factory (its object exists already)"};
        EXPECT_EQ(refusals, expectedRefusals);
        // Lists only what reached the plug-in: the four declined calls leave no trace. It is
        // compared inside the scope, before the destructor can add to the log.
        const Log expected{"CreateEffect", "CreateParams", "Params.Init without a block size 0"};
        EXPECT_EQ(callLog(), expected);
    }
    // Without a record there is nothing to create. Execute is then declined too, and the position
    // must stay at 0 because no frames were processed.
    HostSession orphan(nullptr);
    EXPECT_EQ(orphan.makeParams(), AK_NotImplemented);
    HostBlock audio(2, 4, 4);
    orphan.execute(audio);
    EXPECT_EQ(orphan.position(), 0);
    const std::vector<std::string> problems = orphan.problems();
    ASSERT_EQ(problems.size(), 2u) << joined(problems);
    EXPECT_EQ(problems[0], "was not sent the parameter factory (no plug-in record)");
    EXPECT_EQ(problems[1], "was not sent Execute (no effect instance)");
}

TEST_F(HostSessionTest, RefusedAllocationsAreCountedAndReported)
{
    struct Case {
        const char* name;
        Bookkeeping bookkeeping;
        // Refused on demand; otherwise a size that the guard zones would wrap
        // round, refused before it reaches malloc (which a sanitizer would stop at).
        bool injected;
        std::size_t size;
    };
    // The tracked kinds add 32 guard bytes to a request. For the third case, the largest size less
    // 8, the sum would wrap round to 23, and for the fourth, the largest size itself, to 31: a
    // small block in place of a refusal.
    const Case cases[] = {
        {"refused on demand, with history", Bookkeeping::History, true, 64},
        {"refused on demand, counts only", Bookkeeping::CountsOnly, true, 64},
        {"too large, with history", Bookkeeping::History, false, static_cast<std::size_t>(-1) - 8},
        {"too large, live blocks", Bookkeeping::LiveBlocks, false, static_cast<std::size_t>(-1)},
    };
    for (const Case& c : cases) {
        resetRecording();
        behaviour().executeRequest = c.size;
        HostSession session(recordingRecord(), c.bookkeeping);
        ASSERT_TRUE(session.start()) << c.name;
        HostBlock audio(2, 8, 8);
        // The current count is the number of the next request, so the refusal meets the one made
        // in Execute. Armed before start(), it could have hit a request made there.
        if (c.injected) session.allocator().failRequest(session.allocator().requestCount());
        session.execute(audio);
        EXPECT_TRUE(session.hasProblems()) << c.name;
        EXPECT_EQ(session.allocator().refusedCount(), 1u) << c.name;
        const std::vector<std::string> problems = session.problems();
        ASSERT_EQ(problems.size(), 1u) << c.name << ":\n" << joined(problems);
        // The message must carry the size that was asked for, not the size with guard bytes, and
        // the place of the request, whichever bookkeeping is used.
        EXPECT_EQ(problems[0], "had 1 allocation request refused by the host allocator, the first for " +
                                   std::to_string(c.size) + " bytes from Recording.cpp:12")
            << c.name;
    }
}

// Blocks a counts-only allocator handed out and never got back: it keeps no
// list of them, so the test gives them back itself.
std::vector<void*> blocksOut;

void* allocateListed(std::size_t size)
{
    void* block = std::malloc(size);
    blocksOut.push_back(block);
    return block;
}

// The block must be one that allocateListed() gave out and that is still listed, because erase
// needs an iterator to an element.
void releaseListed(void* block)
{
    blocksOut.erase(std::find(blocksOut.begin(), blocksOut.end(), block));
    std::free(block);
}

TEST_F(HostSessionTest, WhatThePluginKeptFreedWronglyOrOverranIsReportedAfterTerm)
{
    struct Case {
        const char* name;
        void (*arrange)(RecordingBehaviour&);
        Bookkeeping bookkeeping;
        std::string problem;
    };
    // The wording depends on the bookkeeping: with counts only, no sizes are kept, so the 24 bytes
    // are missing from the message.
    const Case cases[] = {
        {"a block kept", [](RecordingBehaviour& b) { b.keepTheBlock = true; }, Bookkeeping::History,
         "kept 1 blocks (24 bytes) after Term"},
        {"a block kept, live blocks only", [](RecordingBehaviour& b) { b.keepTheBlock = true; },
         Bookkeeping::LiveBlocks, "kept 1 blocks (24 bytes) after Term"},
        {"a block kept, counts only", [](RecordingBehaviour& b) { b.keepTheBlock = true; }, Bookkeeping::CountsOnly,
         "kept 1 blocks after Term"},
        {"a byte written past a block", [](RecordingBehaviour& b) { b.writePastTheBlock = true; },
         Bookkeeping::History, "wrote outside 1 of its allocated blocks"},
        {"a pointer it was never given", [](RecordingBehaviour& b) { b.freeAStranger = true; }, Bookkeeping::History,
         "freed 1 pointers it had not been given"},
    };
    for (const Case& c : cases) {
        resetRecording();
        behaviour().executeRequest = 24;
        c.arrange(behaviour());
        HostSession session(recordingRecord(), c.bookkeeping, MemorySource{allocateListed, releaseListed});
        ASSERT_TRUE(session.start()) << c.name;
        HostBlock audio(2, 8, 8);
        session.execute(audio);
        // None of this may be reported while the effect is alive: a block it holds now could still
        // be given back in Term.
        EXPECT_FALSE(session.hasProblems()) << c.name << ": before Term\n" << joined(session.problems());
        session.end();
        EXPECT_TRUE(session.hasProblems()) << c.name;
        // Comparing the joined text checks that this is the only problem as well as its wording.
        EXPECT_EQ(joined(session.problems()), c.problem + "\n") << c.name;
        // Done after end(), when the plug-in has had its chance to give the block back. Clearing
        // the list keeps the freed pointers from being used again.
        if (c.bookkeeping == Bookkeeping::CountsOnly) {
            for (void* block : blocksOut) std::free(block);
            blocksOut.clear();
        }
    }
}

TEST_F(HostSessionTest, InterleavedFramesStopAfterTheFirstBlockWithAProblem)
{
    behaviour().executeRequest = 24;
    HostSession session(recordingRecord());
    ASSERT_TRUE(session.start());
    // Each block asks for one request: refuse the third block's.
    session.allocator().failRequest(session.allocator().requestCount() + 2);
    // Drops the lines from start(), so that the size of the log is the number of blocks run.
    callLog().clear();
    std::vector<float> frames(2 * 10);
    // Ten frames in blocks of 2 would make five blocks. The third has the refusal, so the run
    // stops there and returns 3: the number of blocks, with the failed one included, not the
    // number of frames.
    EXPECT_EQ(session.executeInterleaved(frames.data(), 10, 2), 3u);
    EXPECT_EQ(callLog().size(), 3u);
    EXPECT_TRUE(session.hasProblems());
}

TEST_F(HostSessionTest, AutomationSendsEachChangedValueBeforeTheBlockItBelongsTo)
{
    // At 10 Hz in blocks of 2 frames, block b starts at t = 0.2 b. Setting 3
    // moves from 100 at 0 s to 200 at 1 s: 100 + 100 t, rounded to float.
    // Setting 5 steps from 0 to 1 at 0.5 s, so the block at 0.6 s sends it.
    behaviour().refusedSetting = 5;
    HostSession session(recordingRecord());
    // The rate of 10 Hz makes a frame last 0.1 s, which keeps the block times below easy to read.
    ASSERT_TRUE(session.start(10, 2));
    session.automate(AutomationPlayer({SettingAutomation(3, AutomationShape::Linear, {{0.0, 100.0f}, {1.0, 200.0f}}),
                                       SettingAutomation(5, AutomationShape::Step, {{0.0, 0.0f}, {0.5, 1.0f}})}));
    // Cleared after automate(), so the values expected at t = 0 must be sent by the first
    // execute() itself.
    callLog().clear();
    HostBlock audio(2, 2, 2);
    for (int b = 0; b < 7; ++b) session.execute(audio);

    const std::string execute = "Execute channels 2 max 2 valid 2";
    // A value is sent only when it differs from the last one sent. Setting 5 is refused at 0 s but
    // not tried again at 0.2 s, since its value is still 0. Setting 3 stays at 200 past its last
    // point, so the block at 1.2 s has nothing to send.
    const Log expected{"SetParam 3 = 100", "SetParam 5 = 0", execute,  // t = 0
                       "SetParam 3 = 120", execute,                    // 0.2
                       "SetParam 3 = 140", execute,                    // 0.4
                       "SetParam 3 = 160", "SetParam 5 = 1", execute,  // 0.6
                       "SetParam 3 = 180", execute,                    // 0.8
                       "SetParam 3 = 200", execute,                    // 1.0
                       execute};                                       // 1.2: nothing changed
    EXPECT_EQ(callLog(), expected);
    EXPECT_EQ(session.position(), 14);
    ASSERT_EQ(session.problems().size(), 2u) << joined(session.problems());
    // The problem names the first frame of the block the value was sent for: 0.6 s at 10 Hz is
    // frame 6, after three blocks of 2.
    EXPECT_EQ(session.problems()[0], "refused SetParam of ID 5 = 0 before frame 0 (result 31)");
    EXPECT_EQ(session.problems()[1], "refused SetParam of ID 5 = 1 before frame 6 (result 31)");
}

TEST_F(HostSessionTest, SettingsAreNamedInProblemsWhenTheHostKnowsTheirNames)
{
    behaviour().refusedSetting = 2;
    HostSession session(recordingRecord());
    // The name takes the place of the words "ID 2" in the message; the other tests set no names
    // and see the number.
    session.nameSettings([](AkPluginParamID id) { return id == 2 ? std::string("band1GainDb") : std::string(); });
    ASSERT_TRUE(session.start());
    session.set(2, -3.0f);
    ASSERT_EQ(session.problems().size(), 1u);
    EXPECT_EQ(session.problems()[0], "refused SetParam of band1GainDb = -3 (result 31)");
}

// Values 0 to 9 are all refused. The report shows the first three and sums up the other seven,
// which makes four lines, while refusedCalls() must still hold all ten.
TEST_F(HostSessionTest, ManyRefusalsAreListedThreeByThreeAndCounted)
{
    behaviour().refusedSetting = 9;
    HostSession session(recordingRecord());
    ASSERT_TRUE(session.start());
    for (int i = 0; i < 10; ++i) session.set(9, static_cast<float>(i));
    EXPECT_EQ(session.refusedCalls().size(), 10u);
    const std::vector<std::string> problems = session.problems();
    ASSERT_EQ(problems.size(), 4u) << joined(problems);
    EXPECT_EQ(problems[2], "refused SetParam of ID 9 = 2 (result 31)");
    EXPECT_EQ(problems[3], "and 7 more refused calls");
}

TEST_F(HostSessionTest, InterleavedFramesRunInBlocksOfTheEnginesLayout)
{
    behaviour().transform = true;
    HostSession session(recordingRecord());
    ASSERT_TRUE(session.start(48000, 3));
    callLog().clear();
    // Five frames of three channels, sample value 10 * frame + channel.
    std::vector<float> frames(15);
    // The value shows where a sample belongs: i = 7 is frame 2, channel 1, and holds 21.
    for (int i = 0; i < 15; ++i) frames[static_cast<std::size_t>(i)] = static_cast<float>(10 * (i / 3) + i % 3);
    session.executeInterleaved(frames.data(), 5, 2);

    // Five frames in blocks of 2 leave one for the last block. Its maximum stays 2, so the
    // channels keep their distance and only the valid count drops.
    const Log expected{"Execute channels 3 max 2 valid 2", "Execute channels 3 max 2 valid 2",
                       "Execute channels 3 max 2 valid 1"};
    EXPECT_EQ(callLog(), expected);
    for (int i = 0; i < 15; ++i) {
        const int frame = i / 3;
        const int channel = i % 3;
        // The stand-in made each sample x * 2 + its channel.
        EXPECT_EQ(frames[static_cast<std::size_t>(i)], static_cast<float>((10 * frame + channel) * 2 + channel))
            << "frame " << frame << ", channel " << channel;
    }
    EXPECT_EQ(session.position(), 5);
}

TEST(HostBlock, ChannelsLieMaxFramesApartAndCopiesHaveTheirOwnSamples)
{
    HostBlock block(3, 4, 2);
    const float interleaved[6] = {1, 2, 3, 4, 5, 6};
    block.fill(interleaved, 2);
    EXPECT_EQ(block.validFrames(), 2);
    // With room for 4 frames, channel c starts at index 4c, and the unused frames hold 0.
    // Interleaved sample 3, the value 4, is frame 1 of channel 0 and lands at index 1.
    const std::vector<float> planes{1, 4, 0, 0, 2, 5, 0, 0, 3, 6, 0, 0};
    EXPECT_EQ(block.samples(), planes);
    EXPECT_EQ(block.buffer().GetChannel(2), block.data() + 8);

    HostBlock copy = block;
    // The buffer points into the block's own samples, so copying has to set the pointer anew; one
    // copied as it stands would still lead to the original's samples.
    EXPECT_EQ(copy.buffer().pData, copy.data());
    EXPECT_NE(copy.buffer().pData, block.buffer().pData);
    copy.channel(1)[0] = 9;
    float back[6] = {};
    copy.drain(back);
    // Interleaved index 1 is frame 0 of channel 1, the sample changed in the copy. The original
    // must still hold 2.
    EXPECT_EQ(back[1], 9.0f);
    EXPECT_EQ(block.channel(1)[0], 2.0f);
    EXPECT_TRUE(block.sameBits(HostBlock(block)));
    EXPECT_FALSE(block.sameBits(copy));

    // With no channels or no frames there are no samples, and the pointer must be null.
    EXPECT_EQ(HostBlock(0, 64, 64).buffer().pData, nullptr);
    EXPECT_EQ(HostBlock(2, 0, 0).buffer().pData, nullptr);
}

TEST(TrackingAllocator, CountsOnlyKeepsCountsAndTheMemorySourcesRefusals)
{
    // Static because a lambda with captures would not convert to a function pointer. It is set to
    // 0 again below, since the initialiser runs only once in a program while the test may be
    // repeated.
    static int sourceCalls = 0;
    sourceCalls = 0;
    const MemorySource emptyEveryOtherTime{[](std::size_t size) -> void* {
                                               return sourceCalls++ % 2 == 1 ? nullptr : std::malloc(size);
                                           },
                                           std::free};
    TrackingAllocator allocator(Bookkeeping::CountsOnly, emptyEveryOtherTime);
    // A request for no bytes must still give a block, and it counts as live until it is freed.
    void* first = allocator.Malloc(0, "a", 1);
    void* refusedBySource = allocator.Malloc(16, "b", 2);
    // Requests are numbered from 0, so this arms the third one, asked for at "c".
    allocator.failRequest(2);
    void* refusedOnDemand = allocator.Malloc(16, "c", 3);
    void* third = allocator.Malloc(16, "d", 4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(refusedBySource, nullptr);
    EXPECT_EQ(refusedOnDemand, nullptr);
    // Also shows that the source is not asked when a refusal is armed. It has had two calls so
    // far, so this is its third and succeeds; a call for the refused request would have made it
    // the fourth, which gives null.
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(allocator.requestCount(), 4u);
    EXPECT_EQ(allocator.refusedCount(), 2u);
    // The source's own refusal comes before the armed one and must be recorded in the same way.
    EXPECT_EQ(allocator.firstRefusal().file, "b");
    EXPECT_EQ(allocator.firstRefusal().size, 16u);
    EXPECT_EQ(allocator.liveCount(), 2u);
    allocator.Free(first);
    allocator.Free(nullptr);
    EXPECT_EQ(allocator.liveCount(), 1u);
    // Freeing null counts as a bad free here, unlike with std::free, and leaves the live and free
    // counts alone.
    EXPECT_EQ(allocator.badFreeCount(), 1u);
    allocator.Free(third);
    EXPECT_EQ(allocator.liveCount(), 0u);
    EXPECT_EQ(allocator.freeCount(), 2u);
    EXPECT_TRUE(allocator.records().empty());
}

// A source with state of its own gets that state with every call, in either
// bookkeeping: the guard zones of the tracked kinds come from it too.
TEST(TrackingAllocator, AStatefulSourceIsHandedItsStateWithEveryCall)
{
    struct Source {
        int allocations = 0;
        int releases = 0;
        std::size_t lastSize = 0;
    };
    for (const Bookkeeping bookkeeping : {Bookkeeping::CountsOnly, Bookkeeping::History}) {
        // Declared before the allocator and so destroyed after it: memory.state points here for as
        // long as the allocator may call the source.
        Source source;
        MemorySource memory;
        memory.allocateFrom = [](void* state, std::size_t size) -> void* {
            auto& s = *static_cast<Source*>(state);
            ++s.allocations;
            s.lastSize = size;
            return std::malloc(size);
        };
        memory.releaseTo = [](void* state, void* pointer) {
            ++static_cast<Source*>(state)->releases;
            std::free(pointer);
        };
        memory.state = &source;
        TrackingAllocator allocator(bookkeeping, memory);
        void* block = allocator.Malloc(40, "a", 1);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(source.allocations, 1);
        // Counts only hands the size through; the tracked kinds add 16 guard bytes on each side.
        EXPECT_EQ(source.lastSize, bookkeeping == Bookkeeping::CountsOnly ? 40u : 72u);
        allocator.Free(block);
        EXPECT_EQ(source.releases, 1);
        EXPECT_EQ(allocator.liveCount(), 0u);
    }
}

// Request 1 is refused, request 2 is made with the refusal already used up, and request 3 after
// stopFailing(). The counts must run on through these stages: 4 requests, 1 refused, 3 live.
TEST(TrackingAllocator, CountsOnlyWithMallocCountsTheSameWhetherOrNotARefusalIsArmed)
{
    TrackingAllocator allocator(Bookkeeping::CountsOnly);
    void* first = allocator.Malloc(32, "a", 1);
    allocator.failRequest(1);
    void* refused = allocator.Malloc(32, "b", 2);
    void* second = allocator.Malloc(0, "c", 3);
    allocator.stopFailing();
    void* third = allocator.Malloc(32, "d", 4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(allocator.requestCount(), 4u);
    EXPECT_EQ(allocator.refusedCount(), 1u);
    EXPECT_EQ(allocator.firstRefusal().file, "b");
    EXPECT_EQ(allocator.liveCount(), 3u);
    for (void* block : {first, second, third}) allocator.Free(block);
    // Made when nothing is live any more: it must raise only the bad-free count and not take the
    // live count below zero.
    allocator.Free(nullptr);
    EXPECT_EQ(allocator.freeCount(), 3u);
    EXPECT_EQ(allocator.badFreeCount(), 1u);
    EXPECT_EQ(allocator.liveCount(), 0u);
}

}  // namespace
}  // namespace quorbel::hostkit::test
