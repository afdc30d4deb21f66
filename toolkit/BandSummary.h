#pragma once
// The four bands as a reader of a plot wants them: what each one is, where it
// acts and how much, taken from the settings the parameter object holds.

#include <string>
#include <vector>

#include "toolkit/PresetCodec.h"

namespace quorbel::tool {

struct BandSummary {
    int number = 0;          // 1 to 4
    bool enabled = false;
    bool side = false;       // the channel setting is exactly 1
    std::string shape;       // "low pass", "high shelf", "peak", ...
    double frequencyHz = 0.0;
    double gainDb = 0.0;
    double q = 0.0;
    bool gainActs = false;   // peaks and shelves use their gain, low and high pass do not
    bool qActs = false;      // only the peaks use Q
};

std::vector<BandSummary> summariseBands(const ParamBlock& block);

// "Band 2: peak on mid, 250 Hz, -4.0 dB, Q 1.2" or "Band 3: off".
std::string describeBand(const BandSummary& band);

// A number as short as it can be written with up to `digits` significant digits.
std::string shortNumber(double value, int digits = 6);

}  // namespace quorbel::tool
