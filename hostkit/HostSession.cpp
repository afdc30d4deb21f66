/*
 * Drives one plug-in through its life and keeps a log of what went wrong. The factory, Init,
 * SetParam and Term calls share one pattern: a call that the state of the objects does not allow
 * is declined without reaching the plug-in, otherwise it is made and a failure is added to
 * refused_. The format set by initEffect() later feeds the automation clock and the shape of the
 * interleaved block, so it must come before executeInterleaved(). problems() turns the log and the
 * allocator's counts into text.
 */
#include "hostkit/HostSession.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace quorbel::hostkit {

namespace {

// Problems lists this many refused calls one by one, then counts the rest.
constexpr std::size_t kListedRefusals = 3;

std::string resultText(AKRESULT result) { return "result " + std::to_string(static_cast<int>(result)); }

std::string valueText(float value)
{
    char text[32];
    // Nine significant digits are enough to tell any two floats apart, so 0.1f shows as
    // 0.100000001 instead of a rounded 0.1.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

const char* callName(HostCall call)
{
    switch (call) {
    case HostCall::CreateParams:
        return "the parameter factory";
    case HostCall::InitParams:
        return "Init of the parameter object";
    case HostCall::SetParam:
        return "SetParam";
    case HostCall::CreateEffect:
        return "the effect factory";
    case HostCall::InitEffect:
        return "Init of the effect";
    case HostCall::Execute:
        return "Execute";
    case HostCall::TermEffect:
        return "Term of the effect";
    case HostCall::TermParams:
        return "Term of the parameter object";
    }
    return "a call";
}

const char* outOfOrderText(OutOfOrder why)
{
    switch (why) {
    case OutOfOrder::No:
        break;
    case OutOfOrder::NoRecord:
        return "no plug-in record";
    case OutOfOrder::NoParameterObject:
        return "no parameter object";
    case OutOfOrder::NoEffect:
        return "no effect instance";
    case OutOfOrder::ObjectExists:
        return "its object exists already";
    }
    return "";
}

}  // namespace

HostSession::HostSession(const AK::PluginRegistration* record, Bookkeeping bookkeeping, MemorySource memory)
    : record_(record), allocator_(bookkeeping, memory)
{
}

HostSession::~HostSession() { end(); }

void HostSession::decline(HostCall call, OutOfOrder why)
{
    RefusedCall refusal;
    refusal.call = call;
    refusal.outOfOrder = why;
    refuse(refusal);
}

// An object whose Init fails stays in params_: it is still owed its Term, which termParams() or
// end() makes, and until then a second makeParams() is declined.
AKRESULT HostSession::makeParams(const void* block, AkUInt32 blockSize)
{
    if (record_ == nullptr || params_ != nullptr) {
        decline(HostCall::CreateParams, record_ == nullptr ? OutOfOrder::NoRecord : OutOfOrder::ObjectExists);
        return AK_NotImplemented;
    }
    params_ = record_->pCreateParamFunc(&allocator_);
    if (params_ == nullptr) {
        RefusedCall refusal;
        refusal.call = HostCall::CreateParams;
        refuse(refusal);
        return AK_NotImplemented;
    }
    // With a live object, blocks still allocated are to be expected, so the end-of-life checks are
    // switched off again.
    ended_ = false;
    const AKRESULT result = params_->Init(&allocator_, block, blockSize);
    if (result != AK_Success) {
        RefusedCall refusal;
        refusal.call = HostCall::InitParams;
        refusal.result = result;
        refusal.blockSize = blockSize;
        refuse(refusal);
    }
    return result;
}

AKRESULT HostSession::set(AkPluginParamID id, float value)
{
    if (params_ == nullptr) {
        RefusedCall refusal;
        refusal.call = HostCall::SetParam;
        refusal.outOfOrder = OutOfOrder::NoParameterObject;
        refusal.id = id;
        refusal.value = value;
        refuse(refusal);
        return AK_NotImplemented;
    }
    const AKRESULT result = params_->SetParam(id, &value, sizeof value);
    if (result != AK_Success) {
        RefusedCall refusal;
        refusal.call = HostCall::SetParam;
        refusal.result = result;
        refusal.id = id;
        refusal.value = value;
        refuse(refusal);
    }
    return result;
}

AK::IAkInPlaceEffectPlugin* HostSession::createEffect()
{
    if (record_ == nullptr || effect_ != nullptr) {
        decline(HostCall::CreateEffect, record_ == nullptr ? OutOfOrder::NoRecord : OutOfOrder::ObjectExists);
        return nullptr;
    }
    // The record says "effect", and every effect the engine runs in place is
    // an in-place effect plug-in; the engine makes the same cast.
    effect_ = static_cast<AK::IAkInPlaceEffectPlugin*>(record_->pCreateFunc(&allocator_));
    if (effect_ == nullptr) {
        RefusedCall refusal;
        refusal.call = HostCall::CreateEffect;
        refuse(refusal);
        return nullptr;
    }
    ended_ = false;
    return effect_;
}

AKRESULT HostSession::initEffect(AkUInt32 sampleRate, AkUInt8 channels)
{
    if (effect_ == nullptr || params_ == nullptr) {
        decline(HostCall::InitEffect, effect_ == nullptr ? OutOfOrder::NoEffect : OutOfOrder::NoParameterObject);
        return AK_NotImplemented;
    }
    // Stored in the member first because Init takes the format by reference, and because
    // sendAutomation() and prepareInterleaved() read the rate and channel count from it later.
    format_.uSampleRate = sampleRate;
    format_.channelConfig.uNumChannels = channels;
    const AKRESULT result = effect_->Init(&allocator_, &context_, params_, format_);
    if (result != AK_Success) {
        RefusedCall refusal;
        refusal.call = HostCall::InitEffect;
        refusal.result = result;
        refusal.sampleRate = sampleRate;
        refuse(refusal);
    }
    return result;
}

AKRESULT HostSession::makeEffect(AkUInt32 sampleRate, AkUInt8 channels)
{
    if (createEffect() == nullptr) return AK_NotImplemented;
    return initEffect(sampleRate, channels);
}

bool HostSession::start(AkUInt32 sampleRate, AkUInt8 channels)
{
    // The && stops at the first failure: if the parameter object's Init is refused, no effect is
    // created.
    return makeParams() == AK_Success && makeEffect(sampleRate, channels) == AK_Success;
}

void HostSession::automate(AutomationPlayer player) { automation_ = std::move(player); }

void HostSession::sendAutomation()
{
    const double sampleRate = format_.uSampleRate;
    automation_.beforeBlock(position_, sampleRate, [this](AkPluginParamID id, float value) {
        // set() adds at most one refusal. A longer list after it means this value was refused, and
        // the newest entry gets the block's first frame so that describe() can say when.
        const std::size_t before = refused_.size();
        set(id, value);
        if (refused_.size() > before) refused_.back().frame = position_;
    });
}

void HostSession::prepareInterleaved(AkUInt16 blockFrames)
{
    const AkUInt8 channels = format_.channelConfig.uNumChannels;
    if (!interleavedBlock_ || interleavedBlock_->maxFrames() != blockFrames ||
        interleavedBlock_->channels() != channels) {
        interleavedBlock_.emplace(channels, blockFrames);
    }
}

std::size_t HostSession::executeInterleaved(float* interleaved, std::size_t frames, AkUInt16 blockFrames)
{
    // A step of zero would leave start where it is, and the loop below would not end.
    if (blockFrames == 0) return 0;
    prepareInterleaved(blockFrames);
    HostBlock& block = *interleavedBlock_;
    const std::size_t channels = block.channels();
    std::size_t blocks = 0;
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        // 1000 frames in blocks of 480 give starts of 0, 480 and 960 and counts of 480, 480 and
        // 40. The cast loses nothing because the count is at most blockFrames.
        const auto count = static_cast<AkUInt16>(std::min<std::size_t>(blockFrames, frames - start));
        float* at = interleaved + start * channels;
        block.fill(at, count);
        execute(block);
        block.drain(at);
        ++blocks;
        // Tested after drain(), so the failing block's output is written back and counted. A
        // problem left from before this call also ends the run after one block.
        if (hasProblems()) break;
    }
    return blocks;
}

