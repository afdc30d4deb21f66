/*
 * Presents the engine's effect to a DAW through DPF. createPlugin finds the effect's record on the
 * linked list and builds a DawPlugin around it, whose instance_ takes the settings and the audio.
 * DPF asks the init methods for names, ranges and groups, while loadProgram and run only pass
 * values and buffers on. A parameter's index is also its setting's ID below kSettingCount; the
 * indices outside that range are the bypass and the two output meters.
 */
#include "plugins/DawPlugin.h"

#include <cmath>
#include <string>

#include "SoundEnginePlugin/QuorbelFXFactory.h"
#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "hostkit/PluginLibrary.h"
#include "toolkit/DemoSignal.h"
#include "toolkit/PresetCodec.h"

// The list head the statically linked effect registers on. It is this
// module's own: the format's export list hides every other symbol, so an
// engine plug-in or another Quorbel loaded into the same DAW keeps its own.
extern "C" {
// The null is a constant initialiser, in place before any constructor of a static object runs, so
// it cannot wipe out a record registered during start-up.
AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace quorbel::plugins {

namespace {

// In the order of programs_, which the constructor fills: 0 the defaults, 1 the showcase.
const char* const kProgramNames[kProgramCount] = {"Defaults", "Showcase (quorbel demo)"};

// The control's name; the Butterworth bands' shapes have no Q, which the
// table keeps as a setting, so theirs says it is unused.
std::string parameterName(const ParamInfo& param)
{
    return controlName(param) + (qUnused(param) ? " (unused)" : "");
}

const char* unitOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Frequency:
        return "Hz";
    case ControlKind::Gain:
        return "dB";
    default:
        return "";
    }
}

// The choices 0 to n - 1, each named by `label`.
template <typename Label>
void setEnumeration(DISTRHO::Parameter& parameter, std::size_t count, Label label)
{
    // The parameter takes ownership and frees the values with delete[], so they need a fresh array
    // from new[] each time and never a shared or static one.
    auto* values = new DISTRHO::ParameterEnumerationValue[count];
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = DISTRHO::ParameterEnumerationValue(static_cast<float>(i), label(i));
    }
    // The count has eight bits, so a list may have at most 255 choices. Restricted mode keeps a
    // host to the listed values.
    parameter.enumValues.count = static_cast<uint8_t>(count);
    parameter.enumValues.restrictedMode = true;
    parameter.enumValues.values = values;
}

// A preset's values as the parameters take them.
std::array<float, kSettingCount> programValues(const tool::ParamBlock& block)
{
    // Filled by setting ID, the index loadProgram reads it with. A flag stored as any byte but 0
    // becomes 1.0, the upper of a toggle's two values.
    std::array<float, kSettingCount> values{};
    for (const ParamInfo& param : kParams) {
        switch (param.type) {
        case ParamType::Bool:
            values[param.id] = tool::readFlag(block, param) != 0 ? 1.0f : 0.0f;
            break;
        case ParamType::Int:
            values[param.id] = static_cast<float>(tool::readInt(block, param));
            break;
        case ParamType::Float:
            values[param.id] = tool::readFloat(block, param);
            break;
        }
    }
    return values;
}

}  // namespace

// The base is constructed first, so the sample rate and buffer size can already be asked for here.
// Rounding turns a rate of 47999.9999 into 48000, where a plain cast would give 47999. The 0
// declares no DPF states.
DawPlugin::DawPlugin(const AK::PluginRegistration& record)
    : Plugin(kParameterCount, kProgramCount, 0),
      instance_(record, static_cast<AkUInt32>(std::lround(getSampleRate())), getBufferSize())
{
    // Decoded once here, so that loading a program only copies floats and parses no text.
    programs_[0] = programValues(tool::defaultParamBlock());
    programs_[1] = programValues(tool::presetTextToBlock(tool::showcasePresetJson(), "the showcase preset"));
}

const char* DawPlugin::getDescription() const
{
    return "Four-band mid/side equaliser: the game's own DSP, bit for bit.";
}

void DawPlugin::initAudioPort(bool input, uint32_t index, DISTRHO::AudioPort& port)
{
    // Both channels of a direction join DPF's predefined stereo group, so a host sees a pair. The
    // base method then supplies their names and symbols.
    port.groupId = DISTRHO::kPortGroupStereo;
    Plugin::initAudioPort(input, index, port);
}

