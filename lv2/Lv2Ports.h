#pragma once
// The DAW plug-in's ports, shared by the plug-in and the generator of its
// Turtle: one control input per setting of the parameter table, at the
// setting's ID as its port index, then stereo audio in and out. Symbols are
// the table's names; the ranges are those a DAW draws, the values the bands
// act on. A host that sends a value outside them (or any other float) has
// it go through SetParam unchanged, as the engine would.

#include <cstdint>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"

namespace quorbel::lv2 {

inline constexpr const char* kPluginUri = "urn:quorbel:mid-side-eq";
// The state's one property: the 22 control values, 32-bit little-endian
// floats in ID order, as an atom:Chunk of 88 bytes.
inline constexpr const char* kControlsStateKey = "urn:quorbel:mid-side-eq#controls";
inline constexpr std::size_t kControlsStateSize = 4 * kParamCount;

inline constexpr std::uint32_t kAudioInLeft = kParamCount;
inline constexpr std::uint32_t kAudioInRight = kParamCount + 1;
inline constexpr std::uint32_t kAudioOutLeft = kParamCount + 2;
inline constexpr std::uint32_t kAudioOutRight = kParamCount + 3;
inline constexpr std::uint32_t kPortCount = kParamCount + 4;

// What a control port shows a DAW.
enum class ControlKind {
    Toggle,      // the *Enabled flags
    Channel,     // mid 0, side 1
    FilterType,  // the Butterworth shapes 0 to 3
    Frequency,   // Hz, drawn on a log scale
    Gain,        // dB
    Q,
};

struct ControlRange {
    float minimum;
    float maximum;
};

// What the name of a setting says it is ("band2GainDb" is a Gain).
constexpr ControlKind controlKind(const ParamInfo& param)
{
    const char* suffix = param.name + 5;  // past "bandN"
    switch (suffix[0]) {
    case 'E':
        return ControlKind::Toggle;
    case 'C':
        return ControlKind::Channel;
    case 'T':
        return ControlKind::FilterType;
    case 'F':
        return ControlKind::Frequency;
    case 'G':
        return ControlKind::Gain;
    default:
        return ControlKind::Q;
    }
}

// The band a setting belongs to, 1 to 4.
constexpr int bandOf(const ParamInfo& param) { return param.name[4] - '0'; }

// The Butterworth bands (1 and 4) design with their cutoff held to 10 to
// 22040 Hz and their gain to -24 to +24 dB; the peaking bands (2 and 3) get
// the same ranges so that all four draw alike, and a Q of 0.1 to 10. The Q
// of the Butterworth bands acts on nothing; it is there because the table
// has it.
constexpr ControlRange controlRange(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Toggle:
    case ControlKind::Channel:
        return {0.0f, 1.0f};
    case ControlKind::FilterType:
        return {0.0f, 3.0f};
    case ControlKind::Frequency:
        return {10.0f, 22040.0f};
    case ControlKind::Gain:
        return {-24.0f, 24.0f};
    case ControlKind::Q:
        return {0.1f, 10.0f};
    }
    return {0.0f, 1.0f};
}

}  // namespace quorbel::lv2
