#pragma once
// One live effect of the studio: a parameter object and an effect instance
// made through the registration record's factories and driven in the
// engine's call order (parameter Init with a stored block or none, effect
// Init with the sample rate, SetParam and SetParamsBlock for changes, Execute
// per block, Term on both), with the automated settings sent before each
// block by the host kit's AutomationPlayer, as `quorbel render` sends them.
//
// The block's samples live in one buffer the page writes and reads in place:
// left at samples(), right kMaxFrames floats later (uMaxFrames is kMaxFrames,
// uValidFrames the frames of each call).

#include <vector>

#include "host/AkAudioBuffer.h"
#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"
#include "host/PluginRegistration.h"
#include "tools/hostkit/SettingAutomation.h"
#include "tools/hostkit/TrackingAllocator.h"
#include "tools/quorbel/PresetCodec.h"

namespace quorbel::studio {

class StudioEffect {
public:
    static constexpr AkUInt16 kMaxFrames = 4096;

    // Creates and initialises both objects; `block` null initialises the
    // parameter object with its own defaults. failed() tells whether the
    // plug-in refused.
    StudioEffect(const AK::PluginRegistration& record, AkUInt32 sampleRate, const tool::ParamBlock* block);
    ~StudioEffect();
    StudioEffect(const StudioEffect&) = delete;
    StudioEffect& operator=(const StudioEffect&) = delete;

    bool failed() const { return effect_ == nullptr; }
    AkUInt32 sampleRate() const { return sampleRate_; }

    AKRESULT set(AkPluginParamID id, float value) { return params_->SetParam(id, &value, sizeof value); }
    AKRESULT loadBlock(const void* bytes, AkUInt32 size) { return params_->SetParamsBlock(bytes, size); }
    AKRESULT reset() { return effect_->Reset(); }

    float* samples() { return samples_.data(); }

    // The automated settings due at `startFrame` (frames from the start of
    // the audio), then Execute on the first `frames` frames of the buffer.
    void process(AkUInt16 frames, std::int64_t startFrame);

    // Replaces the breakpoints of one setting; none removes its lane. The
    // points must pass hostkit::automationProblem().
    void automate(const ParamInfo& param, std::vector<hostkit::AutomationPoint> points);

private:
    class Context final : public AK::IAkEffectPluginContext {};

    AkUInt32 sampleRate_;
    hostkit::TrackingAllocator allocator_;
    Context context_;
    AK::IAkPluginParam* params_ = nullptr;
    AK::IAkInPlaceEffectPlugin* effect_ = nullptr;
    std::vector<float> samples_;
    AkAudioBuffer buffer_;
    std::vector<hostkit::SettingAutomation> lanes_;
    hostkit::AutomationPlayer player_;
};

}  // namespace quorbel::studio
