/*
 * Plays one seeded combination of sample rate, block size and channel count through a host
 * session, and checks the effect's results, allocator traffic and output after each call. A run
 * goes through noise, silence, a restart of the effect, and noise again, with random automation
 * steps between blocks and allocator requests refused at random. Alongside the effect it keeps a
 * small model of its own: whether a change is pending, how many band objects are held and whether
 * filter memory may be huge. Each step, restart and block updates that model, and the next check
 * is made against it, so a path that returns early must leave it matching what the effect did.
 */
#include "tests/validation/ValidationRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/support/QuorbelSession.h"
#include "tests/validation/Automation.h"
#include "tests/support/FiniteOutputRule.h"
#include "tests/validation/GuardedBlock.h"
#include "tests/validation/SeededRandom.h"

namespace quorbel::validation {

namespace {

// A full set of band objects: one for each band.
constexpr std::size_t kBandObjects = 4;

// The mid and side buffers come first in every stereo block, then the band
// objects a pending change needs.
constexpr std::size_t kScratchRequests = 2;

class CombinationRun {
public:
    // The automation draws from this object's own random_ by reference, so random_ has to be
    // declared before automation_. Host choices and automation share one sequence, and an extra
    // draw anywhere shifts all later ones.
    explicit CombinationRun(const Combination& combination)
        : combination_(combination), random_(combination.seed()), automation_(random_, combination.sampleRate)
    {
    }

    ValidationFigures run();

private:
    // Names the place for failure messages. blockIndex_ goes up at the start of runBlock, so the
    // first block is 1, and a step applied between blocks 7 and 8 reports block 7.
    std::string where() const
    {
        return combination_.name() + ", block " + std::to_string(blockIndex_) + " (last step " + lastStep_ + ")";
    }

    hostkit::TrackingAllocator& allocator() { return host_.allocator(); }
    std::size_t blocksPerPhase() const;
    void start();
    void applyStep();
    void restartEffect();
    void runBlock(GuardedBlock::Content content);
    void checkOutput(const GuardedBlock& block);
    void finish();

    Combination combination_;
    SeededRandom random_;
    Automation automation_;
    FiniteOutputRule rule_;
    test::QuorbelSession host_;
    ValidationFigures figures_;

