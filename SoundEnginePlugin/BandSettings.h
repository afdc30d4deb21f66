#pragma once
// The settings of one band, read out of EqSettings by band index through the
// parameter table's bands and roles, and what a band runs as: on or off, on
// which signal, and, for a Butterworth band, the shape its type code
// resolves to.

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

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

// Where in EqSettings each band's setting of each role lies, from the
// parameter table when compiling; -1 where the band has no such setting (a
// peaking band's type).
inline constexpr int kRoleCount = static_cast<int>(ParamRole::Q) + 1;
constexpr std::array<std::array<int, kRoleCount>, kBandCount> bandSettingOffsets()
{
    std::array<std::array<int, kRoleCount>, kBandCount> offsets{};
    for (auto& band : offsets) {
        for (int& offset : band) offset = -1;
    }
    for (const ParamInfo& param : kParams) {
        offsets[param.band][static_cast<std::size_t>(param.role)] = static_cast<int>(kSettingsFields[param.id].offset);
    }
    return offsets;
}
inline constexpr auto kBandSettingOffsets = bandSettingOffsets();

// A band's setting of a role, as the table stores it; `otherwise` where the
// band has none. Band and role are known when compiling, so each read is a
// load from a fixed place.
template <int Band, ParamRole Role, typename T>
T bandSetting(const EqSettings& s, T otherwise)
{
    constexpr int offset = kBandSettingOffsets[static_cast<std::size_t>(Band)][static_cast<std::size_t>(Role)];
    if constexpr (offset < 0) {
        return otherwise;
    } else {
        T value;
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(&s) + offset, sizeof value);
        return value;
    }
}

template <int Band>
BandSettings bandSettingsOf(const EqSettings& s)
{
    return {bandSetting<Band, ParamRole::Enabled, AkUInt8>(s, 0),
            bandSetting<Band, ParamRole::Channel, BandChannel>(s, 0),
            bandSetting<Band, ParamRole::GainDb, AkReal32>(s, 0.0f),
            bandSetting<Band, ParamRole::FrequencyHz, AkReal32>(s, 0.0f),
            bandSetting<Band, ParamRole::Type, ButterworthTypeCode>(s, 0),
            bandSetting<Band, ParamRole::Q, AkReal32>(s, 0.0f)};
}

template <std::size_t... Band>
BandSettings bandSettingsAt(const EqSettings& s, int band, std::index_sequence<Band...>)
{
    BandSettings settings{};
    ((band == static_cast<int>(Band) ? (settings = bandSettingsOf<static_cast<int>(Band)>(s), 0) : 0), ...);
    return settings;
}

// Band index 0 to kBandCount - 1 (band 1 first).
inline BandSettings bandSettings(const EqSettings& s, int band)
{
    return bandSettingsAt(s, band, std::make_index_sequence<kBandCount>{});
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
