#pragma once
// One plug-in hosted the way the sound engine hosts it. A session holds one
// registration record (from a loaded library or from the program's own list
// head) and owns what the engine would own around it: the allocator, the
// effect context, the parameter object and the effect. It makes the engine's
// calls in the engine's order (the parameter object from its factory, Init
// with the stored block or none, SetParam, the effect from its factory, Init
// with the allocator and the format, Execute in place block by block, Term
// on the effect and then on the parameter object), records every call the
// plug-in refuses and every request the allocator refuses, and ends whatever
// is left in its destructor.
//
// Automation belongs to the session: given an AutomationPlayer, it sends
// each automated setting before a block only when its value changed.
//
// The objects are also there to be called directly, for a host that tests
// the plug-in's own answers or breaks the call order on purpose.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"
#include "host/PluginRegistration.h"
#include "hostkit/HostBlock.h"
#include "hostkit/SettingAutomation.h"
#include "hostkit/TrackingAllocator.h"

namespace quorbel::hostkit {

enum class HostCall {
    CreateParams,  // the parameter factory
    InitParams,
    SetParam,
    CreateEffect,  // the effect factory
    InitEffect,
    Execute,
    TermEffect,
    TermParams,
};

// Why the session itself declined a call instead of making it.
enum class OutOfOrder {
    No,                  // the call was made, and the plug-in refused it
    NoRecord,            // the session has no registration record
    NoParameterObject,   // the call needs the parameter object, and there is none
    NoEffect,            // the call needs the effect, and there is none
    ObjectExists,        // a factory call while its object still lives
};

// A call that did not go through: the plug-in refused it (a result other
// than AK_Success, or a factory that gave nothing), or the session declined
// it because the engine's order does not allow it now.
struct RefusedCall {
    HostCall call = HostCall::SetParam;
    AKRESULT result = AK_NotImplemented;
    OutOfOrder outOfOrder = OutOfOrder::No;
    AkPluginParamID id = 0;      // SetParam: the setting and the value sent
    float value = 0.0f;
    AkUInt32 blockSize = 0;      // InitParams: the size of the block handed over (0: none)
    AkUInt32 sampleRate = 0;     // InitEffect
    std::int64_t frame = -1;     // SetParam before a block: the block's first frame
};

class HostSession {
public:
    // A session over `record`, which must stay valid as long as the session
    // (its library stays loaded); with null every call is declined. Nothing
    // is created yet.
    explicit HostSession(const AK::PluginRegistration* record, Bookkeeping bookkeeping = Bookkeeping::History,
                         MemorySource memory = {});
    // Ends what end() has not.
    ~HostSession();
    // The plug-in keeps the addresses of the allocator and the context.
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The parameter object from its factory, then Init with the stored block
    // (none: the plug-in's defaults). Returns Init's result, or
    // AK_NotImplemented when the factory gives nothing or a parameter object
    // exists already.
    AKRESULT makeParams(const void* block = nullptr, AkUInt32 blockSize = 0);
    // SetParam with the value as a 32-bit float, as the engine sends it.
    AKRESULT set(AkPluginParamID id, float value);
    // The effect from its factory, not initialised; null when the factory
    // gives nothing (or an effect exists already).
    AK::IAkInPlaceEffectPlugin* createEffect();
    // Init of the created effect with the allocator, the context, the
    // parameter object and the format; AK_NotImplemented without an effect
    // or a parameter object.
    AKRESULT initEffect(AkUInt32 sampleRate = 48000, AkUInt8 channels = 2);
    // createEffect(), then initEffect(). AK_NotImplemented when the factory
    // gives nothing.
    AKRESULT makeEffect(AkUInt32 sampleRate = 48000, AkUInt8 channels = 2);
    // makeParams() with the defaults and makeEffect(); true when both Inits
    // succeeded.
    bool start(AkUInt32 sampleRate = 48000, AkUInt8 channels = 2);

