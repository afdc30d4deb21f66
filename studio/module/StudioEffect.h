#pragma once
// One live effect of the studio: a host session over the registration
// record, which makes the engine's calls in the engine's order (parameter
// Init with a stored block or none, effect Init with the sample rate,
// SetParam and SetParamsBlock for changes, Execute per block, Term on both).
// The automated settings are sent before each block by the host kit's
// AutomationPlayer, as `quorbel render` sends them, timed by the frame the
// block starts at in the audio, which a looping or seeking player sets.
//
// The block's samples live in one buffer the page writes and reads in place:
// left at samples(), right kMaxFrames floats later (uMaxFrames is kMaxFrames,
// uValidFrames the frames of each call).

#include <vector>

#include "hostkit/HostBlock.h"
#include "hostkit/HostSession.h"
#include "hostkit/SettingAutomation.h"
#include "toolkit/PresetCodec.h"

namespace quorbel::studio {

class StudioEffect {
public:
    static constexpr AkUInt16 kMaxFrames = 4096;

    // Creates and initialises both objects; `block` null initialises the
    // parameter object with its own defaults. failed() tells whether the
    // plug-in refused.
    StudioEffect(const AK::PluginRegistration& record, AkUInt32 sampleRate, const tool::ParamBlock* block);

    bool failed() const { return session_.effect() == nullptr || session_.hasProblems(); }
    AkUInt32 sampleRate() const { return sampleRate_; }

    AKRESULT set(AkPluginParamID id, float value) { return session_.set(id, value); }
    AKRESULT loadBlock(const void* bytes, AkUInt32 size) { return session_.params()->SetParamsBlock(bytes, size); }
    AKRESULT reset() { return session_.effect()->Reset(); }

    float* samples() { return block_.channel(0); }

    // The automated settings due at `startFrame` (frames from the start of
    // the audio), then Execute on the first `frames` frames of the buffer.
    void process(AkUInt16 frames, std::int64_t startFrame);

    // Replaces the breakpoints of one setting; none removes its lane. The
    // points must pass hostkit::automationProblem().
    void automate(const ParamInfo& param, std::vector<hostkit::AutomationPoint> points);

private:
    AkUInt32 sampleRate_;
    hostkit::HostSession session_;
    hostkit::HostBlock block_;
    std::vector<hostkit::SettingAutomation> lanes_;
    hostkit::AutomationPlayer player_;
};

}  // namespace quorbel::studio
