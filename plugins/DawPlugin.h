#pragma once
// The DAW plug-in as DPF sees it: one class built as VST3, CLAP, LV2 and a
// JACK standalone. It describes the parameters (QuorbelPluginParameters.h),
// the band groups and the presets, and hands everything else to its
// QuorbelInstance.

#include <array>
#include <memory>

#include <DistrhoPlugin.hpp>

#include "plugins/QuorbelInstance.h"
#include "plugins/QuorbelPluginParameters.h"

namespace quorbel::plugins {

// The presets every format lists: the defaults and the showcase of `quorbel demo`.
inline constexpr std::uint32_t kProgramCount = 2;

class DawPlugin final : public DISTRHO::Plugin {
public:
    explicit DawPlugin(const AK::PluginRegistration& record);

protected:
    const char* getLabel() const override { return "Quorbel"; }
    const char* getDescription() const override;
    const char* getMaker() const override { return "Quorbel"; }
    const char* getHomePage() const override { return ""; }
    // The repository has no licence yet.
    const char* getLicense() const override { return ""; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst('Q', 'r', 'b', 'l'); }

    void initAudioPort(bool input, uint32_t index, DISTRHO::AudioPort& port) override;
    void initParameter(uint32_t index, DISTRHO::Parameter& parameter) override;
    void initPortGroup(uint32_t groupId, DISTRHO::PortGroup& portGroup) override;
    void initProgramName(uint32_t index, DISTRHO::String& programName) override;
    void loadProgram(uint32_t index) override;

    float getParameterValue(uint32_t index) const override { return instance_.value(index); }
    void setParameterValue(uint32_t index, float value) override { instance_.setValue(index, value); }

    void activate() override { instance_.activate(); }
    void deactivate() override { instance_.deactivate(); }
    void run(const float** inputs, float** outputs, uint32_t frames) override;
    void sampleRateChanged(double newSampleRate) override;

private:
    QuorbelInstance instance_;
    std::array<std::array<float, kSettingCount>, kProgramCount> programs_{};
};

}  // namespace quorbel::plugins