    // Starts true because the settings marked when the parameter object is initialised count as a
    // change for the first stereo block.
    bool changePending_ = true;        // the parameter object's mask, as the host's calls left it
    // A block ran past the finite-output rule since the last Reset or new
    // effect: a band may still hold a huge finite memory, which settings
    // changes carry.
    bool stateUnbounded_ = false;
    // Between 0 and kBandObjects; it drops below a full set when a band object's request is
    // refused.
    std::size_t bandObjects_ = 0;      // band objects the effect holds now
    std::size_t blockIndex_ = 0;
    std::string lastStep_ = "Init";
};

// About 131072 frames a phase, in 24 to 512 blocks.
std::size_t CombinationRun::blocksPerPhase() const
{
    // A combination may have blocks of 0 frames; counting them as 1 avoids a division by zero. The
    // clamp then decides for extreme sizes: 512 frames give 256 blocks, 8192 would give 16 and are
    // raised to 24, and 0 or 1 are cut to 512.
    const std::size_t frames = std::max<std::size_t>(combination_.blockSize, 1);
    return std::clamp<std::size_t>(131072 / frames, 24, 512);
}

// The helpers' ASSERT macros leave only the helper itself, so this method looks for a null effect
// or a recorded failure after them and stops. An early stop returns the figures so far with
// combinations still 0, and skips the final leak checks. HasFailure covers the whole current test,
// so a failure from an earlier combination in the same test also ends this one early.
ValidationFigures CombinationRun::run()
{
    start();
    if (host_.effect() == nullptr) return figures_;
    const GuardedBlock::Content phases[] = {GuardedBlock::Content::Noise, GuardedBlock::Content::Silence,
                                            GuardedBlock::Content::Noise};
    for (std::size_t phase = 0; phase < 3; ++phase) {
        if (phase == 2) {
            restartEffect();
            if (::testing::Test::HasFailure() || host_.effect() == nullptr) return figures_;
        }
        for (std::size_t b = 0; b < blocksPerPhase(); ++b) {
            // Long stretches of silence let the filters' tails decay.
            if (phases[phase] == GuardedBlock::Content::Silence ? random_.chance(1, 16) : random_.chance(3, 10)) {
                // below(3) gives 0 to 2, so a chosen block is preceded by one to three steps.
                const std::uint32_t steps = 1 + random_.below(3);
                for (std::uint32_t s = 0; s < steps; ++s) applyStep();
            }
            runBlock(phases[phase]);
            if (::testing::Test::HasFailure()) return figures_;
        }
    }
    finish();
    figures_.combinations = 1;
    return figures_;
}

void CombinationRun::start()
{
    // The parameter object comes first, since the effect is made on top of it.
    ASSERT_EQ(host_.makeParams(), AK_Success) << combination_.name();
    ASSERT_EQ(host_.makeEffect(combination_.sampleRate), AK_Success) << combination_.name();
    bandObjects_ = kBandObjects;
    // The parameter object and the effect, and the bands.
    EXPECT_EQ(allocator().liveCount(), 2 + kBandObjects) << combination_.name();
}

// Applies one random step and mirrors it in the model. Only calls the parameter object must accept
// update rule_ and changePending_; after a rejected one the next stereo block must still behave as
// if nothing had changed. Apart from Clone, which returns early, a step may neither ask the
// allocator for storage nor change the number of live blocks.
void CombinationRun::applyStep()
{
    const AutomationStep step = automation_.next();
    // Set before the call, so that a failure inside the switch names this step and not the one
    // before.
    lastStep_ = step.describe();
    ++figures_.automationSteps;
    AK::IAkPluginParam& params = *host_.params();
    const std::size_t requestsBefore = allocator().requestCount();
    const std::size_t liveBefore = allocator().liveCount();

    switch (step.kind) {
    case AutomationStep::Kind::SetParam:
        EXPECT_EQ(params.SetParam(step.id, &step.value, sizeof step.value), AK_Success) << where();
        rule_.setParam(step.id, step.value);
        // Holds for any accepted value, even one equal to the current setting.
        changePending_ = true;
        break;
    case AutomationStep::Kind::SetParamInvalidId:
        EXPECT_EQ(params.SetParam(step.id, &step.value, sizeof step.value), AK_InvalidParameter) << where();
        break;
    case AutomationStep::Kind::SetParamNoValue:
        EXPECT_EQ(params.SetParam(step.id, nullptr, sizeof(float)), AK_InvalidParameter) << where();
        break;
    case AutomationStep::Kind::SetParamsBlock:
        EXPECT_EQ(params.SetParamsBlock(step.block.data(), step.blockSize), AK_Success) << where();
        rule_.setParamsBlock(step.block.data());
        changePending_ = true;
        break;
    case AutomationStep::Kind::SetParamsBlockShort:
        EXPECT_EQ(params.SetParamsBlock(step.nullBlock ? nullptr : step.block.data(), step.blockSize),
                  AK_InvalidParameter)
            << where();
        break;
    case AutomationStep::Kind::Reset:
        EXPECT_EQ(host_.effect()->Reset(), AK_Success) << where();
        // Reset clears the filters' memory but not the settings, so changePending_ stays as it is.
        stateUnbounded_ = false;
        break;
    case AutomationStep::Kind::TimeSkip:
        EXPECT_EQ(host_.effect()->TimeSkip(step.frames), AK_DataReady) << where();
        break;
    case AutomationStep::Kind::Clone: {
        const bool refuse = random_.chance(1, 4);
        // Requests are numbered from 0, so the count so far is the number of the next one: after
        // 10 requests, failRequest(10) refuses the clone's.
        if (refuse) allocator().failRequest(requestsBefore);
        AK::IAkPluginParam* clone = params.Clone(&allocator());
        allocator().stopFailing();
        if (refuse) {
            ++figures_.failureInjections;
            EXPECT_EQ(clone, nullptr) << where() << ": the clone's request was refused";
        } else if (clone == nullptr) {
            ADD_FAILURE() << where() << ": Clone gave nothing";
        } else {
            EXPECT_EQ(allocator().liveCount(), liveBefore + 1) << where();
            EXPECT_EQ(clone->Term(&allocator()), AK_Success) << where();
        }
        // A refused request is counted too, so the total rises by one on both paths.
        EXPECT_EQ(allocator().requestCount(), requestsBefore + 1) << where();
        EXPECT_EQ(allocator().liveCount(), liveBefore) << where();
        return;
    }
    }
    EXPECT_EQ(allocator().requestCount(), requestsBefore) << where() << " asked the host allocator for storage";
    EXPECT_EQ(allocator().liveCount(), liveBefore) << where();
}

// Term, and a new instance on the same parameter object, its Init sometimes
// refused one of its requests: the factory's, or a band object's.
void CombinationRun::restartEffect()
{
    // changePending_ is left alone throughout, because the mask belongs to the parameter object,
    // which outlives the effect.
    lastStep_ = "restart";
    const std::size_t liveBefore = allocator().liveCount();
    const std::size_t oldBandObjects = bandObjects_;
    EXPECT_EQ(host_.termEffect(), AK_Success) << where();
    // The effect itself and the bands it held, which may be fewer than four after an earlier
    // refusal.
    EXPECT_EQ(allocator().liveCount(), liveBefore - 1 - bandObjects_) << where() << ": Term left objects behind";

    const bool refuse = random_.chance(1, 2);
    const std::size_t refused = random_.below(1 + kBandObjects);  // 0: the effect itself
    if (refuse) {
        allocator().failRequest(allocator().requestCount() + refused);
        ++figures_.failureInjections;
    }
    const AKRESULT result = host_.makeEffect(combination_.sampleRate);
    allocator().stopFailing();
    // With the factory's request refused there is no effect to go on with, so a second one is made
    // with nothing refused.
    if (refuse && refused == 0) {
        EXPECT_EQ(host_.effect(), nullptr) << where() << ": the factory's request was refused";
        ASSERT_EQ(host_.makeEffect(combination_.sampleRate), AK_Success) << where();
        bandObjects_ = kBandObjects;
    } else if (refuse) {
        // Init reports the shortage, yet the effect stays in use with its other three bands. With
        // 6 blocks live before the restart, 5 remain: parameter object, effect and three bands.
        EXPECT_EQ(result, AK_InsufficientMemory) << where() << ": band object " << refused << " was refused";
        bandObjects_ = kBandObjects - 1;
    } else {
        EXPECT_EQ(result, AK_Success) << where();
        bandObjects_ = kBandObjects;
    }
    EXPECT_EQ(allocator().liveCount(), liveBefore - oldBandObjects + bandObjects_) << where();
    stateUnbounded_ = false;
}

void CombinationRun::runBlock(GuardedBlock::Content content)
{
    ++blockIndex_;
    ++figures_.blocks;
    const bool stereo = combination_.channels == 2;

    // uMaxFrames mostly equal to uValidFrames, sometimes above it, now and
    // then below it (the effect then processes uMaxFrames frames).
    const AkUInt16 validFrames = combination_.blockSize;
    AkUInt16 maxFrames = validFrames;
    // Shapes 0 to 3 keep the two sizes equal, 4 to 6 add 1 to 16 frames, and 7 takes away 1 to 16
    // but never goes below 0: with 5 valid frames the maximum becomes 0 to 4. The test for
    // validFrames > 0 also keeps below() from being called with 0.
    const std::uint32_t shape = random_.below(8);
    if (shape >= 4 && shape < 7) {
        maxFrames = static_cast<AkUInt16>(validFrames + 1 + random_.below(16));
    } else if (shape == 7 && validFrames > 0) {
        maxFrames = static_cast<AkUInt16>(validFrames - 1 - random_.below(std::min<AkUInt16>(validFrames, 16)));
    }
    GuardedBlock block(combination_.channels, maxFrames, validFrames, content, random_);

    const std::size_t requestsBefore = allocator().requestCount();
    const std::size_t freesBefore = allocator().freeCount();
    const std::size_t liveBefore = allocator().liveCount();
    const bool refuse = stereo && random_.chance(1, 10);
    // Numbers 0 and 1 are the scratch buffers, 2 to 5 the band objects, which are in the draw only
    // while a change is pending.
    const std::size_t refused = random_.below(kScratchRequests + (changePending_ ? kBandObjects : 0));
    // A pending change asks for band objects only for the bands that are
    // missing one; a refusal past its
    // last request refuses nothing.
    if (refuse) allocator().failRequest(requestsBefore + refused);

    host_.execute(block.buffer);
    // Disarmed at once, since a refusal the block never reached would otherwise hit a later call.
    allocator().stopFailing();

    const std::size_t requests = allocator().requestCount() - requestsBefore;
    const std::size_t frees = allocator().freeCount() - freesBefore;
    // A block that is not stereo must come back unchanged in full, its valid frames included.
    const std::string outside = block.changesOutsideOutput(!stereo);
    EXPECT_TRUE(outside.empty()) << where() << ": the effect wrote " << outside;
    // Returns with changePending_ untouched: such a block does not take up the change, which waits
    // for the next stereo one.
    if (!stereo) {
        EXPECT_EQ(requests, 0u) << where() << ": a block that is not stereo reached the allocator";
        EXPECT_EQ(frees, 0u) << where();
        return;
    }

    ++figures_.stereoBlocks;
    const auto& records = allocator().records();
    if (refuse && refused < requests) {
        ++figures_.failureInjections;
        EXPECT_TRUE(records[requestsBefore + refused].failed) << where() << ": request " << refused << " was not refused";
    }
    // The effect processed nothing here, so neither the model nor the finite-output figures move.
    if (refuse && refused < kScratchRequests && block.processedFrames() > 0) {
        // The block stays as the host gave it, and the change stays pending.
        // (A block of no frames needs no scratch, and goes on without it.)
        const std::string changed = block.changesOutsideOutput(true);
        EXPECT_TRUE(changed.empty()) << where() << ": scratch request " << refused << " was refused, yet "
                                     << changed << " changed";
        EXPECT_LE(requests, kScratchRequests) << where();
        EXPECT_EQ(allocator().liveCount(), liveBefore) << where();
        return;
    }

    // Besides its scratch, a block asks only for the band objects that a
    // pending change replaces, and the effect never holds more than one set.
    EXPECT_GE(requests, kScratchRequests) << where();
    std::size_t scratchGranted = 0;
    for (std::size_t i = 0; i < kScratchRequests && i < requests; ++i) {
        scratchGranted += records[requestsBefore + i].failed ? 0 : 1;
    }
    // The EXPECT above does not stop the method, so the min keeps the unsigned subtraction from
    // wrapping when there were too few requests. Five requests mean three for bands.
    const std::size_t bandRequests = requests - std::min(requests, kScratchRequests);
    EXPECT_GE(frees, scratchGranted) << where();
    const std::size_t bandFrees = frees - std::min(frees, scratchGranted);
    if (!changePending_) {
        EXPECT_EQ(bandRequests, 0u) << where() << ": nothing had changed";
        EXPECT_EQ(bandFrees, 0u) << where() << ": nothing had changed";
    }
    // One float per processed frame: 512 frames make 2048 bytes for each buffer.
    const std::size_t scratchBytes = block.processedFrames() * sizeof(float);
    for (std::size_t i = 0; i < kScratchRequests && requestsBefore + i < records.size(); ++i) {
        EXPECT_EQ(records[requestsBefore + i].size, scratchBytes) << where() << ", scratch request " << i;
        EXPECT_FALSE(records[requestsBefore + i].live) << where() << ", scratch request " << i << " was not freed";
    }
    std::size_t granted = 0;
    for (std::size_t i = kScratchRequests; i < requests; ++i) granted += records[requestsBefore + i].failed ? 0 : 1;
    EXPECT_LE(bandFrees, bandObjects_) << where();
    // Holding 3 bands, with none freed and one granted, gives 4. The min again guards against
    // wrapping.
    bandObjects_ = bandObjects_ - std::min(bandFrees, bandObjects_) + granted;
    EXPECT_LE(bandObjects_, kBandObjects) << where() << ": the effect holds more than one set of band objects";
    EXPECT_EQ(allocator().liveCount(), liveBefore - bandFrees + granted) << where();
    // The change counts as taken even when one of its band requests was refused.
    if (changePending_) {
        changePending_ = false;
        ++figures_.rebuilds;
    }
    checkOutput(block);
}

// Once a block has run past the rule, later blocks go unchecked even if the settings return within
// it, until a Reset or a new effect clears stateUnbounded_. Subnormals are counted but are no
// failure.
void CombinationRun::checkOutput(const GuardedBlock& block)
{
    const bool mustStayFinite = rule_.outputMustStayFinite() && !stateUnbounded_;
    if (!rule_.outputMustStayFinite()) stateUnbounded_ = true;
    if (mustStayFinite) {
        ++figures_.blocksCheckedFinite;
    } else {
        ++figures_.blocksUnchecked;
    }
    const std::size_t frames = block.processedFrames();
    for (std::size_t c = 0; c < 2; ++c) {
        const float* samples = block.channel(c);
        for (std::size_t i = 0; i < frames; ++i) {
            const int kind = std::fpclassify(samples[i]);
            if (kind == FP_SUBNORMAL) ++figures_.subnormalSamples;
            if (mustStayFinite && (kind == FP_NAN || kind == FP_INFINITE)) {
                ADD_FAILURE() << where() << ": channel " << c << ", frame " << i << " is " << samples[i]
                              << " for a finite input";
                // Stops at the first bad sample, so one blow-up does not report thousands of
                // frames.
                return;
            }
        }
    }
    figures_.outputSamples += 2 * frames;
}

void CombinationRun::finish()
{
    // Ends the session first, so that the counts below include its last frees.
    host_.end();
    const hostkit::TrackingAllocator& a = allocator();
    EXPECT_EQ(a.liveCount(), 0u) << combination_.name() << ": blocks left after Term";
    EXPECT_EQ(a.badFreeCount(), 0u) << combination_.name() << ": frees of blocks not live";
    EXPECT_EQ(a.guardViolationCount(), 0u) << combination_.name() << ": writes past an allocated block";
    const std::size_t granted = static_cast<std::size_t>(
        std::count_if(a.records().begin(), a.records().end(), [](const auto& r) { return !r.failed; }));
    EXPECT_EQ(a.freeCount(), granted) << combination_.name() << ": every granted block freed exactly once";
}

}  // namespace

std::string Combination::name() const
{
    return std::to_string(sampleRate) + " Hz, " + std::to_string(blockSize) + " frames, " +
           std::to_string(channels) + " channels";
}

std::uint32_t Combination::seed() const
{
    // Depends on the combination alone, so one that failed draws the same values when run by
    // itself. 48000 Hz, 512 frames and 2 channels give 20903 + 6288000 + 8704 + 2 = 6317609.
    return 0x51A7u + sampleRate * 131u + static_cast<std::uint32_t>(blockSize) * 17u + channels;
}

// A new figure has to be added here as well, or totals over several combinations lose it.
ValidationFigures& ValidationFigures::operator+=(const ValidationFigures& other)
{
    combinations += other.combinations;
    blocks += other.blocks;
    stereoBlocks += other.stereoBlocks;
    automationSteps += other.automationSteps;
    rebuilds += other.rebuilds;
    failureInjections += other.failureInjections;
    blocksCheckedFinite += other.blocksCheckedFinite;
    blocksUnchecked += other.blocksUnchecked;
    outputSamples += other.outputSamples;
    subnormalSamples += other.subnormalSamples;
    return *this;
}

std::string ValidationFigures::summary() const
{
    std::ostringstream text;
    // The blocks "past the rule" include those run within it while stateUnbounded_ was still set.
    text << combinations << " combinations, " << blocks << " blocks (" << stereoBlocks << " stereo, "
         << rebuilds << " rebuilds), " << automationSteps << " automation steps, " << failureInjections
         << " failure injections, " << blocksCheckedFinite << " blocks checked finite, " << blocksUnchecked
         << " past the rule, " << subnormalSamples << " subnormal of " << outputSamples << " output samples";
    return text.str();
}

// Each call has its own host, random source and model, so no effect state passes from one
// combination to the next.
ValidationFigures runCombination(const Combination& combination) { return CombinationRun(combination).run(); }

}  // namespace quorbel::validation