// Takes the member pointer by reference so that it can be cleared here. The session does not
// delete the object: Term is the last call made on it, and the pointer is dropped even if Term
// fails, so no second Term can reach it.
template <class Object>
AKRESULT HostSession::term(Object*& object, HostCall call, OutOfOrder missing)
{
    if (object == nullptr) {
        decline(call, missing);
        return AK_NotImplemented;
    }
    const AKRESULT result = object->Term(&allocator_);
    object = nullptr;
    if (result != AK_Success) {
        RefusedCall refusal;
        refusal.call = call;
        refusal.result = result;
        refuse(refusal);
    }
    // True once neither object is left, so when both were made the checks for kept blocks wait for
    // the second Term.
    ended_ = effect_ == nullptr && params_ == nullptr;
    return result;
}

AKRESULT HostSession::termEffect() { return term(effect_, HostCall::TermEffect, OutOfOrder::NoEffect); }

AKRESULT HostSession::termParams() { return term(params_, HostCall::TermParams, OutOfOrder::NoParameterObject); }

// The effect goes first because its Init was handed the parameter object. The null tests keep an
// ordinary end, or a second one, from being logged as declined calls.
void HostSession::end()
{
    if (effect_ != nullptr) termEffect();
    if (params_ != nullptr) termParams();
}

