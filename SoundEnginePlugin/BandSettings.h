#pragma once
// The settings of one band, read out of EqSettings by band index through the
// parameter table's bands and roles, and what a band runs as: on or off, on
// which signal, and, for a Butterworth band, the shape its type code
// resolves to.

#include <array>
#include <cstddef>
#include <cstring>

#include "SoundEnginePlugin/EqSettings.h"
#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "filters/FilterShape.h"

namespace quorbel {

struct BandSettings {
    AkUInt8 enabled;
    BandChannel channel;
    AkReal32 gainDb;
    AkReal32 frequencyHz;
    ButterworthTypeCode type;  // a Butterworth band's; 0 for a peaking band
    AkReal32 q;

    bool on() const { return enabled != 0; }
    bool onSide() const { return selectsSide(channel); }
};

// The ID of each band's setting of each role, from the parameter table when
// compiling; -1 where the band has no such setting (a peaking band's type).
inline constexpr int kRoleCount = static_cast<int>(ParamRole::Q) + 1;
constexpr std::array<std::array<int, kRoleCount>, kBandCount> bandParamIds()
{
    std::array<std::array<int, kRoleCount>, kBandCount> ids{};
    for (auto& band : ids) {
        for (int& id : band) id = -1;
    }
    for (const ParamInfo& param : kParams) {
        ids[param.band][static_cast<std::size_t>(param.role)] = static_cast<int>(param.id);
    }
    return ids;
}
inline constexpr auto kBandParamIds = bandParamIds();

// A band's setting of a role, as the table stores it; `otherwise` where the
// band has none.
template <typename T>
T bandSetting(const EqSettings& s, int band, ParamRole role, T otherwise)
{
    const int id = kBandParamIds[static_cast<std::size_t>(band)][static_cast<std::size_t>(role)];
    if (id < 0) return otherwise;
    T value;
    std::memcpy(&value, settingBytes(s, static_cast<std::size_t>(id)), sizeof value);
    return value;
}

// Band index 0 to kBandCount - 1 (band 1 first).
inline BandSettings bandSettings(const EqSettings& s, int band)
{
    return {bandSetting<AkUInt8>(s, band, ParamRole::Enabled, 0),
            bandSetting<BandChannel>(s, band, ParamRole::Channel, 0),
            bandSetting<AkReal32>(s, band, ParamRole::GainDb, 0.0f),
            bandSetting<AkReal32>(s, band, ParamRole::FrequencyHz, 0.0f),
            bandSetting<ButterworthTypeCode>(s, band, ParamRole::Type, 0),
            bandSetting<AkReal32>(s, band, ParamRole::Q, 0.0f)};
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