    // From now on, before every block the player's settings are sent that
    // changed since they were last sent, at t = the block's first frame /
    // the sample rate.
    void automate(AutomationPlayer player);

    // One block in place: the automation, then Execute.
    void execute(AkAudioBuffer& buffer)
    {
        if (effect_ == nullptr) {
            decline(HostCall::Execute, OutOfOrder::NoEffect);
            return;
        }
        if (!automation_.empty()) sendAutomation();
        effect_->Execute(&buffer);
        position_ += buffer.uValidFrames;
    }
    void execute(HostBlock& block) { execute(block.buffer()); }
    // `frames` interleaved frames of the format's channel count, in place,
    // through the session's own host block in blocks of `blockFrames` (uMaxFrames);
    // the last block holds what is left. Stops after the first block that
    // leaves the session with a problem: what follows would not be what the
    // host asked for. Returns the blocks run.
    std::size_t executeInterleaved(float* interleaved, std::size_t frames, AkUInt16 blockFrames);
    // Makes that host block now, for blocks of `blockFrames`, rather than at
    // the first executeInterleaved; where it lies in memory against the
    // host's own frames can matter to the speed of the copies between them.
    void prepareInterleaved(AkUInt16 blockFrames);
    // The frames executed so far: the first frame of the next block.
    std::int64_t position() const { return position_; }

    // Term on the effect, and Term on the parameter object. Each leaves its
    // object gone whatever Term returns.
    AKRESULT termEffect();
    AKRESULT termParams();
    // Term on the effect, then on the parameter object, those that exist.
    void end();

    // Every refused call, in order.
    const std::vector<RefusedCall>& refusedCalls() const { return refused_; }
    // Any refused call or refused allocation; once both objects are ended,
    // also blocks the plug-in kept, freed wrongly or wrote past.
    bool hasProblems() const
    {
        return !refused_.empty() || allocator_.refusedCount() > 0 || (ended_ && allocatorProblems());
    }
    // Those problems in words, one line each, each a phrase about the
    // plug-in: "refused SetParam of ID 8 = 6 (result 31)". Empty when there
    // is none.
    std::vector<std::string> problems() const;
    // Settings are named "ID n" in the problems unless `name` knows better.
    void nameSettings(std::function<std::string(AkPluginParamID)> name) { settingName_ = std::move(name); }
    std::string describe(const RefusedCall& refusal) const;

    TrackingAllocator& allocator() { return allocator_; }
    const TrackingAllocator& allocator() const { return allocator_; }
    AK::IAkEffectPluginContext& context() { return context_; }
    const AkAudioFormat& format() const { return format_; }
    const AK::PluginRegistration* record() const { return record_; }
    AK::IAkPluginParam* params() const { return params_; }
    AK::IAkInPlaceEffectPlugin* effect() const { return effect_; }

private:
    // The engine's services; the effect may keep the pointer.
    class Context final : public AK::IAkEffectPluginContext {};

    void refuse(RefusedCall refusal) { refused_.push_back(refusal); }
    void decline(HostCall call, OutOfOrder why);
    // Term on the effect or the parameter object, which both end so.
    template <class Object>
    AKRESULT term(Object*& object, HostCall call, OutOfOrder missing);
    void sendAutomation();
    bool allocatorProblems() const;
    std::string settingText(AkPluginParamID id) const;

    const AK::PluginRegistration* record_;
    TrackingAllocator allocator_;
    Context context_;
    AkAudioFormat format_;
    AK::IAkPluginParam* params_ = nullptr;
    AK::IAkInPlaceEffectPlugin* effect_ = nullptr;
    bool ended_ = false;  // objects were made and all are ended
    AutomationPlayer automation_;
    std::int64_t position_ = 0;
    std::optional<HostBlock> interleavedBlock_;
    std::vector<RefusedCall> refused_;
    std::function<std::string(AkPluginParamID)> settingName_;
};

}  // namespace quorbel::hostkit
