/*
 * Takes a plug-in through one full session and checks its memory handling at the end. The
 * constructor brings up the parameter object first, then the effect that is given it; terminate()
 * takes them down in reverse. The plug-in is handed allocator_ at each of these steps, so finish()
 * can read the outcome from the allocator's counters once both objects are gone.
 */
#include "tools/quorbel/EffectSession.h"

#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

namespace {

std::string resultText(AKRESULT result) { return "result " + std::to_string(static_cast<int>(result)); }

}  // namespace

EffectSession::EffectSession(const LoadedPlugin& plugin, const SessionSettings& settings, AkUInt32 sampleRate,
                             AkUInt8 channels)
    : pluginPath_(plugin.path())
{
    // A render makes a pair of requests per block; only the live blocks matter here.
    allocator_.keepHistory(false);
    const std::string where = "the plug-in " + inQuotes(pluginPath_);
    const AK::PluginRegistration& record = plugin.record();

    params_ = record.pCreateParamFunc(&allocator_);
    if (params_ == nullptr) throw runtimeError(where + " created no parameter object");
    const AKRESULT initParams =
        settings.initBlock ? params_->Init(&allocator_, settings.initBlock->data(), kParamsBlockSize)
                           : params_->Init(&allocator_, nullptr, 0);
    // A constructor that throws never gets its destructor run, so each failure from here on calls
    // terminate() itself before throwing.
    if (initParams != AK_Success) {
        terminate();
        throw runtimeError(where + " refused the parameter block (" + resultText(initParams) + ")");
    }
    // Changes go in after the preset block and in list order, so of two changes to one setting the
    // later is sent last. They all reach the parameter object before the effect is created.
    for (const ParamChange& change : settings.changes) {
        const AkReal32 value = change.value;
        const AKRESULT set = params_->SetParam(change.param->id, &value, sizeof value);
        if (set != AK_Success) {
            terminate();
            throw runtimeError(where + " refused SetParam of " + change.param->name + " (" + resultText(set) + ")");
        }
    }

    // The record says "effect", and every effect the engine runs in place is
    // an in-place effect plug-in; the engine makes the same cast.
    effect_ = static_cast<AK::IAkInPlaceEffectPlugin*>(record.pCreateFunc(&allocator_));
    if (effect_ == nullptr) {
        terminate();
        throw runtimeError(where + " created no effect instance");
    }
    AkAudioFormat format;
    format.uSampleRate = sampleRate;
    format.channelConfig.uNumChannels = channels;
    const AKRESULT initEffect = effect_->Init(&allocator_, &context_, params_, format);
    if (initEffect != AK_Success) {
        terminate();
        throw runtimeError(where + " refused Init at " + std::to_string(sampleRate) + " Hz (" +
                           resultText(initEffect) + ")");
    }
}

// Does nothing more after finish(); otherwise it Terms the objects without the checks, since a
// destructor must not throw.
EffectSession::~EffectSession() { terminate(); }

void EffectSession::terminate()
{
    // The effect was given params_ in Init, so it goes first. Nulling each pointer makes a second
    // call do nothing.
    if (effect_ != nullptr) effect_->Term(&allocator_);
    effect_ = nullptr;
    if (params_ != nullptr) params_->Term(&allocator_);
    params_ = nullptr;
}

void EffectSession::finish()
{
    // Term has to come first, because until then live blocks are normal. The first failed check
    // throws, so later ones go unreported. execute() must not be called after this, as effect_ is
    // null.
    terminate();
    const std::string where = "the plug-in " + inQuotes(pluginPath_);
    if (allocator_.guardViolationCount() > 0) {
        throw runtimeError(where + " wrote outside " + std::to_string(allocator_.guardViolationCount()) +
                           " of its allocated blocks");
    }
    if (allocator_.badFreeCount() > 0) {
        throw runtimeError(where + " freed " + std::to_string(allocator_.badFreeCount()) +
                           " pointers it had not been given");
    }
    if (allocator_.liveCount() > 0) {
        throw runtimeError(where + " kept " + std::to_string(allocator_.liveCount()) + " blocks (" +
                           std::to_string(allocator_.liveBytes()) + " bytes) after Term");
    }
}

}  // namespace quorbel::tool
