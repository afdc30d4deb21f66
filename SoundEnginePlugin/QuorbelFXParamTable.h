#pragma once
// The 22 settings of the equaliser: one table that drives SetParam, the
// parameter block reader and writer, the host tool's names and defaults, and
// what every host shows of a setting (its band and its role there). A
// setting's name is only its name: nothing learns its band or its role from
// the letters of it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "SoundEnginePlugin/BandKinds.h"
#include "host/AkTypes.h"

namespace quorbel {

enum class ParamType : std::uint8_t {
    Bool,   // one byte, 0 is off, anything else on
    Int,    // 32-bit signed
    Float,  // 32-bit IEEE-754
};

constexpr std::size_t widthInBlock(ParamType type) { return type == ParamType::Bool ? 1 : 4; }

// What an int setting's values stand for, so that a host can name them.
enum class ParamMeaning : std::uint8_t {
    Plain,       // a number, or a bool
    Channel,     // 0 mid, 1 side
    FilterType,  // a Butterworth band's type code (BandSettings.h)
};

// What a setting is to its band.
enum class ParamRole : std::uint8_t {
    Enabled,      // the band runs
    Channel,      // the signal it runs on, mid or side
    GainDb,       // a shelf's or a peak's gain
    FrequencyHz,  // cutoff, shelf or centre frequency
    Type,         // a Butterworth band's shape, by type code
    Q,
};

struct ParamInfo {
    AkPluginParamID id;
    const char* name;
    ParamType type;
    float defaultValue;        // bools 1 or 0, ints as whole numbers
    std::size_t blockOffset;   // byte offset in the packed 76-byte block
    ParamMeaning meaning;
    std::uint8_t band;         // 0 to 3: band 1 to band 4
    ParamRole role;
};

inline constexpr std::size_t kParamCount = 22;
inline constexpr std::size_t kParamsBlockSize = 76;

// clang-format off
inline constexpr std::array<ParamInfo, kParamCount> kParams{{
    { 0, "band1Enabled",     ParamType::Bool,     1.0f,  0, ParamMeaning::Plain,      0, ParamRole::Enabled},
    { 1, "band1Channel",     ParamType::Int,      1.0f,  1, ParamMeaning::Channel,    0, ParamRole::Channel},
    { 2, "band1GainDb",      ParamType::Float,    0.0f,  5, ParamMeaning::Plain,      0, ParamRole::GainDb},
    { 3, "band1FrequencyHz", ParamType::Float, 5000.0f,  9, ParamMeaning::Plain,      0, ParamRole::FrequencyHz},
    { 4, "band1Type",        ParamType::Int,      1.0f, 13, ParamMeaning::FilterType, 0, ParamRole::Type},
    { 5, "band1Q",           ParamType::Float,    1.0f, 17, ParamMeaning::Plain,      0, ParamRole::Q},
    { 6, "band2Enabled",     ParamType::Bool,     1.0f, 21, ParamMeaning::Plain,      1, ParamRole::Enabled},
    { 7, "band2Channel",     ParamType::Int,      1.0f, 22, ParamMeaning::Channel,    1, ParamRole::Channel},
    { 8, "band2GainDb",      ParamType::Float,    0.0f, 26, ParamMeaning::Plain,      1, ParamRole::GainDb},
    { 9, "band2FrequencyHz", ParamType::Float, 1000.0f, 30, ParamMeaning::Plain,      1, ParamRole::FrequencyHz},
    {10, "band2Q",           ParamType::Float,    1.0f, 34, ParamMeaning::Plain,      1, ParamRole::Q},
    {11, "band3Enabled",     ParamType::Bool,     1.0f, 38, ParamMeaning::Plain,      2, ParamRole::Enabled},
    {12, "band3Channel",     ParamType::Int,      1.0f, 39, ParamMeaning::Channel,    2, ParamRole::Channel},
    {13, "band3GainDb",      ParamType::Float,    0.0f, 43, ParamMeaning::Plain,      2, ParamRole::GainDb},
    {14, "band3FrequencyHz", ParamType::Float,  500.0f, 47, ParamMeaning::Plain,      2, ParamRole::FrequencyHz},
    {15, "band3Q",           ParamType::Float,    1.0f, 51, ParamMeaning::Plain,      2, ParamRole::Q},
    {16, "band4Enabled",     ParamType::Bool,     1.0f, 55, ParamMeaning::Plain,      3, ParamRole::Enabled},
    {17, "band4Channel",     ParamType::Int,      1.0f, 56, ParamMeaning::Channel,    3, ParamRole::Channel},
    {18, "band4GainDb",      ParamType::Float,    0.0f, 60, ParamMeaning::Plain,      3, ParamRole::GainDb},
    {19, "band4FrequencyHz", ParamType::Float,  120.0f, 64, ParamMeaning::Plain,      3, ParamRole::FrequencyHz},
    {20, "band4Type",        ParamType::Int,      3.0f, 68, ParamMeaning::FilterType, 3, ParamRole::Type},
    {21, "band4Q",           ParamType::Float,    1.0f, 72, ParamMeaning::Plain,      3, ParamRole::Q},
}};
// clang-format on

constexpr bool tableIsPackedInIdOrder()
{
    std::size_t offset = 0;
    for (std::size_t i = 0; i < kParams.size(); ++i) {
        if (kParams[i].id != i || kParams[i].blockOffset != offset) return false;
        offset += widthInBlock(kParams[i].type);
    }
    return offset == kParamsBlockSize;
}
static_assert(tableIsPackedInIdOrder(), "the block holds the settings packed, in ID order");

constexpr bool onlyIntsHaveMeanings()
{
    for (const ParamInfo& param : kParams) {
        if (param.meaning != ParamMeaning::Plain && param.type != ParamType::Int) return false;
    }
    return true;
}
static_assert(onlyIntsHaveMeanings(), "a channel or a filter type is an int setting");

// The setting of band `band` (0 to 3) in this role, or null when the band
// has none (the peaking bands have no type).
constexpr const ParamInfo* findParam(std::size_t band, ParamRole role)
{
    for (const ParamInfo& param : kParams) {
        if (param.band == band && param.role == role) return &param;
    }
    return nullptr;
}

// A Butterworth band, by the kinds table (which gives it, and only it, a
// type setting: checked below); the others are peaking sections, the only
// ones whose Q acts.
constexpr bool isButterworthBand(std::size_t band)
{
    return band < static_cast<std::size_t>(kBandCount) && kindOf(static_cast<int>(band)) == BandKind::Butterworth;
}

constexpr ParamType typeOfRole(ParamRole role)
{
    switch (role) {
    case ParamRole::Enabled:
        return ParamType::Bool;
    case ParamRole::Channel:
    case ParamRole::Type:
        return ParamType::Int;
    case ParamRole::GainDb:
    case ParamRole::FrequencyHz:
    case ParamRole::Q:
        break;
    }
    return ParamType::Float;
}

constexpr ParamMeaning meaningOfRole(ParamRole role)
{
    switch (role) {
    case ParamRole::Channel:
        return ParamMeaning::Channel;
    case ParamRole::Type:
        return ParamMeaning::FilterType;
    default:
        return ParamMeaning::Plain;
    }
}

constexpr bool rolesAgreeWithTypesAndMeanings()
{
    for (const ParamInfo& param : kParams) {
        if (param.type != typeOfRole(param.role) || param.meaning != meaningOfRole(param.role)) return false;
    }
    return true;
}
static_assert(rolesAgreeWithTypesAndMeanings(), "a setting's role decides its type and what its values stand for");

// Every band has one setting of each role but the type, which only the
// Butterworth bands have; no setting names a band past the last.
constexpr bool everyBandComplete()
{
    constexpr ParamRole kRoles[] = {ParamRole::Enabled, ParamRole::Channel, ParamRole::GainDb,
                                    ParamRole::FrequencyHz, ParamRole::Type, ParamRole::Q};
    for (const ParamInfo& param : kParams) {
        if (param.band >= static_cast<std::size_t>(kBandCount)) return false;
    }
    for (std::size_t band = 0; band < static_cast<std::size_t>(kBandCount); ++band) {
        for (const ParamRole role : kRoles) {
            int count = 0;
            for (const ParamInfo& param : kParams) count += param.band == band && param.role == role ? 1 : 0;
            if (count > 1 || (count == 0 && role != ParamRole::Type)) return false;
        }
    }
    return true;
}
static_assert(everyBandComplete(), "each band has each of its settings once");

// A band has a type setting exactly when its kind has shapes to choose from.
constexpr bool typesFollowKinds()
{
    // Counted rather than looked up: a sanitized build does not compare a
    // table entry's address with null when compiling.
    for (int band = 0; band < kBandCount; ++band) {
        bool hasType = false;
        for (const ParamInfo& param : kParams) hasType = hasType || (param.band == band && param.role == ParamRole::Type);
        if (hasType != (kindOf(band) == BandKind::Butterworth)) return false;
    }
    return true;
}
static_assert(typesFollowKinds(), "the Butterworth bands of the kinds table are the bands with a type");

}  // namespace quorbel
