/*
 * Turns a parameter block into one summary per band, and a summary into a line of text.
 * summariseBands looks each setting up by name and decides from the band's number and type code
 * whether gain and Q act. describeBand goes by those flags alone, so the rule lives in one place.
 */
#include "toolkit/BandSummary.h"

#include <cmath>
#include <cstdio>

#include "toolkit/SettingValue.h"

namespace quorbel::tool {

namespace {

// The joined name, such as "band2GainDb", must match a known setting exactly, because the lookup's
// result is dereferenced at once.
const ParamInfo& bandSetting(int band, const char* field)
{
    return *findSetting("band" + std::to_string(band) + field);
}

// The Butterworth bands' type codes; every code but 0, 2 and 3 builds a high shelf.
std::string butterworthShape(std::int32_t code)
{
    switch (code) {
    case 0:
        return "low pass";
    case 1:
        return "high shelf";
    case 2:
        return "high pass";
    case 3:
        return "low shelf";
    default:
        return "high shelf (type " + std::to_string(code) + ")";
    }
}

}  // namespace

std::vector<BandSummary> summariseBands(const ParamBlock& block)
{
    std::vector<BandSummary> bands;
    for (int number = 1; number <= 4; ++number) {
        BandSummary band;
        band.number = number;
        band.enabled = readFlag(block, bandSetting(number, "Enabled")) != 0;
        band.side = readInt(block, bandSetting(number, "Channel")) == 1;
        band.frequencyHz = readFloat(block, bandSetting(number, "FrequencyHz"));
        band.gainDb = readFloat(block, bandSetting(number, "GainDb"));
        band.q = readFloat(block, bandSetting(number, "Q"));
        const bool butterworth = number == 1 || number == 4;
        if (butterworth) {
            const std::int32_t code = readInt(block, bandSetting(number, "Type"));
            band.shape = butterworthShape(code);
            // Has to agree with butterworthShape: code 7, say, is named a high shelf there and so
            // keeps its gain here.
            band.gainActs = code != 0 && code != 2;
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
    // %g drops trailing zeros, so 250.0 gives "250"; at six digits 1234567 turns into
    // "1.23457e+06".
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
        // The sign is always written: 3 gives "+3.0 dB".
        std::snprintf(gain, sizeof gain, "%+.1f dB", band.gainDb);
        text += std::string(", ") + gain;
    }
    if (band.qActs) text += ", Q " + shortNumber(band.q);
    return text;
}

}  // namespace quorbel::tool
