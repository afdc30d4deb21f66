#pragma once
// One parameter object and one effect instance, driven the way the engine
// drives them: the parameter factory, Init with the stored block or none,
// SetParam for each change, the effect factory, Init with the format, Execute
// per block, and Term on both, all through the host's own allocator.

#include "tools/hostkit/TrackingAllocator.h"
#include "tools/quorbel/LoadedPlugin.h"
#include "tools/quorbel/SessionSettings.h"

namespace quorbel::tool {

class EffectSession {
public:
    // Creates and initialises both objects; throws a runtime ToolError when
    // the plug-in refuses.
    EffectSession(const LoadedPlugin& plugin, const SessionSettings& settings, AkUInt32 sampleRate,
                  AkUInt8 channels);
    // Terms whatever finish() has not.
    ~EffectSession();
    EffectSession(const EffectSession&) = delete;
    EffectSession& operator=(const EffectSession&) = delete;

    void execute(AkAudioBuffer& buffer) { effect_->Execute(&buffer); }

    // Terms the effect, then the parameter object, and checks that the
    // plug-in gave back every block it took from the allocator, within its
    // bounds. Throws a runtime ToolError otherwise.
    void finish();

private:
    // The engine's services; Quorbel keeps the pointer and never calls it.
    class Context final : public AK::IAkEffectPluginContext {};

    void terminate();

    std::string pluginPath_;
    hostkit::TrackingAllocator allocator_;
    Context context_;
    AK::IAkPluginParam* params_ = nullptr;
    AK::IAkInPlaceEffectPlugin* effect_ = nullptr;
};

}  // namespace quorbel::tool
