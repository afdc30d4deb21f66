#pragma once
// Presets and the packed 76-byte parameter block, both driven by the settings
// table. A preset is a flat JSON object of setting names; names it leaves out
// take their defaults.

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"

namespace quorbel::tool {

// The block as the host stores and hands it over: little-endian, packed.
using ParamBlock = std::array<std::uint8_t, kParamsBlockSize>;

// The block that holds every setting's default.
ParamBlock defaultParamBlock();

// One field, read or written at its offset without alignment assumptions.
std::uint8_t readFlag(const ParamBlock& block, const ParamInfo& param);
std::int32_t readInt(const ParamBlock& block, const ParamInfo& param);
float readFloat(const ParamBlock& block, const ParamInfo& param);
void writeFlag(ParamBlock& block, const ParamInfo& param, std::uint8_t value);
void writeInt(ParamBlock& block, const ParamInfo& param, std::int32_t value);
void writeFloat(ParamBlock& block, const ParamInfo& param, float value);

// What the parameter object holds after SetParam with the float x: bools
// off for 0, -0 and NaN and on otherwise; ints truncated toward zero, NaN and
// out-of-range values as the lowest int32; floats bit for bit.
void storeHostValue(ParamBlock& block, const ParamInfo& param, float x);

// The block for a preset. Every problem throws a runtime ToolError whose
// message starts with `source` (the preset's file name).
ParamBlock presetToBlock(const nlohmann::json& preset, const std::string& source);

// The preset of a block, every setting in ID order: flags as true/false,
// channels and types as their words where they have one, floats as the
// shortest decimal that reads back as the same float, non-finite floats as
// "nan", "inf" and "-inf".
nlohmann::ordered_json blockToPreset(const ParamBlock& block);

}  // namespace quorbel::tool
