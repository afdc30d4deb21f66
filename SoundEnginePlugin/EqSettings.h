#pragma once
// The 22 settings of the equaliser as the parameter object holds them, and
// the table that finds each one by parameter ID.

#include <array>
#include <cstddef>
#include <type_traits>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "host/AkTypes.h"

namespace quorbel {

// Which signal a band works on: exactly 1 is the side signal, every other
// value the mid signal.
using BandChannel = AkInt32;
constexpr bool selectsSide(BandChannel channel) { return channel == 1; }

// The shape of a Butterworth band: 0 low pass, 1 high shelf, 2 high pass,
// 3 low shelf, anything else high shelf.
using ButterworthTypeCode = AkInt32;

// Bool settings are a byte, not a bool: the byte is kept as given, so a
// stored 2 stays 2, and any non-zero byte means on.
struct EqSettings {
    AkUInt8 band1Enabled;
    BandChannel band1Channel;
    AkReal32 band1GainDb;
    AkReal32 band1FrequencyHz;
    ButterworthTypeCode band1Type;
    AkReal32 band1Q;

    AkUInt8 band2Enabled;
    BandChannel band2Channel;
    AkReal32 band2GainDb;
    AkReal32 band2FrequencyHz;
    AkReal32 band2Q;

    AkUInt8 band3Enabled;
    BandChannel band3Channel;
    AkReal32 band3GainDb;
    AkReal32 band3FrequencyHz;
    AkReal32 band3Q;

    AkUInt8 band4Enabled;
    BandChannel band4Channel;
    AkReal32 band4GainDb;
    AkReal32 band4FrequencyHz;
    ButterworthTypeCode band4Type;
    AkReal32 band4Q;
};
static_assert(std::is_trivially_copyable_v<EqSettings> && std::is_standard_layout_v<EqSettings>);

// Where the setting of each parameter ID lives inside EqSettings.
struct SettingsField {
    const char* name;
    std::size_t offset;
    ParamType type;
};

template <class Field>
constexpr ParamType paramTypeOf()
{
    if constexpr (std::is_same_v<Field, AkUInt8>) {
        return ParamType::Bool;
    } else if constexpr (std::is_same_v<Field, AkInt32>) {
        return ParamType::Int;
    } else {
        static_assert(std::is_same_v<Field, AkReal32>, "a setting is a byte, an int32 or a float32");
        return ParamType::Float;
    }
}

#define QUORBEL_SETTINGS_FIELD(member) \
    SettingsField { #member, offsetof(EqSettings, member), paramTypeOf<decltype(EqSettings::member)>() }

// clang-format off
inline constexpr std::array<SettingsField, kParamCount> kSettingsFields{{
    QUORBEL_SETTINGS_FIELD(band1Enabled), QUORBEL_SETTINGS_FIELD(band1Channel),
    QUORBEL_SETTINGS_FIELD(band1GainDb),  QUORBEL_SETTINGS_FIELD(band1FrequencyHz),
    QUORBEL_SETTINGS_FIELD(band1Type),    QUORBEL_SETTINGS_FIELD(band1Q),
    QUORBEL_SETTINGS_FIELD(band2Enabled), QUORBEL_SETTINGS_FIELD(band2Channel),
    QUORBEL_SETTINGS_FIELD(band2GainDb),  QUORBEL_SETTINGS_FIELD(band2FrequencyHz),
    QUORBEL_SETTINGS_FIELD(band2Q),
    QUORBEL_SETTINGS_FIELD(band3Enabled), QUORBEL_SETTINGS_FIELD(band3Channel),
    QUORBEL_SETTINGS_FIELD(band3GainDb),  QUORBEL_SETTINGS_FIELD(band3FrequencyHz),
    QUORBEL_SETTINGS_FIELD(band3Q),
    QUORBEL_SETTINGS_FIELD(band4Enabled), QUORBEL_SETTINGS_FIELD(band4Channel),
    QUORBEL_SETTINGS_FIELD(band4GainDb),  QUORBEL_SETTINGS_FIELD(band4FrequencyHz),
    QUORBEL_SETTINGS_FIELD(band4Type),    QUORBEL_SETTINGS_FIELD(band4Q),
}};
// clang-format on

#undef QUORBEL_SETTINGS_FIELD

constexpr bool sameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool fieldsFollowTable()
{
    for (std::size_t i = 0; i < kParamCount; ++i) {
        if (!sameText(kSettingsFields[i].name, kParams[i].name)) return false;
        if (kSettingsFields[i].type != kParams[i].type) return false;
        if (i > 0 && kSettingsFields[i].offset <= kSettingsFields[i - 1].offset) return false;
    }
    return true;
}
static_assert(fieldsFollowTable(), "EqSettings holds the table's settings, by name and type, in ID order");

// The bytes of the setting with this ID.
inline unsigned char* settingBytes(EqSettings& settings, std::size_t id)
{
    return reinterpret_cast<unsigned char*>(&settings) + kSettingsFields[id].offset;
}
inline const unsigned char* settingBytes(const EqSettings& settings, std::size_t id)
{
    return reinterpret_cast<const unsigned char*>(&settings) + kSettingsFields[id].offset;
}

}  // namespace quorbel