void DawPlugin::initParameter(uint32_t index, DISTRHO::Parameter& parameter)
{
    if (index < kSettingCount) {
        const ParamInfo& param = kParams[index];
        const ControlKind kind = controlKind(param);
        const ControlRange range = controlRange(kind);
        parameter.hints = DISTRHO::kParameterIsAutomatable;
        // DPF's string copies the characters, so the temporary may end with this statement.
        parameter.name = parameterName(param).c_str();
        parameter.symbol = param.name;
        parameter.unit = unitOf(kind);
        parameter.ranges = DISTRHO::ParameterRanges(param.defaultValue, range.minimum, range.maximum);
        // Bands count from 1 and groups from 0: band 1 is group 0, and initPortGroup adds the one
        // back.
        parameter.groupId = static_cast<uint32_t>(bandOf(param) - 1);
        switch (kind) {
        case ControlKind::Toggle:
            parameter.hints |= DISTRHO::kParameterIsBoolean | DISTRHO::kParameterIsInteger;
            break;
        case ControlKind::Channel:
            parameter.hints |= DISTRHO::kParameterIsInteger;
            setEnumeration(parameter, tool::kChannelNames.size(), [](std::size_t i) { return tool::kChannelNames[i]; });
            break;
        case ControlKind::FilterType:
            parameter.hints |= DISTRHO::kParameterIsInteger;
            setEnumeration(parameter, tool::kOfferedTypeCodes.size(),
                           [](std::size_t i) { return tool::typeCodeName(tool::kOfferedTypeCodes[i]); });
            break;
        case ControlKind::Frequency:
            parameter.hints |= DISTRHO::kParameterIsLogarithmic;
            break;
        case ControlKind::Q:
            parameter.hints |= DISTRHO::kParameterIsLogarithmic;
            // Nothing for a host to offer a lane for where it acts on nothing.
            if (qUnused(param)) parameter.hints &= ~DISTRHO::kParameterIsAutomatable;
            break;
        case ControlKind::Gain:
            break;
        }
        return;
    }
    if (index == kBypassParameter) {
        // The designation fills in the name, symbol, hints and range that hosts expect of a
        // bypass.
        parameter.initDesignation(DISTRHO::kParameterDesignationBypass);
        return;
    }
    // Every index left over is described as a meter, the right one unless it is the left, so a
    // further parameter needs its own branch above.
    const bool left = index == kOutputPeakLeft;
    parameter.hints = DISTRHO::kParameterIsOutput;
    parameter.name = left ? "Output peak left" : "Output peak right";
    parameter.symbol = left ? "outputPeakLeft" : "outputPeakRight";
    parameter.unit = "dBFS";
    // The first argument is the default: a meter rests at its floor.
    parameter.ranges = DISTRHO::ParameterRanges(kMeterFloorDb, kMeterFloorDb, kMeterCeilingDb);
}

void DawPlugin::initPortGroup(uint32_t groupId, DISTRHO::PortGroup& portGroup)
{
    const std::string band = std::to_string(groupId + 1);
    portGroup.name = ("Band " + band).c_str();
    portGroup.symbol = ("band" + band).c_str();
}

void DawPlugin::initProgramName(uint32_t index, DISTRHO::String& programName)
{
    if (index < kProgramCount) programName = kProgramNames[index];
}

void DawPlugin::loadProgram(uint32_t index)
{
    if (index >= kProgramCount) return;
    // Only the settings are written; the bypass is not part of a program.
    for (std::uint32_t id = 0; id < kSettingCount; ++id) instance_.setValue(id, programs_[index][id]);
}

void DawPlugin::run(const float** inputs, float** outputs, uint32_t frames)
{
    // Reads two channels each way, so the plug-in has to be built with stereo input and output.
    instance_.run(inputs[0], inputs[1], outputs[0], outputs[1], frames);
}

void DawPlugin::sampleRateChanged(double newSampleRate)
{
    instance_.setSampleRate(static_cast<AkUInt32>(std::lround(newSampleRate)));
}

}  // namespace quorbel::plugins

// DPF declares createPlugin in its own namespace, so the definition must stand there to be linked.
START_NAMESPACE_DISTRHO

Plugin* createPlugin()
{
    using namespace quorbel;
    // Walked as the engine walks a library's list.
    hostkit::PluginLibrary list = hostkit::PluginLibrary::linked(g_pAKPluginList, "the linked plug-in list");
    // Type, company and plug-in ID must all match.
    const AK::PluginRegistration* record = list.find(kPluginType, kCompanyID, kPluginID);
    if (record == nullptr) return nullptr;
    // DPF owns the object from here on and deletes it.
    return new plugins::DawPlugin(*record);
}

END_NAMESPACE_DISTRHO
