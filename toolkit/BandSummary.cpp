/*
 * Reads the settings of every band out of a parameter block and words them for display.
 * summariseBands fills one entry per band, in band order, and records whether gain and Q act on
 * its shape; describeBand leaves out the values that do not.
 */
#include "toolkit/BandSummary.h"

#include <cmath>
#include <cstdio>

#include "toolkit/SettingValue.h"
#include "toolkit/ValueNames.h"

namespace quorbel::tool {

namespace {

// findParam must know the pair, as its result is dereferenced at once; Type is asked for only on
// Butterworth bands.
const ParamInfo& bandSetting(std::size_t band, ParamRole role) { return *findParam(band, role); }

// A code without a shape of its own builds what 1 builds; the summary says which code it was.
std::string butterworthShape(std::int32_t code)
{
    // Codes from 0 up to the table size keep their plain name; -1, for example, gets " (type -1)"
    // appended.
    const bool ownShape = code >= 0 && static_cast<std::size_t>(code) < kOfferedTypeCodes.size();
    const std::string name = typeCodeName(code);
    return ownShape ? name : name + " (type " + std::to_string(code) + ")";
}

}  // namespace

std::vector<BandSummary> summariseBands(const ParamBlock& block)
{
    std::vector<BandSummary> bands;
    for (std::size_t index = 0; index < static_cast<std::size_t>(kBandCount); ++index) {
        BandSummary band;
        band.number = static_cast<int>(index) + 1;
        band.enabled = readFlag(block, bandSetting(index, ParamRole::Enabled)) != 0;
        band.side = selectsSide(readInt(block, bandSetting(index, ParamRole::Channel)));
        band.frequencyHz = readFloat(block, bandSetting(index, ParamRole::FrequencyHz));
        band.gainDb = readFloat(block, bandSetting(index, ParamRole::GainDb));
        band.q = readFloat(block, bandSetting(index, ParamRole::Q));
        if (isButterworthBand(index)) {
            const std::int32_t code = readInt(block, bandSetting(index, ParamRole::Type));
            band.shape = butterworthShape(code);
            // The code is mapped to a shape first, so a code without its own shape answers for the
            // one it builds. qActs stays false here.
            band.gainActs = shapeUsesGain(butterworthShapeOf(code));
        } else {
            band.shape = "peak";
            band.gainActs = true;
            band.qActs = true;
        }
        bands.push_back(band);
    }
    return bands;
}

std::string shortNumber(double value, int digits)
{
    char text[64];
    // %g drops trailing zeros: with 6 digits 250.0 becomes 250, and 1234567 becomes 1.23457e+06.
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

std::string describeBand(const BandSummary& band)
{
    std::string text = "Band " + std::to_string(band.number) + ": ";
    if (!band.enabled) return text + "off";
    text += band.shape + (band.side ? " on side, " : " on mid, ") + shortNumber(band.frequencyHz) + " Hz";
    if (band.gainActs) {
        char gain[64];
        // The sign is written for boosts too: 3 becomes +3.0 dB.
        std::snprintf(gain, sizeof gain, "%+.1f dB", band.gainDb);
        text += std::string(", ") + gain;
    }
    if (band.qActs) text += ", Q " + shortNumber(band.q);
    return text;
}

}  // namespace quorbel::tool
