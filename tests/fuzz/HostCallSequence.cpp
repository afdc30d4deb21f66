/*
 * Turns the fuzzer's bytes into calls on the plug-in's factories and objects, and gives back a
 * message for the first expectation that fails. run() finds the plug-in's record, then lets step()
 * pick one handler per command until the input is used up or a check fails, and endAll() ends what
 * is left. Handlers read their arguments before they look at which objects exist, so a skipped
 * command consumes the same bytes as one that runs. Most then note the allocator's request count,
 * make the call and compare results, storage and requests with what was noted.
 */
#include "tests/fuzz/HostCallSequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "host/IAkPlugin.h"
#include "host/PluginRegistration.h"
#include "tests/support/FiniteOutputRule.h"
#include "hostkit/TrackingAllocator.h"

extern "C" AK::PluginRegistration* g_pAKPluginList;

namespace quorbel::fuzz {

namespace {

// Must match the cases in step(). Since the command is the byte modulo this count, a new value
// gives the bytes of existing inputs other meanings. With 14, byte 27 picks command 13 and byte 28
// picks command 0.
constexpr unsigned kCommandCount = 14;
constexpr std::size_t kGuardSamples = 16;
// Being a NaN, it compares unequal to itself as a float, so guards are compared with sameBits().
constexpr std::uint32_t kGuardBits = 0xFFC0DEADu;  // a NaN nobody writes by chance
// Init is expected to make exactly this many requests, and Execute at most this many on top of its
// scratch buffers.
constexpr std::size_t kBandObjects = 4;
constexpr std::size_t kScratchRequests = 2;

class TestContext final : public AK::IAkEffectPluginContext {};

// Reads the bytes without owning them, so they must outlive it. The position is tested before the
// pointer is used, so a null pointer with size 0 is never dereferenced.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return position_ >= size_; }
    std::uint8_t u8() { return position_ < size_ ? data_[position_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
    std::uint32_t u32()
    {
        const std::uint32_t low = u16();
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }
    // The result has the full count even when the input ends early; the rest is zero. Callers take
    // the count from one byte, which keeps it at 255 or less.
    std::vector<unsigned char> bytes(std::size_t count)
    {
        std::vector<unsigned char> result(count);
        for (unsigned char& b : result) b = u8();
        return result;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Copying the bytes keeps any pattern, NaNs and infinities included, where a numeric conversion
// would change the value.
float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Field by field: the padding between the fields holds nothing.
bool sameSettings(const EqSettings& a, const EqSettings& b)
{
    for (std::size_t id = 0; id < kParamCount; ++id) {
        // A Bool field is compared by one byte, the other types by four. Comparing bytes makes a
        // NaN setting equal to its own copy and tells -0 from +0.
        const std::size_t width = kSettingsFields[id].type == ParamType::Bool ? 1 : 4;
        if (std::memcmp(settingBytes(a, id), settingBytes(b, id), width) != 0) return false;
    }
    return true;
}

// Compares the half-open range [from, to). It needs from <= to <= the size of both vectors, as to
// - from is unsigned and would wrap.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b, std::size_t from, std::size_t to)
{
    return std::memcmp(a.data() + from, b.data() + from, (to - from) * sizeof(float)) == 0;
}

// Holds the state of one input. The three object pointers are raw and are released by Term with
// allocator_. While effect_ is set, params_ is set too: an effect is made only after
// ensureParams(), and the commands that replace params_ do nothing while an effect is alive.
class HostCallSequence {
public:
    HostCallSequence(const std::uint8_t* data, std::size_t size) : input_(data, size) {}

    std::string run()
    {
        // There is no break, so the last matching record in the list is the one used.
        for (const AK::PluginRegistration* r = g_pAKPluginList; r != nullptr; r = r->pNext) {
            if (r->eType == AkPluginTypeEffect && r->uCompanyID == 64 && r->uPluginID == 25568) record_ = r;
        }
        if (record_ == nullptr) return "g_pAKPluginList holds no Quorbel record";
        while (!input_.done() && failure_.empty()) {
            // Counted before the step, so the first command is number 1 in messages.
            ++command_;
            step();
        }
        // Runs after a failure too, so the objects still get their Term. fail() keeps the earlier
        // message.
        endAll();
        return failure_;
    }

private:
    void fail(const std::string& what)
    {
        if (failure_.empty()) failure_ = "command " + std::to_string(command_) + ": " + what;
    }
    // Only records the failure; the handler goes on, so code after a failed check must still be
    // able to run.
    void expect(bool condition, const char* what)
    {
        if (!condition) fail(what);
    }

    // Needs params_ to be set: call it only after ensureParams() or ensureEffect() returned true.
    QuorbelFXParams& params() { return *static_cast<QuorbelFXParams*>(params_); }

    // Whether the allocator refused any request from this index on.
    bool refusedSince(std::size_t request) const
    {
        const auto& records = allocator_.records();
        // The index is clamped to the size, so a call that made no request yields an empty range
        // and false.
        return std::any_of(records.begin() + static_cast<std::ptrdiff_t>(std::min(request, records.size())),
                           records.end(), [](const hostkit::AllocationRecord& r) { return r.failed; });
    }
    // A request that was not made counts as not refused. A factory that returns null without
    // asking for storage therefore fails its check.
    bool refused(std::size_t request) const
    {
        return request < allocator_.records().size() && allocator_.records()[request].failed;
    }

    void step();
    bool ensureParams();
    bool ensureEffect();
    void setParam();
    void setParamsBlock();
    void execute();
    void clone();
    void createEffect();
    void initEffect(AkUInt32 sampleRate);
    void newParams();
    bool settingsBounded();
    void endAll();

    Input input_;
    const AK::PluginRegistration* record_ = nullptr;
    hostkit::TrackingAllocator allocator_;
    TestContext context_;
    AK::IAkPluginParam* params_ = nullptr;
    AK::IAkPluginParam* clone_ = nullptr;
    AK::IAkInPlaceEffectPlugin* effect_ = nullptr;
    // Set once Init has been called, whatever it returned.
    bool effectInitialised_ = false;
    // No block since the last Reset or Init went past the finite-output rule:
    // changes carry the bands' memory, so only those restart it.
    bool stateBounded_ = true;
    std::size_t command_ = 0;
    std::string failure_;
};

void HostCallSequence::step()
{
    switch (input_.u8() % kCommandCount) {
    case 0:
        setParam();
        break;
    case 1:
        setParamsBlock();
        break;
    case 2:
        execute();
        break;
    case 3:
        if (!ensureEffect()) break;
        expect(effect_->Reset() == AK_Success, "Reset did not return AK_Success");
        // Without Init the flag is left alone, as initEffect() sets it later.
        if (effectInitialised_) stateBounded_ = true;
        break;
    case 4: {
        const AkUInt32 frames = input_.u32();
        if (!ensureEffect()) break;
        const std::size_t before = allocator_.requestCount();
        expect(effect_->TimeSkip(frames) == AK_DataReady, "TimeSkip did not return AK_DataReady");
        expect(allocator_.requestCount() == before, "TimeSkip asked for storage");
        break;
    }
    case 5:
        clone();
        break;
    case 6:
        if (effect_ != nullptr) expect(effect_->Term(&allocator_) == AK_Success, "Term did not return AK_Success");
        effect_ = nullptr;
        // createEffect() can leave the next effect without Init, so the flag must not carry over
        // from this one.
        effectInitialised_ = false;
        break;
    case 7:
        createEffect();
        break;
    case 8: {
        const AkUInt32 sampleRate = input_.u32();
        // Each effect gets one Init at most; for one that had it, the command only consumes its
        // argument.
        if (effect_ != nullptr && !effectInitialised_) initEffect(sampleRate);
        break;
    }
    case 9:
        if (effect_ == nullptr && clone_ != nullptr) {
            // params_ can be null while a clone is alive, when the factory was refused in
            // newParams().
            if (params_ != nullptr) expect(params_->Term(&allocator_) == AK_Success, "Term did not return AK_Success");
            params_ = clone_;
            clone_ = nullptr;
        }
        break;
    case 10:
        // Requests are numbered from the allocator's start, so the current count names the next
        // one: 0 refuses the very next request, 3 lets three through first.
        allocator_.failRequest(allocator_.requestCount() + input_.u8() % 16);
        break;
    case 11:
        allocator_.failFrom(allocator_.requestCount() + input_.u8());
        break;
    case 12:
        allocator_.stopFailing();
        break;
    case 13:
        newParams();
        break;
    }
}

// False means the factory was refused. The caller then drops its command, and a later one tries
// again.
bool HostCallSequence::ensureParams()
{
    if (params_ != nullptr) return true;
    const std::size_t before = allocator_.requestCount();
    params_ = record_->pCreateParamFunc(&allocator_);
    if (params_ == nullptr) {
        expect(refused(before), "the parameter factory gave nothing, its request granted");
        return false;
    }
    expect(params_->Init(&allocator_, nullptr, 0) == AK_Success, "Init with the defaults failed");
    return true;
}

// True means only that an effect exists: createEffect() may have left it without Init, or Init may
// have been refused a band object.
bool HostCallSequence::ensureEffect()
{
    if (effect_ != nullptr) return true;
    if (!ensureParams()) return false;
    const std::size_t before = allocator_.requestCount();
    effect_ = static_cast<AK::IAkInPlaceEffectPlugin*>(record_->pCreateFunc(&allocator_));
    if (effect_ == nullptr) {
        expect(refused(before), "the effect factory gave nothing, its request granted");
        return false;
    }
    initEffect(48000);
    return true;
}

void HostCallSequence::setParam()
{
    const AkPluginParamID id = input_.u16();
    const float value = fromBits(input_.u32());
    const bool noValue = (input_.u8() & 1) != 0;
    if (!ensureParams()) return;
    const std::size_t before = allocator_.requestCount();
    const AKRESULT result = params_->SetParam(id, noValue ? nullptr : &value, sizeof value);
    // Ids 0 to 21 with a value succeed, whatever its bits; id 22 or a null pointer must be
    // rejected.
    expect(result == (id < 22 && !noValue ? AK_Success : AK_InvalidParameter), "SetParam's result");
    expect(allocator_.requestCount() == before, "SetParam asked for storage");
}

void HostCallSequence::setParamsBlock()
{
    const std::uint8_t code = input_.u8();
    const bool noBlock = code == 255;
    const AkUInt32 size = noBlock ? 76 : code;
    const std::vector<unsigned char> block = input_.bytes(noBlock ? 0 : size);
    if (!ensureParams()) return;
    const AKRESULT result = params_->SetParamsBlock(noBlock ? nullptr : block.data(), size);
    // Code 75 is too short, 76 fits, and 254 is accepted with 178 bytes to spare. Code 255 gives a
    // valid size with a null pointer, so the pointer alone must cause the rejection.
    expect(result == (!noBlock && size >= 76 ? AK_Success : AK_InvalidParameter), "SetParamsBlock's result");
}

// A disabled band's gain does not count, however large it is.
bool HostCallSequence::settingsBounded()
{
    const EqSettings& s = params().settings;
    using validation::FiniteOutputRule;
    return !(s.band2Enabled != 0 && !FiniteOutputRule::gainIsBounded(s.band2GainDb)) &&
           !(s.band3Enabled != 0 && !FiniteOutputRule::gainIsBounded(s.band3GainDb));
}

void HostCallSequence::execute()
{
    const AkUInt8 channels = static_cast<AkUInt8>(input_.u8() % 10);
    const AkUInt16 maxFrames = static_cast<AkUInt16>(input_.u16() % 1025);
    const AkUInt16 validFrames = static_cast<AkUInt16>(input_.u16() % 1100);
    const unsigned content = input_.u8() % 4;
    std::vector<unsigned char> pattern;
    std::uint32_t seed = 0;
    if (content == 0 || content == 1) pattern = input_.bytes(input_.u8());
    if (content == 3) seed = input_.u32();
    const bool noData = (input_.u8() & 1) != 0;
    if (!ensureEffect()) return;

    const std::size_t samples = static_cast<std::size_t>(channels) * maxFrames;
    // validFrames can reach 1099 and maxFrames 1024, so the smaller is what the effect may
    // process. The buffer below still carries the unclamped count.
    const std::size_t frames = std::min(validFrames, maxFrames);
    // Guard, then the channels one after another, then guard. With 2 channels, maxFrames 8 and 5
    // valid frames, channel 0 starts at 16, channel 1 at 24 and the end guard at 32. The unfilled
    // tails, [21, 24) and [29, 32), keep the guard bits as well.
    std::vector<float> storage(2 * kGuardSamples + samples, fromBits(kGuardBits));
    for (std::size_t c = 0; c < channels; ++c) {
        float* channel = storage.data() + kGuardSamples + c * maxFrames;
        for (std::size_t i = 0; i < frames; ++i) {
            // Counts on across channels, so channel 1 continues the pattern where channel 0
            // stopped.
            const std::size_t n = c * frames + i;
            switch (content) {
            case 0: {
                std::uint32_t bits = 0;
                // Each sample takes four successive pattern bytes, lowest first: the pattern A B C
                // gives A B C A, then B C A B. The empty test also keeps the modulo from dividing
                // by zero.
                for (std::size_t b = 0; b < 4 && !pattern.empty(); ++b) {
                    bits |= static_cast<std::uint32_t>(pattern[(4 * n + b) % pattern.size()]) << (8 * b);
                }
                channel[i] = fromBits(bits);
                break;
            }
            case 1:
                // -128 becomes -1.0 and 127 becomes 0.9921875.
                channel[i] = pattern.empty() ? 0.0f
                                             : static_cast<float>(static_cast<std::int8_t>(pattern[n % pattern.size()])) /
                                                   128.0f;
                break;
            case 2:
                channel[i] = 0.0f;
                break;
            default:
                seed = seed * 1664525u + 1013904223u;
                // The upper 24 bits, less 0x800000, run from -8388608 to 8388607, which scales to
                // [-1, 1) and fits a float exactly.
                channel[i] = static_cast<float>(static_cast<std::int32_t>(seed >> 8) - 0x800000) * 0x1.0p-23f;
                break;
            }
        }
    }
    const std::vector<float> original = storage;

    AkAudioBuffer buffer;
    buffer.pData = noData ? nullptr : storage.data() + kGuardSamples;
    buffer.channelConfig.uNumChannels = channels;
    buffer.uMaxFrames = maxFrames;
    buffer.uValidFrames = validFrames;

    bool inputBounded = true;
    for (std::size_t c = 0; c < 2 && c < channels; ++c) {
        const float* channel = storage.data() + kGuardSamples + c * maxFrames;
        // A NaN fails the comparison, so it makes the input unbounded just as an infinity does.
        for (std::size_t i = 0; i < frames; ++i) inputBounded = inputBounded && std::fabs(channel[i]) <= 1.0f;
    }
    // Read before the call, because a processed block clears the mask.
    const bool changePending = params().changeMask.any();
    const bool bounded = inputBounded && settingsBounded();
    const std::size_t requestsBefore = allocator_.requestCount();

    effect_->Execute(&buffer);

    const std::size_t requests = allocator_.requestCount() - requestsBefore;
    // A null pData with no frames is not in this group: such a stereo block must still take the
    // pending change.
    const bool untouched = channels != 2 || !effectInitialised_ || (frames > 0 && noData);
    if (untouched) {
        expect(sameBits(storage, original, 0, storage.size()), "a block the effect must leave alone changed");
        expect(requests == 0, "a block the effect must leave alone reached the allocator");
        expect(params().changeMask.any() == changePending, "a block the effect must leave alone took the change");
        return;
    }

    // Only the processed frames of channels 0 and 1 may change.
    const std::size_t first = kGuardSamples;
    expect(sameBits(storage, original, 0, first), "the guard before the block changed");
    expect(sameBits(storage, original, first + frames, first + maxFrames), "the tail of channel 0 changed");
    expect(sameBits(storage, original, first + maxFrames + frames, storage.size()),
           "the tail of channel 1 or the guard after the block changed");
    expect(allocator_.badFreeCount() == 0, "a free of a block that was not live");
    expect(allocator_.guardViolationCount() == 0, "a write past an allocated block");

    // A block of no frames needs no scratch, and runs without it.
    const bool scratchRefused = frames > 0 && (refused(requestsBefore) || refused(requestsBefore + 1));
    if (scratchRefused) {
        expect(sameBits(storage, original, 0, storage.size()), "a block without scratch buffers changed");
        expect(params().changeMask.any() == changePending, "a block without scratch buffers took the change");
        return;
    }
    expect(!params().changeMask.any(), "a stereo block left the change pending");
    // Exactly 2 requests without a pending change, 2 to 6 with one. A block of no frames must make
    // the two scratch requests as well.
    expect(requests >= kScratchRequests && requests <= kScratchRequests + (changePending ? kBandObjects : 0),
           "a stereo block's requests: the two scratch buffers, and band objects only for a pending change");
    if (stateBounded_ && bounded) {
        for (std::size_t c = 0; c < 2; ++c) {
            const float* channel = storage.data() + kGuardSamples + c * maxFrames;
            for (std::size_t i = 0; i < frames; ++i) {
                if (!std::isfinite(channel[i])) {
                    fail("channel " + std::to_string(c) + ", frame " + std::to_string(i) +
                         " is not finite for a finite input");
                    return;
                }
            }
        }
    }
    if (!bounded) stateBounded_ = false;
}

void HostCallSequence::clone()
{
    if (!ensureParams()) return;
    // At most one clone is alive, so a second Clone command ends it instead of overwriting the
    // pointer.
    if (clone_ != nullptr) {
        expect(clone_->Term(&allocator_) == AK_Success, "Term did not return AK_Success");
        clone_ = nullptr;
        return;
    }
    const std::size_t before = allocator_.requestCount();
    clone_ = params_->Clone(&allocator_);
    if (clone_ == nullptr) {
        expect(refused(before), "Clone gave nothing, its request granted");
        return;
    }
    const auto& copy = *static_cast<QuorbelFXParams*>(clone_);
    expect(sameSettings(copy.settings, params().settings),
           "the clone's settings differ from the source's");
    // All 24 bits must be set, including those beyond the 22 ids that SetParam accepts.
    expect(copy.changeMask.bytes[0] == 0xFF && copy.changeMask.bytes[1] == 0xFF && copy.changeMask.bytes[2] == 0xFF,
           "the clone's mask is not all set");
}

void HostCallSequence::createEffect()
{
    const bool withoutInit = (input_.u8() & 1) != 0;
    const AkUInt32 sampleRate = input_.u32();
    if (effect_ != nullptr || !ensureParams()) return;
    const std::size_t before = allocator_.requestCount();
    effect_ = static_cast<AK::IAkInPlaceEffectPlugin*>(record_->pCreateFunc(&allocator_));
    if (effect_ == nullptr) {
        expect(refused(before), "the effect factory gave nothing, its request granted");
        return;
    }
    AkPluginInfo info;
    // Asked before Init, so the answer must not depend on it.
    expect(effect_->GetPluginInfo(info) == AK_Success && info.eType == AkPluginTypeEffect && info.bIsInPlace &&
               !info.bCanProcessObjects,
           "GetPluginInfo");
    if (!withoutInit) initEffect(sampleRate);
}

// Needs effect_ and params_ set, and an effect that has had no Init yet.
void HostCallSequence::initEffect(AkUInt32 sampleRate)
{
    AkAudioFormat format;
    format.uSampleRate = sampleRate;
    format.channelConfig.uNumChannels = 2;
    const std::size_t before = allocator_.requestCount();
    const AKRESULT result = effect_->Init(&allocator_, &context_, params_, format);
    effectInitialised_ = true;
    stateBounded_ = true;
    // The count holds under refusals too: Init must go on to ask for the remaining band objects
    // after one is refused.
    expect(allocator_.requestCount() - before == kBandObjects, "Init's requests: the band objects");
    expect(result == (refusedSince(before) ? AK_InsufficientMemory : AK_Success),
           "Init's result: AK_InsufficientMemory exactly when a band object was refused");
}

void HostCallSequence::newParams()
{
    const std::uint8_t code = input_.u8();
    const bool noBlock = code == 255;
    const AkUInt32 size = noBlock ? 76 : code;
    const std::vector<unsigned char> block = input_.bytes(noBlock ? 0 : size);
    // A live effect was given params_ at Init, so the object must not be ended under it.
    if (effect_ != nullptr) return;
    if (params_ != nullptr) expect(params_->Term(&allocator_) == AK_Success, "Term did not return AK_Success");
    // Cleared before the factory runs, so no pointer to the ended object remains.
    params_ = nullptr;
    const std::size_t before = allocator_.requestCount();
    params_ = record_->pCreateParamFunc(&allocator_);
    if (params_ == nullptr) {
        expect(refused(before), "the parameter factory gave nothing, its request granted");
        return;
    }
    // Unlike SetParamsBlock, size 0 succeeds here and means the defaults. Sizes 1 to 75, and the
    // null pointer with size 76, must be rejected.
    const bool readable = size == 0 || (!noBlock && size >= 76);
    const AKRESULT result = params_->Init(&allocator_, noBlock || size == 0 ? nullptr : block.data(), size);
    expect(result == (readable ? AK_Success : AK_InvalidParameter), "Init's result for the block");
    if (!readable) {
        // A second object set up without a block supplies the expected defaults, since a rejected
        // block must still leave usable settings.
        QuorbelFXParams defaults;
        defaults.Init(nullptr, nullptr, 0);
        expect(sameSettings(defaults.settings, params().settings),
               "Init with a block it could not read left other settings than the defaults");
    }
}

void HostCallSequence::endAll()
{
    allocator_.stopFailing();
    // The effect goes first, as it was given params_ at Init.
    if (effect_ != nullptr) expect(effect_->Term(&allocator_) == AK_Success, "Term did not return AK_Success");
    if (clone_ != nullptr) expect(clone_->Term(&allocator_) == AK_Success, "Term did not return AK_Success");
    if (params_ != nullptr) expect(params_->Term(&allocator_) == AK_Success, "Term did not return AK_Success");
    effect_ = nullptr;
    clone_ = nullptr;
    params_ = nullptr;
    // Gives the closing checks a number of their own: after 5 commands a failed Term above reports
    // command 5, a leftover block command 6.
    ++command_;
    expect(allocator_.liveCount() == 0, "blocks left with the allocator after every Term");
    expect(allocator_.badFreeCount() == 0, "a free of a block that was not live");
    expect(allocator_.guardViolationCount() == 0, "a write past an allocated block");
}

}  // namespace

// Each call has its own object and allocator, so refusals and counts do not carry over from one
// input to the next.
std::string runHostCalls(const std::uint8_t* data, std::size_t size) { return HostCallSequence(data, size).run(); }

}  // namespace quorbel::fuzz
