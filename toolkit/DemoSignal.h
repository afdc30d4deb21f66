#pragma once
// The demo's test signal and preset.

#include <cstddef>
#include <vector>

#include "toolkit/PresetCodec.h"

namespace quorbel::tool {

inline constexpr int kDemoSampleRate = 48000;
inline constexpr double kDemoSeconds = 6.0;

// Interleaved stereo, three equal parts with short fades between them:
// pink noise, the same in both channels (all mid); a logarithmic sine sweep
// from 20 Hz to 20 kHz, also centred; and a wide part: independent pink noise
// in each channel over a low tone in opposite polarity (all side).
// Deterministic: the same samples on every run and machine.
std::vector<float> synthesiseDemoSignal(int sampleRate, double seconds);

// The showcase: all four bands on, two on mid and two on side.
//   1 high shelf on mid, 8 kHz, +4 dB: air on the centre
//   2 peak on mid, 250 Hz, -4 dB, Q 1.2: less boxiness in the centre
//   3 peak on side, 3 kHz, +5 dB, Q 0.9: presence in the width
//   4 high pass on side, 150 Hz: bass kept mono
const char* showcasePresetJson();

}  // namespace quorbel::tool
