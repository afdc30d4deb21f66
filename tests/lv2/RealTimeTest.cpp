// run() never reaches the process's heap: the whole test program's malloc,
// free and operator new are watched (tests/support/HeapWatch.cpp) while
// the bundle's run is called, through every kind of change and block length
// a DAW can throw at it. Nor does it make any system call: it runs in a
// process that the kernel kills at the first one. And the memory the
// instance reserved holds all the plug-in asks for, with none refused.

#include <cmath>
#include <string>

#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SoundEnginePlugin/QuorbelFXFactory.h"
#include "tests/support/PluginRecord.h"
#include "lv2/QuorbelLv2.h"
#include "tests/lv2/Lv2TestHost.h"
#include "tests/support/HeapWatch.h"

// The list head the directly driven instances' record registers on.
extern "C" {
AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace quorbel::lv2test {

namespace {

namespace heapwatch = validation::heapwatch;

// Block lengths: one frame, odd ones, the declared length, more than it,
// and more than the reserve (run as several Executes).
constexpr std::uint32_t kLengths[] = {1, 7, 64, 256, 300, 1, 5000, 4096, 0, 129};

// Before block `n`, a change of the kind that asks the most of the
// plug-in: a new shape (new band objects), a band moved between mid and
// side or switched on and off, a bell moved, a bad value and back.
void change(std::array<float, kControls>& controls, std::size_t n)
{
    switch (n % 8) {
    case 0:
        controls[4] = static_cast<float>((n / 8) % 5);  // band1Type, 4 an unknown one
        break;
    case 1:
        controls[17] = controls[17] == 1.0f ? 0.0f : 1.0f;  // band4Channel
        break;
    case 2:
        controls[11] = controls[11] == 1.0f ? 0.0f : 1.0f;  // band3Enabled
        break;
    case 3:
        controls[9] = 200.0f + 37.0f * static_cast<float>(n);  // band2FrequencyHz
        controls[8] = static_cast<float>(n % 13) - 6.0f;       // band2GainDb
        break;
    case 4:
        controls[20] = controls[20] == 2.0f ? 3.0f : 2.0f;  // band4Type
        break;
    case 5:
        controls[15] = std::nanf("");  // band3Q
        break;
    case 6:
        controls[15] = 2.0f;
        controls[7] = controls[7] == 1.0f ? 0.0f : 1.0f;  // band2Channel
        break;
    default:
        controls[6] = controls[6] == 1.0f ? 0.0f : 1.0f;  // band2Enabled
        break;
    }
}

const AK::PluginRegistration& linkedRecord()
{
    const AK::PluginRegistration* record = test::linkedRecord(g_pAKPluginList);
    if (record == nullptr) throw std::runtime_error("no Quorbel record in this program's list");
    return *record;
}

}  // namespace

TEST(RealTime, RunNeverReachesTheHeap)
{
    // The watch sees what a shared library asks of the heap, as the bundle is one.
    {
        heapwatch::Armed armed;
        lilv_node_free(lilv_new_uri(Lv2World::get().world(), "urn:quorbel:watched"));
    }
    ASSERT_GT(heapwatch::lastSighting().calls, 0u);

    for (const HostFeatures& features : {HostFeatures{true, 256, 256}, HostFeatures{}}) {
        Lv2Instance lv2(48000, features);
        ASSERT_TRUE(lv2.valid());
        std::vector<float> left(8192, 0.25f), right(8192, -0.125f), outLeft(8192), outRight(8192);
        for (int activation = 0; activation < 2; ++activation) {
            lv2.activate();
            for (std::size_t n = 0; n < 120; ++n) {
                change(lv2.controls, n);
                const std::uint32_t frames = kLengths[n % std::size(kLengths)];
                heapwatch::Sighting seen;
                {
                    heapwatch::Armed armed;
                    lv2.run(left.data(), right.data(), outLeft.data(), outRight.data(), frames);
                }
                seen = heapwatch::lastSighting();
                ASSERT_EQ(seen.calls, 0u) << "run " << n << " of " << frames << " frames (activation " << activation
                                          << ", declared " << features.maxBlockLength << ") called "
                                          << seen.first << " for " << seen.firstSize << " bytes";
            }
            lv2.deactivate();
        }
    }
}

// The same sequence in a child process under seccomp's strict mode, where
// any system call but read, write and exit kills the process: a lock that
// waits, a page the allocator maps, a clock read or a log line would.
TEST(RealTime, RunMakesNoSystemCall)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's runtime makes system calls of its own; the other builds run this";
#endif
    Lv2Instance lv2(48000, {true, 256, 256});
    ASSERT_TRUE(lv2.valid());
    std::vector<float> left(8192, 0.25f), right(8192, -0.125f), outLeft(8192), outRight(8192);
    lv2.activate();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0) syscall(SYS_exit, 2);
        // The first run too, which makes and initialises the effect.
        for (std::size_t n = 0; n < 120; ++n) {
            change(lv2.controls, n);
            lv2.run(left.data(), right.data(), outLeft.data(), outRight.data(), kLengths[n % std::size(kLengths)]);
        }
        // exit_group, which _exit calls, is not among the calls allowed.
        syscall(SYS_exit, 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "seccomp's strict mode is not available here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "run made a system call: killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)));
    lv2.deactivate();
}

