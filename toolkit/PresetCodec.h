#pragma once
// Presets and the packed 76-byte parameter block, both driven by the settings
// table. A preset is a flat JSON object of setting names; names it leaves out
// take their defaults.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "toolkit/PresetJson.h"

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

// The block for a preset's entries. In a preset (unlike through SetParam) a
// value is stored as the block holds it: a flag is true/false, on/off or its
// byte as a whole number 0 to 255; an int is a whole number in the int32
// range or a word of its kind; a float is read from its digits (or nan, inf
// and the NaN forms of parseFloatText) and must lie within the float range.
// Every problem throws a runtime ToolError whose message starts with
// `source` (the preset's quoted file name).
ParamBlock presetToBlock(const std::vector<PresetEntry>& preset, const std::string& source);

// The same for the text of a preset file (see parsePresetJson).
ParamBlock presetTextToBlock(std::string_view text, const std::string& source);

// The same for a preset already parsed as JSON. Its float values have been
// rounded to double on the way; presetTextToBlock reads them exactly.
ParamBlock presetToBlock(const nlohmann::json& preset, const std::string& source);

// The preset of a block, every setting in ID order: flags 0 and 1 as
// false/true and other bytes as numbers, channels and types as their words
// where they have one, finite floats as the shortest decimal that reads back
// as the same float, non-finite floats as "inf", "-inf" and the text of
// nanText(), so that presetTextToBlock(presetText(b)) == b for every block.
nlohmann::ordered_json blockToPreset(const ParamBlock& block);

// blockToPreset as the text of a preset file: an indented JSON object and a
// final newline. Floats keep their shortest digits exactly as they read back.
std::string presetText(const ParamBlock& block);

// The shortest decimal digits that read back as `value` (finite), as
// std::to_chars writes them ("0.1", "-0", "1e+10").
std::string shortestFloatDigits(float value);

}  // namespace quorbel::tool
