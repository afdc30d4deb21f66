// Every object of the plug-in comes from the host allocator, tagged with the
// place in the library's sources that asked for it, and goes back exactly
// once, whichever request of a whole lifecycle the allocator refuses.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/plugin/EffectTestSupport.h"

namespace quorbel::test {
namespace {

// Create, initialise, several blocks with changes in between, a clone, a new
// block, Reset, Term: as a host would drive it, giving up on an object whose
// factory gave nothing. Returns false when any output sample is not finite.
bool runLifecycle(QuorbelSession& host)
{
    bool finite = true;
    const auto process = [&](HostBlock block) {
        host.execute(block);
        for (const float s : block.samples()) finite = finite && std::isfinite(s);
    };

    // The factories run in order and the second is not tried when the first is refused, so no
    // effect is asked for without a parameter object. Ending the session here still hands back
    // whatever was granted, and the result is true because no sample was produced that could be
    // non-finite.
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
    // A refused clone comes back null and its steps are skipped, while the rest of the lifecycle
    // goes on. A granted clone has to be given its own Term here, or it would stay live in the
    // allocator after the session ends.
    if (AK::IAkPluginParam* clone = host.params()->Clone(&host.allocator())) {
        const float value = 2.0f;
        clone->SetParam(4, &value, sizeof value);
        EXPECT_EQ(clone->Term(&host.allocator()), AK_Success);
    }
    // The array holds integers, so floats enter as bit patterns: writing 3.0f directly would store
    // the integer 3. The values stand in the order on, channel, gain, frequency, type and Q, with
    // no type for bands 2 and 3, which makes groups of 6, 5, 5 and 6.
    std::uint32_t bits[22] = {1, 1, floatBits(3.0f), floatBits(800.0f), 3, floatBits(1.0f),
                              1, 0, floatBits(6.0f), floatBits(2000.0f), floatBits(1.0f),
                              1, 1, floatBits(-6.0f), floatBits(300.0f), floatBits(2.0f),
                              1, 0, floatBits(0.0f), floatBits(5000.0f), 0, floatBits(1.0f)};
    const std::vector<unsigned char> block = packedBlock(bits);
    host.params()->SetParamsBlock(block.data(), 76);
    process(HostBlock::noise(2, 512, 512, 5));
    host.effect()->Reset();
    process(HostBlock::noise(2, 512, 300, 6));
    host.effect()->TimeSkip(512);
    process(HostBlock::noise(2, 512, 512, 7));
    // The session ends before the result is returned, so callers can count what is still live
    // while the host object exists.
    host.end();
    return finite;
}

// The plug-in library's own source files, repository-relative, as its build
// lists them (QUORBEL_PLUGIN_SOURCES, separated by '|', relative to
// QUORBEL_PLUGIN_SOURCE_DIR unless absolute).
std::set<std::string> librarySources()
{
    // The later relative step works on path text alone, so the root and each entry must both be
    // canonical first. A leftover ".." or symbolic link on one side would give a name that no tag
    // matches.
    const std::filesystem::path root = std::filesystem::weakly_canonical(QUORBEL_SOURCE_DIR);
    std::set<std::string> files;
    std::stringstream list(QUORBEL_PLUGIN_SOURCES);
    for (std::string entry; std::getline(list, entry, '|');) {
        std::filesystem::path path(entry);
        if (path.is_relative()) path = std::filesystem::path(QUORBEL_PLUGIN_SOURCE_DIR) / path;
        // The generic form uses forward slashes on every platform, and the set folds an entry
        // listed twice into one.
        files.insert(std::filesystem::weakly_canonical(path).lexically_relative(root).generic_string());
    }
    return files;
}

std::size_t lineCount(const std::string& file)
{
    std::ifstream source(std::string(QUORBEL_SOURCE_DIR) + "/" + file);
    std::size_t lines = 0;
    for (std::string line; std::getline(source, line);) ++lines;
    return lines;
}

using Tag = std::pair<std::string, AkUInt32>;

std::string named(const Tag& tag) { return tag.first + ":" + std::to_string(tag.second); }

TEST(Allocation, EveryRequestIsTaggedWithALineOfTheLibrarysOwnSources)
{
    const std::set<std::string> sources = librarySources();
    // Guards against a source list that was split wrongly or came out empty, which would otherwise
    // show up as a failure for every request.
    ASSERT_GT(sources.size(), 5u);
    QuorbelSession host;
    ASSERT_TRUE(runLifecycle(host));
    const auto& records = host.allocator().records();
    // Without a lower bound the loop below would pass on an empty list of records.
    ASSERT_GT(records.size(), 15u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const hostkit::AllocationRecord& r = records[i];
        EXPECT_FALSE(r.failed) << "request " << i;
        EXPECT_EQ(sources.count(r.file), 1u) << "request " << i << " from " << r.file << ", not a source of the library";
        EXPECT_GE(r.line, 1u) << "request " << i << " from " << r.file;
        EXPECT_LE(r.line, lineCount(r.file)) << "request " << i << " from " << r.file << ", past its end";
    }
}

// A tag names the place that asked, not a helper every request goes
// through: requests made for different reasons carry different tags, and
// the same request made again carries the same one.
TEST(Allocation, EachKindOfRequestCarriesATagOfItsOwn)
{
    QuorbelSession host;
    // This reference is taken before the first request and read again after each step, so it must
    // see the allocator's list grow.
    const auto& records = host.allocator().records();
    // Copies the tags of every record from an index onwards. Noting the record count before a step
    // and passing it here afterwards yields just that step's requests.
    const auto tagsFrom = [&](std::size_t first) {
        std::vector<Tag> tags;
        for (std::size_t i = first; i < records.size(); ++i) tags.emplace_back(records[i].file, records[i].line);
        return tags;
    };
    ASSERT_EQ(host.makeParams(), AK_Success);
    const std::vector<Tag> params = tagsFrom(0);
    ASSERT_EQ(params.size(), 1u);
    const std::size_t beforeEffect = records.size();
    ASSERT_EQ(host.makeEffect(), AK_Success);
    const std::vector<Tag> effect = tagsFrom(beforeEffect);
    ASSERT_GE(effect.size(), 1u);
    // The blocks measured next are meant to carry no change, so the session is settled first;
    // requests made for a change would upset the count of two.
    settle(host);
    std::vector<Tag> scratch[2];
    for (std::vector<Tag>& block : scratch) {
        const std::size_t before = records.size();
        HostBlock samples = HostBlock::noise(2, 64, 64, 1);
        host.execute(samples);
        block = tagsFrom(before);
        // Stops the test on any other count, which also makes the indexing of both tags further
        // down valid.
        ASSERT_EQ(block.size(), 2u) << "a block with no change asks for its two scratch buffers";
    }
    const std::size_t beforeClone = records.size();
    AK::IAkPluginParam* clone = host.params()->Clone(&host.allocator());
    ASSERT_NE(clone, nullptr);
    const std::vector<Tag> cloned = tagsFrom(beforeClone);
    // Term comes before the check on the number of tags, because a failed ASSERT leaves the test
    // at once and would skip it.
    EXPECT_EQ(clone->Term(&host.allocator()), AK_Success);
    ASSERT_EQ(cloned.size(), 1u);

    EXPECT_EQ(scratch[0], scratch[1]) << "the same two buffers asked for again";
    const Tag kinds[] = {params[0], cloned[0], effect[0], scratch[0][0], scratch[0][1]};
    const char* const names[] = {"parameter object", "clone", "effect", "first scratch buffer", "second scratch buffer"};
    // Starting b after a compares each pair once, ten pairs for the five kinds.
    for (std::size_t a = 0; a < 5; ++a) {
        for (std::size_t b = a + 1; b < 5; ++b) {
            EXPECT_NE(kinds[a], kinds[b]) << names[a] << " and " << names[b] << " both tagged " << named(kinds[a]);
        }
    }
    host.end();
}

TEST(Allocation, TermGivesBackEverythingExactlyOnce)
{
    QuorbelSession host;
    ASSERT_TRUE(runLifecycle(host));
    EXPECT_EQ(host.allocator().liveCount(), 0u);
    // Comparing with all requests works only because nothing is refused in this run. The bad free
    // count is checked as well, since the totals alone do not show that each free matched a live
    // block.
    EXPECT_EQ(host.allocator().freeCount(), host.allocator().requestCount());
    EXPECT_EQ(host.allocator().badFreeCount(), 0u);
    EXPECT_EQ(host.allocator().guardViolationCount(), 0u);
}

// Shared end check for runs with refusals. A refused request has nothing to give back, so frees
// are compared with the granted records only: 20 requests with one refused must show 19 frees.
void expectCleanAfterFailures(hostkit::TrackingAllocator& allocator, const std::string& name, bool finite)
{
    EXPECT_TRUE(finite) << name;
    EXPECT_EQ(allocator.liveCount(), 0u) << name;
    EXPECT_EQ(allocator.badFreeCount(), 0u) << name;
    EXPECT_EQ(allocator.guardViolationCount(), 0u) << name;
    std::size_t granted = 0;
    for (const hostkit::AllocationRecord& r : allocator.records()) granted += r.failed ? 0 : 1;
    EXPECT_EQ(allocator.freeCount(), granted) << name;
}

// A first run with nothing refused counts the requests, then each index is refused once in a
// session of its own. Up to request k a run repeats the first one, so each k below the total is
// reached, even if the refusal changes which requests follow.
TEST(Allocation, ARefusedRequestAnywhereInTheLifecycleLeavesNothingBehind)
{
    std::size_t total = 0;
    {
        QuorbelSession host;
        ASSERT_TRUE(runLifecycle(host));
        total = host.allocator().requestCount();
    }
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
    // The bound includes the total itself: refusing from there on leaves every request of the
    // normal run granted. At the other end, k = 0 refuses the very first request and takes the
    // early way out of the lifecycle.
    for (std::size_t k = 0; k <= total; ++k) {
        QuorbelSession host;
        host.allocator().failFrom(k);
        const bool finite = runLifecycle(host);
        expectCleanAfterFailures(host.allocator(), "every request from " + std::to_string(k) + " refused", finite);
    }
}

}  // namespace
}  // namespace quorbel::test