// The same sequence on an instance driven directly, to see into its pool.
TEST(RealTime, TheReserveHoldsEverythingThePlugInAsksFor)
{
    for (const std::uint32_t declared : {0u, 256u, 8192u}) {
        lv2::QuorbelLv2 instance(linkedRecord(), 48000, declared);
        std::array<float, kControls> controls = defaultControls();
        for (std::uint32_t id = 0; id < kControls; ++id) instance.connect(id, &controls[id]);
        std::vector<float> left(20000, 0.25f), right(20000, -0.125f);
        instance.connect(kInLeft, left.data());
        instance.connect(kInRight, right.data());
        instance.connect(kOutLeft, left.data());
        instance.connect(kOutRight, right.data());
        for (int activation = 0; activation < 2; ++activation) {
            instance.activate();
            // Every block length up to the reserve's, and longer.
            for (std::uint32_t frames = 1; frames <= 20000; frames = frames * 3 / 2 + 1) {
                for (std::size_t n = 0; n < 16; ++n) {
                    change(controls, n);
                    instance.run(frames);
                }
            }
            EXPECT_EQ(instance.session().allocator().refusedCount(), 0u) << "declared " << declared;
            EXPECT_LE(instance.pool().carved(), instance.pool().reserved());
            instance.deactivate();
            EXPECT_EQ(instance.session().allocator().liveCount(), 0u);
            EXPECT_FALSE(instance.session().hasProblems());
        }
        std::printf("declared %u frames: block %u frames, reserve %zu bytes, carved %zu bytes\n", declared,
                    instance.blockFrames(), instance.pool().reserved(), instance.pool().carved());
    }
}

// The reserved block follows what the host declares, within what an
// AkAudioBuffer can count.
TEST(RealTime, TheReservedBlockFollowsTheDeclaredLength)
{
    EXPECT_EQ(lv2::QuorbelLv2::blockFramesFor(0), 4096);
    EXPECT_EQ(lv2::QuorbelLv2::blockFramesFor(64), 4096);
    EXPECT_EQ(lv2::QuorbelLv2::blockFramesFor(8192), 8192);
    EXPECT_EQ(lv2::QuorbelLv2::blockFramesFor(65535), 65535);
    EXPECT_EQ(lv2::QuorbelLv2::blockFramesFor(1u << 20), 65535);
}

}  // namespace quorbel::lv2test

namespace quorbel::lv2test {

// The pool itself: blocks aligned as malloc's, a freed block handed out
// again for its class, a larger free block taken whole when the reserve is
// used up, and null when nothing is left.
TEST(RealTimePool, ReusesBlocksByClassAndRefusesWhenFull)
{
    plugins::RealTimePool pool(1024);
    EXPECT_EQ(pool.reserved(), 1024u);
    void* a = pool.allocate(100);  // a 128-byte block
    void* b = pool.allocate(1);    // 32
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    EXPECT_EQ(pool.carved(), 160u);
    pool.release(a);
    EXPECT_EQ(pool.allocate(112), a);  // the same class: 112 bytes and the header fill 128
    EXPECT_EQ(pool.carved(), 160u);
    void* big = pool.allocate(480);    // 512
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(pool.carved(), 672u);
    EXPECT_EQ(pool.allocate(400), nullptr);  // 512 more do not fit in the 352 left
    pool.release(big);
    void* again = pool.allocate(200);  // 256 do fit: carved, not the free 512
    EXPECT_EQ(pool.carved(), 928u);
    void* whole = pool.allocate(200);  // no room for another 256: the free 512 whole
    EXPECT_EQ(whole, big);
    pool.release(whole);
    EXPECT_EQ(pool.allocate(490), big);  // and it went back to its own class
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(pool.allocate(std::size_t(-1)), nullptr);
    pool.release(nullptr);
}

}  // namespace quorbel::lv2test
