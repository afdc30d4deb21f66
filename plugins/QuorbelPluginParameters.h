#pragma once
// The plug-in's parameters as every format lists them, read by the
// processing side and by the editor alike.
//
// Index 0 to 21 are Quorbel's settings: index = the setting's ID, symbol =
// its name in the parameter table ("band2GainDb"), as the LV2 ports have
// always been. Then the designated bypass, then two output parameters for
// the editor's meter.
//
// The meter: each output parameter is the peak of its channel's output in
// dBFS (20 log10 of the largest |sample|), from kMeterFloorDb to
// kMeterCeilingDb, read after every run. It rises at once to a run's peak
// and falls from the peak it holds at kMeterFallDbPerSecond; digital
// silence reads kMeterFloorDb. A value above 0 dBFS is a clip.

#include <cmath>
#include <cstdint>
#include <string>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "toolkit/ValueNames.h"

namespace quorbel::plugins {

inline constexpr std::uint32_t kSettingCount = static_cast<std::uint32_t>(kParamCount);
inline constexpr std::uint32_t kBypassParameter = kSettingCount;
inline constexpr std::uint32_t kOutputPeakLeft = kSettingCount + 1;
inline constexpr std::uint32_t kOutputPeakRight = kSettingCount + 2;
inline constexpr std::uint32_t kParameterCount = kSettingCount + 3;

inline constexpr float kMeterFloorDb = -96.0f;
inline constexpr float kMeterCeilingDb = 24.0f;
inline constexpr float kMeterFallDbPerSecond = 24.0f;

// What a setting's parameter shows a host.
enum class ControlKind {
    Toggle,      // a band's on/off
    Channel,     // mid 0, side 1
    FilterType,  // the Butterworth type codes offered, 0 to 3
    Frequency,   // Hz, drawn on a log scale
    Gain,        // dB
    Q,
};

struct ControlRange {
    float minimum;
    float maximum;
};

// The kind of a setting's control, from its role in the table.
constexpr ControlKind controlKind(const ParamInfo& param)
{
    switch (param.role) {
    case ParamRole::Enabled:
        return ControlKind::Toggle;
    case ParamRole::Channel:
        return ControlKind::Channel;
    case ParamRole::Type:
        return ControlKind::FilterType;
    case ParamRole::FrequencyHz:
        return ControlKind::Frequency;
    case ParamRole::GainDb:
        return ControlKind::Gain;
    case ParamRole::Q:
        break;
    }
    return ControlKind::Q;
}

// The band a setting belongs to as a host numbers it, 1 to 4.
constexpr int bandOf(const ParamInfo& param) { return param.band + 1; }

// A Q that acts on nothing: the Butterworth bands' shapes have none; the
// table keeps it as a setting.
constexpr bool qUnused(const ParamInfo& param)
{
    return param.role == ParamRole::Q && isButterworthBand(param.band);
}

// The Butterworth bands (1 and 4) design with their cutoff held to 10 to
// 22040 Hz and their gain to -24 to +24 dB; the peaking bands (2 and 3) get
// the same ranges so that all four draw alike, and a Q of 0.1 to 10. The Q
// of the Butterworth bands acts on nothing; it is there because the table
// has it.
constexpr ControlRange controlRange(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Toggle:
        return {0.0f, 1.0f};
    case ControlKind::Channel:
        return {0.0f, static_cast<float>(tool::kChannelNames.size() - 1)};
    case ControlKind::FilterType:
        return {0.0f, static_cast<float>(tool::kOfferedTypeCodes.size() - 1)};
    case ControlKind::Frequency:
        return {10.0f, 22040.0f};
    case ControlKind::Gain:
        return {-24.0f, 24.0f};
    case ControlKind::Q:
        return {0.1f, 10.0f};
    }
    return {0.0f, 1.0f};
}

// "Band 2 gain" for band2GainDb: the name a host's generic editor shows.
inline std::string controlName(const ParamInfo& param)
{
    const std::string band = "Band " + std::to_string(bandOf(param));
    switch (controlKind(param)) {
    case ControlKind::Toggle:
        return band + " on";
    case ControlKind::Channel:
        return band + " channel";
    case ControlKind::FilterType:
        return band + " type";
    case ControlKind::Frequency:
        return band + " frequency";
    case ControlKind::Gain:
        return band + " gain";
    case ControlKind::Q:
        return band + " Q";
    }
    return band;
}

// What the effect is given for a control's value: the channel and the type
// rounded to the nearest whole value (an automation lane drawn between two
// of them sends fractions, 0.016, 0.048, ...), every other value as it is.
inline float effectValueOf(const ParamInfo& param, float value)
{
    switch (controlKind(param)) {
    case ControlKind::Channel:
    case ControlKind::FilterType:
        return std::round(value);
    default:
        return value;
    }
}

}  // namespace quorbel::plugins
