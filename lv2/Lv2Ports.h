#pragma once
// The DAW plug-in's ports, shared by the plug-in and the generator of its
// Turtle: one control input per setting of the parameter table, at the
// setting's ID as its port index, then stereo audio in and out. Symbols are
// the table's names; the ranges are those a DAW draws, the values the bands
// act on. A host that sends a value outside them (or any other float) has
// it go through SetParam unchanged, as the engine would.

#include <cstdint>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "plugins/QuorbelPluginParameters.h"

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

// What a control port shows a DAW, and the ranges it draws: the same as the
// DPF plug-ins give every format.
using plugins::bandOf;
using plugins::ControlKind;
using plugins::controlKind;
using plugins::controlName;
using plugins::ControlRange;
using plugins::controlRange;
using plugins::qUnused;

}  // namespace quorbel::lv2
