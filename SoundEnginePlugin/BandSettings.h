#pragma once
// The settings of one band, read out of EqSettings by band index, and what
// a band runs as: on or off, on which signal, and, for bands 1 and 4, the
// Butterworth shape its type code resolves to.

#include <cstring>

#include "SoundEnginePlugin/EqSettings.h"
#include "filters/FilterShape.h"

namespace quorbel {

struct BandSettings {
    AkUInt8 enabled;
    BandChannel channel;
    AkReal32 gainDb;
    AkReal32 frequencyHz;
    ButterworthTypeCode type;  // bands 1 and 4; 0 for the peaking bands
    AkReal32 q;

    bool on() const { return enabled != 0; }
    bool onSide() const { return selectsSide(channel); }
};

// Band index 0 to 3 (bands 1 to 4).
inline BandSettings bandSettings(const EqSettings& s, int band)
{
    switch (band) {
    case 0:
        return {s.band1Enabled, s.band1Channel, s.band1GainDb, s.band1FrequencyHz, s.band1Type, s.band1Q};
    case 1:
        return {s.band2Enabled, s.band2Channel, s.band2GainDb, s.band2FrequencyHz, 0, s.band2Q};
    case 2:
        return {s.band3Enabled, s.band3Channel, s.band3GainDb, s.band3FrequencyHz, 0, s.band3Q};
    default:
        return {s.band4Enabled, s.band4Channel, s.band4GainDb, s.band4FrequencyHz, s.band4Type, s.band4Q};
    }
}

// 0 low pass, 2 high pass, 3 low shelf; 1 and every code without a shape of
// its own a high shelf.
constexpr filters::FilterShape butterworthShapeOf(ButterworthTypeCode type)
{
    switch (type) {
    case 0:
        return filters::FilterShape::LowPass;
    case 2:
        return filters::FilterShape::HighPass;
    case 3:
        return filters::FilterShape::LowShelf;
    default:
        return filters::FilterShape::HighShelf;
    }
}

// Settings are compared by their bits: NaN payloads and -0 are values of
// their own, and a NaN equals itself.
inline bool sameBits(AkReal32 a, AkReal32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace quorbel
