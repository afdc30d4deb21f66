// Every object of the plug-in comes from the host allocator, tagged with the
// source line that asked for it, and goes back exactly once, whichever
// request of a whole lifecycle the allocator refuses.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/plugin/EffectTestSupport.h"

namespace quorbel::test {
namespace {

// Create, initialise, several blocks with changes in between, a clone, a new
// block, Reset, Term: as a host would drive it, giving up on an object whose
// factory gave nothing. Returns false when any output sample is not finite.
bool runLifecycle(QuorbelSession& host)
{
    // One NaN or infinite sample in any block turns this false for the rest of the run, and later
    // finite blocks cannot turn it back.
    bool finite = true;
    const auto process = [&](HostBlock block) {
        host.execute(block);
        for (const float s : block.samples()) finite = finite && std::isfinite(s);
    };

    // The short circuit skips makeEffect when there is no parameter object. end() still runs on
    // this path, so a parameter object made before the effect was refused is given back as well.
    // No block has been processed yet, so there is no output to call non-finite.
    if (host.makeParams() == AK_NotImplemented || host.makeEffect() == AK_NotImplemented) {
        host.end();
        return true;
    }
    process(HostBlock::noise(2, 256, 256, 1));
    host.set(8, 6.0f);
    host.set(20, 0.0f);
    process(HostBlock::noise(2, 128, 100, 2));
    process(HostBlock::noise(1, 64, 64, 3));
    host.set(13, -4.0f);
    process(HostBlock::noise(2, 64, 0, 4));
    // A refused clone is null and the lifecycle simply goes on without it. A granted one is held
    // by this pointer alone, so it must be ended here, with the allocator it came from, or it
    // would count as live at the end.
    if (AK::IAkPluginParam* clone = host.params()->Clone(&host.allocator())) {
        const float value = 2.0f;
        clone->SetParam(4, &value, sizeof value);
        EXPECT_EQ(clone->Term(&host.allocator()), AK_Success);
    }
    std::uint32_t bits[22] = {1, 1, floatBits(3.0f), floatBits(800.0f), 3, floatBits(1.0f),
                              1, 0, floatBits(6.0f), floatBits(2000.0f), floatBits(1.0f),
                              1, 1, floatBits(-6.0f), floatBits(300.0f), floatBits(2.0f),
                              1, 0, floatBits(0.0f), floatBits(5000.0f), 0, floatBits(1.0f)};
    // The 22 words pack into 76 bytes: the four on/off flags take one byte each and the other
    // eighteen values four each, 4 + 72.
    const std::vector<unsigned char> block = packedBlock(bits);
    host.params()->SetParamsBlock(block.data(), 76);
    process(HostBlock::noise(2, 512, 512, 5));
    host.effect()->Reset();
    process(HostBlock::noise(2, 512, 300, 6));
    host.effect()->TimeSkip(512);
    process(HostBlock::noise(2, 512, 512, 7));
    // The session ends before the return because the callers read the allocator's counts while
    // `host` still exists.
    host.end();
    return finite;
}

std::string sourceLine(const std::string& file, AkUInt32 line)
{
    std::ifstream source(std::string(QUORBEL_SOURCE_DIR) + "/" + file);
    std::string text;
    for (AkUInt32 i = 0; i < line && std::getline(source, text); ++i) {
    }
    return text;
}

// The number of the first line of `file` that holds `text`, 0 when none does.
AkUInt32 lineHolding(const std::string& file, const std::string& text)
{
    std::ifstream source(std::string(QUORBEL_SOURCE_DIR) + "/" + file);
    std::string line;
    for (AkUInt32 number = 1; std::getline(source, line); ++number) {
        if (line.find(text) != std::string::npos) return number;
    }
    return 0;
}

TEST(Allocation, EveryRequestNamesTheSourceLineThatMadeIt)
{
    QuorbelSession host;
    ASSERT_TRUE(runLifecycle(host));
    const auto& records = host.allocator().records();
    // Without a minimum, a lifecycle that recorded next to nothing would pass the loop below
    // unnoticed.
    ASSERT_GT(records.size(), 20u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const hostkit::AllocationRecord& r = records[i];
        EXPECT_FALSE(r.failed) << "request " << i;
        EXPECT_EQ(r.file.rfind("SoundEnginePlugin/QuorbelFX", 0), 0u) << "request " << i << " from " << r.file;
        EXPECT_TRUE(std::filesystem::exists(std::string(QUORBEL_SOURCE_DIR) + "/" + r.file))
            << "request " << i << " from " << r.file;
        const std::string text = sourceLine(r.file, r.line);
        // A request may take its line from a `__LINE__` on that line or from a Malloc call there,
        // so either text is accepted.
        EXPECT_TRUE(text.find("__LINE__") != std::string::npos || text.find("Malloc") != std::string::npos)
            << "request " << i << " from " << r.file << ":" << r.line << " `" << text << "`";
    }
    // The clone's request names the line of the clone's own call, wherever
    // that call is in its file.
    const std::string cloneFile = "SoundEnginePlugin/QuorbelFXParams.cpp";
    // The first record from the parameters' source file is taken as the clone's.
    const auto clone = std::find_if(records.begin(), records.end(),
                                    [&](const hostkit::AllocationRecord& r) { return r.file == cloneFile; });
    ASSERT_NE(clone, records.end());
    const AkUInt32 callLine = lineHolding(cloneFile, "NewFromHost<QuorbelFXParams>(");
    ASSERT_NE(callLine, 0u) << "no clone request in " << cloneFile;
    EXPECT_EQ(clone->line, callLine);
}

TEST(Allocation, TermGivesBackEverythingExactlyOnce)
{
    QuorbelSession host;
    ASSERT_TRUE(runLifecycle(host));
    EXPECT_EQ(host.allocator().liveCount(), 0u);
    // Frees can equal requests here because nothing is refused in this run; with refusals the
    // granted requests must be counted instead, as expectCleanAfterFailures does.
    EXPECT_EQ(host.allocator().freeCount(), host.allocator().requestCount());
    EXPECT_EQ(host.allocator().badFreeCount(), 0u);
    EXPECT_EQ(host.allocator().guardViolationCount(), 0u);
}

void expectCleanAfterFailures(hostkit::TrackingAllocator& allocator, const std::string& name, bool finite)
{
    EXPECT_TRUE(finite) << name;
    EXPECT_EQ(allocator.liveCount(), 0u) << name;
    EXPECT_EQ(allocator.badFreeCount(), 0u) << name;
    EXPECT_EQ(allocator.guardViolationCount(), 0u) << name;
    // A refused request is recorded too but has nothing to free, so it is left out: 30 records
    // with one refused call for 29 frees.
    std::size_t granted = 0;
    for (const hostkit::AllocationRecord& r : allocator.records()) granted += r.failed ? 0 : 1;
    EXPECT_EQ(allocator.freeCount(), granted) << name;
}

TEST(Allocation, ARefusedRequestAnywhereInTheLifecycleLeavesNothingBehind)
{
    std::size_t total = 0;
    {
        QuorbelSession host;
        ASSERT_TRUE(runLifecycle(host));
        total = host.allocator().requestCount();
    }
    // The undisturbed run above gives the number of requests, and its blocks use fixed seeds, so
    // request k is reached again in each new session. Only that one is refused, so later requests
    // can succeed after the failure.
    for (std::size_t k = 0; k < total; ++k) {
        QuorbelSession host;
        host.allocator().failRequest(k);
        const bool finite = runLifecycle(host);
        expectCleanAfterFailures(host.allocator(), "request " + std::to_string(k) + " refused", finite);
    }
}

TEST(Allocation, AnAllocatorThatRunsDryAnywhereLeavesNothingBehind)
{
    std::size_t total = 0;
    {
        QuorbelSession host;
        ASSERT_TRUE(runLifecycle(host));
        total = host.allocator().requestCount();
    }
    // Here k runs up to and including `total`: at 0 the allocator gives nothing at all, and at
    // `total` the whole lifecycle fits in before the refusals start.
    for (std::size_t k = 0; k <= total; ++k) {
        QuorbelSession host;
        host.allocator().failFrom(k);
        const bool finite = runLifecycle(host);
        expectCleanAfterFailures(host.allocator(), "every request from " + std::to_string(k) + " refused", finite);
    }
}

}  // namespace
}  // namespace quorbel::test
