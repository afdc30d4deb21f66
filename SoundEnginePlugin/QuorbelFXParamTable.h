#pragma once
// The 22 settings of the equaliser: one table that drives SetParam, the
// parameter block reader and writer, and the host tool's names and defaults.

#include <array>
#include <cstddef>
#include <cstdint>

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

struct ParamInfo {
    AkPluginParamID id;
    const char* name;
    ParamType type;
    float defaultValue;        // bools 1 or 0, ints as whole numbers
    std::size_t blockOffset;   // byte offset in the packed 76-byte block
    ParamMeaning meaning;
};

inline constexpr std::size_t kParamCount = 22;
inline constexpr std::size_t kParamsBlockSize = 76;

// clang-format off
inline constexpr std::array<ParamInfo, kParamCount> kParams{{
    { 0, "band1Enabled",     ParamType::Bool,     1.0f,  0, ParamMeaning::Plain},
    { 1, "band1Channel",     ParamType::Int,      1.0f,  1, ParamMeaning::Channel},
    { 2, "band1GainDb",      ParamType::Float,    0.0f,  5, ParamMeaning::Plain},
    { 3, "band1FrequencyHz", ParamType::Float, 5000.0f,  9, ParamMeaning::Plain},
    { 4, "band1Type",        ParamType::Int,      1.0f, 13, ParamMeaning::FilterType},
    { 5, "band1Q",           ParamType::Float,    1.0f, 17, ParamMeaning::Plain},
    { 6, "band2Enabled",     ParamType::Bool,     1.0f, 21, ParamMeaning::Plain},
    { 7, "band2Channel",     ParamType::Int,      1.0f, 22, ParamMeaning::Channel},
    { 8, "band2GainDb",      ParamType::Float,    0.0f, 26, ParamMeaning::Plain},
    { 9, "band2FrequencyHz", ParamType::Float, 1000.0f, 30, ParamMeaning::Plain},
    {10, "band2Q",           ParamType::Float,    1.0f, 34, ParamMeaning::Plain},
    {11, "band3Enabled",     ParamType::Bool,     1.0f, 38, ParamMeaning::Plain},
    {12, "band3Channel",     ParamType::Int,      1.0f, 39, ParamMeaning::Channel},
    {13, "band3GainDb",      ParamType::Float,    0.0f, 43, ParamMeaning::Plain},
    {14, "band3FrequencyHz", ParamType::Float,  500.0f, 47, ParamMeaning::Plain},
    {15, "band3Q",           ParamType::Float,    1.0f, 51, ParamMeaning::Plain},
    {16, "band4Enabled",     ParamType::Bool,     1.0f, 55, ParamMeaning::Plain},
    {17, "band4Channel",     ParamType::Int,      1.0f, 56, ParamMeaning::Channel},
    {18, "band4GainDb",      ParamType::Float,    0.0f, 60, ParamMeaning::Plain},
    {19, "band4FrequencyHz", ParamType::Float,  120.0f, 64, ParamMeaning::Plain},
    {20, "band4Type",        ParamType::Int,      3.0f, 68, ParamMeaning::FilterType},
    {21, "band4Q",           ParamType::Float,    1.0f, 72, ParamMeaning::Plain},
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

}  // namespace quorbel
