/*
 * Tracks the enable flag and gain of the two peaking bands from the values handed to the parameter
 * object, and derives from them whether the output has to be finite. The state carries over
 * between calls: setParam changes at most one field, while setParamsBlock replaces both bands.
 */
#include "tests/support/FiniteOutputRule.h"

#include <cmath>
#include <cstring>

namespace quorbel::validation {

namespace {

// Parameter IDs and block offsets of the peaking bands' enable flags and gains.
struct PeakingFields {
    AkPluginParamID enabledId;
    AkPluginParamID gainId;
    std::size_t enabledOffset;
    std::size_t gainOffset;
};
// The gain offsets 26 and 43 are not multiples of four, so the floats are assembled from single
// bytes.
constexpr PeakingFields kFields[2] = {{6, 8, 21, 26}, {11, 13, 38, 43}};

float littleEndianFloat(const unsigned char* bytes)
{
    // Bytes 00 00 C0 40 give 0x40C00000, which is 6.0, whatever the host's byte order.
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void FiniteOutputRule::setParam(AkPluginParamID id, float value)
{
    for (std::size_t b = 0; b < 2; ++b) {
        // A bool setting is off for 0, -0 and NaN.
        if (id == kFields[b].enabledId) bands_[b].enabled = value != 0.0f && !std::isnan(value);
        if (id == kFields[b].gainId) bands_[b].gainDb = value;
    }
}

void FiniteOutputRule::setParamsBlock(const unsigned char* block)
{
    for (std::size_t b = 0; b < 2; ++b) {
        bands_[b].enabled = block[kFields[b].enabledOffset] != 0;
        bands_[b].gainDb = littleEndianFloat(block + kFields[b].gainOffset);
    }
}

bool FiniteOutputRule::outputMustStayFinite() const
{
    for (const PeakingBand& band : bands_) {
        // A NaN gain fails both comparisons in gainIsBounded and so counts as bounded. A disabled
        // band never lifts the rule, whatever its gain.
        if (band.enabled && !gainIsBounded(band.gainDb)) return false;
    }
    return true;
}

}  // namespace quorbel::validation