std::string HostSession::settingText(AkPluginParamID id) const
{
    // Calling an empty std::function throws, so it is tested first; a namer that returns an empty
    // string also falls back to the ID.
    const std::string name = settingName_ ? settingName_(id) : std::string();
    return name.empty() ? "ID " + std::to_string(id) : name;
}

std::string HostSession::describe(const RefusedCall& refusal) const
{
    // Builds the phrase from the inside out. With no namer, an automated SetParam of ID 8 to 6
    // that was declined at frame 480 reads: was not sent SetParam of ID 8 = 6 before frame 480 (no
    // parameter object).
    std::string what = callName(refusal.call);
    if (refusal.call == HostCall::SetParam) what += " of " + settingText(refusal.id) + " = " + valueText(refusal.value);
    if (refusal.frame >= 0) what += " before frame " + std::to_string(refusal.frame);
    if (refusal.outOfOrder != OutOfOrder::No) {
        return std::string("was not sent ") + what + " (" + outOfOrderText(refusal.outOfOrder) + ")";
    }
    switch (refusal.call) {
    // A factory that returns null gives no result code, and the AK_NotImplemented in the entry is
    // just its default, so it is left out of the text.
    case HostCall::CreateParams:
        return "created no parameter object";
    case HostCall::CreateEffect:
        return "created no effect instance";
    case HostCall::InitParams:
        return "refused " + what +
               (refusal.blockSize == 0 ? std::string(" without a block")
                                       : " with a block of " + std::to_string(refusal.blockSize) + " bytes") +
               " (" + resultText(refusal.result) + ")";
    case HostCall::InitEffect:
        return "refused " + what + " at " + std::to_string(refusal.sampleRate) + " Hz (" +
               resultText(refusal.result) + ")";
    default:
        return "refused " + what + " (" + resultText(refusal.result) + ")";
    }
}

bool HostSession::allocatorProblems() const
{
    return allocator_.guardViolationCount() > 0 || allocator_.badFreeCount() > 0 || allocator_.liveCount() > 0;
}

std::vector<std::string> HostSession::problems() const
{
    std::vector<std::string> lines;
    // Five refused calls give three lines in the order they happened and then: and 2 more refused
    // calls.
    for (std::size_t i = 0; i < refused_.size() && i < kListedRefusals; ++i) lines.push_back(describe(refused_[i]));
    if (refused_.size() > kListedRefusals) {
        lines.push_back("and " + std::to_string(refused_.size() - kListedRefusals) + " more refused calls");
    }
    const std::size_t refusedRequests = allocator_.refusedCount();
    if (refusedRequests > 0) {
        const AllocationRecord& first = allocator_.firstRefusal();
        lines.push_back("had " + std::to_string(refusedRequests) + " allocation request" +
                        (refusedRequests == 1 ? "" : "s") + " refused by the host allocator, the first for " +
                        std::to_string(first.size) + " bytes from " + (first.file.empty() ? "?" : first.file) +
                        ":" + std::to_string(first.line));
    }
    // Until both objects have ended, blocks still allocated may be in proper use, so the report
    // stops here.
    if (!ended_) return lines;
    if (allocator_.guardViolationCount() > 0) {
        lines.push_back("wrote outside " + std::to_string(allocator_.guardViolationCount()) +
                        " of its allocated blocks");
    }
    if (allocator_.badFreeCount() > 0) {
        lines.push_back("freed " + std::to_string(allocator_.badFreeCount()) + " pointers it had not been given");
    }
    if (allocator_.liveCount() > 0) {
        const bool bytesKnown = allocator_.bookkeeping() != Bookkeeping::CountsOnly;
        lines.push_back("kept " + std::to_string(allocator_.liveCount()) + " blocks" +
                        (bytesKnown ? " (" + std::to_string(allocator_.liveBytes()) + " bytes)" : std::string()) +
                        " after Term");
    }
    return lines;
}

}  // namespace quorbel::hostkit
