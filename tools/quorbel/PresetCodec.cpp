/*
 * Translates between JSON presets and the packed parameter block, field by field as the kParams
 * table describes. presetToBlock starts from defaultParamBlock and overwrites the settings the
 * preset names; blockToPreset walks the same table the other way. Both rely on the typed read and
 * write helpers for offsets and byte order. Values come in by two routes: storeHostValue converts
 * a float without reporting errors, while storePresetValue rejects what does not fit.
 */
#include "tools/quorbel/PresetCodec.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "SoundEnginePlugin/HostValueConversion.h"
#include "filters/FloatChars.h"
#include "SoundEnginePlugin/LittleEndian.h"
#include "tools/quorbel/SettingValue.h"
#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

namespace {

std::uint32_t readU32(const ParamBlock& block, std::size_t offset) { return readLittleEndian32(block.data() + offset); }

void writeU32(ParamBlock& block, std::size_t offset, std::uint32_t value)
{
    writeLittleEndian32(block.data() + offset, value);
}

// A whole number that fits an int32, or false.
bool wholeInt32(double x, std::int32_t& value)
{
    // NaN fails both comparisons, so the negated range test rejects it along with the infinities,
    // and the cast below stays in range. 3.0 passes; 2.5 and 2147483648.0 do not.
    if (!(x >= -2147483648.0 && x <= 2147483647.0) || std::trunc(x) != x) return false;
    value = static_cast<std::int32_t>(x);
    return true;
}

std::string jsonText(const nlohmann::json& value) { return value.dump(); }

// Stores one preset value into its field, or returns the reason it cannot.
bool storePresetValue(ParamBlock& block, const ParamInfo& param, const nlohmann::json& value,
                      std::string& problem)
{
    const ValueKind kind = valueKind(param);
    // JSON true and false fit only flags; for a setting of another kind they are an error, not 1
    // and 0.
    if (value.is_boolean()) {
        if (kind != ValueKind::Flag) {
            problem = jsonText(value) + " is not a value for " + param.name;
            return false;
        }
        writeFlag(block, param, value.get<bool>() ? 1 : 0);
        return true;
    }

    double x = 0.0;
    if (value.is_number()) {
        x = value.get<double>();
    } else if (value.is_string()) {
        float parsed = 0.0f;
        if (!parseSettingValue(param, value.get<std::string>(), parsed, problem)) return false;
        x = parsed;
    } else {
        problem = jsonText(value) + " is not a value for " + param.name;
        return false;
    }

    switch (param.type) {
    case ParamType::Bool:
        // NaN compares unequal to 0.0, so it needs its own test to count as off; -0 already equals
        // 0.0.
        writeFlag(block, param, (x == 0.0 || std::isnan(x)) ? 0 : 1);
        return true;
    case ParamType::Int: {
        std::int32_t whole = 0;
        if (!wholeInt32(x, whole)) {
            problem = jsonText(value) + " is not a whole number in the 32-bit range";
            return false;
        }
        writeInt(block, param, whole);
        return true;
    }
    case ParamType::Float: {
        // Infinities pass through as they are. A finite double such as 1e39 is refused, since it
        // is too large for a float.
        if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max()) {
            problem = jsonText(value) + " is beyond the range of a 32-bit float";
            return false;
        }
        writeFloat(block, param, static_cast<float>(x));
        return true;
    }
    }
    return false;
}

// The shortest decimal that reads back as `value`, as a JSON number: a float
// widened to double would print as 0.10000000149011612.
nlohmann::ordered_json floatToJson(float value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    // For 0.1f the text is 0.1, and strtod gives the double nearest to that, which prints as 0.1
    // again.
    const auto result = toCharsShortest(text, text + sizeof text, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

}  // namespace

// The parameter object's own defaults are the table's defaults sent as host values.
ParamBlock defaultParamBlock()
{
    ParamBlock block{};
    for (const ParamInfo& param : kParams) storeHostValue(block, param, param.defaultValue);
    return block;
}

std::uint8_t readFlag(const ParamBlock& block, const ParamInfo& param) { return block[param.blockOffset]; }

std::int32_t readInt(const ParamBlock& block, const ParamInfo& param)
{
    // The bits are taken as signed: 0xFFFFFFFF comes back as -1.
    return static_cast<std::int32_t>(readU32(block, param.blockOffset));
}

float readFloat(const ParamBlock& block, const ParamInfo& param)
{
    const std::uint32_t bits = readU32(block, param.blockOffset);
    float value = 0.0f;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void writeFlag(ParamBlock& block, const ParamInfo& param, std::uint8_t value) { block[param.blockOffset] = value; }

void writeInt(ParamBlock& block, const ParamInfo& param, std::int32_t value)
{
    writeU32(block, param.blockOffset, static_cast<std::uint32_t>(value));
}

void writeFloat(ParamBlock& block, const ParamInfo& param, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    writeU32(block, param.blockOffset, bits);
}

void storeHostValue(ParamBlock& block, const ParamInfo& param, float x)
{
    switch (param.type) {
    case ParamType::Bool:
        writeFlag(block, param, flagFromHostValue(x));
        break;
    case ParamType::Int:
        writeInt(block, param, intFromHostValue(x));
        break;
    case ParamType::Float:
        writeFloat(block, param, x);
        break;
    }
}

ParamBlock presetToBlock(const nlohmann::json& preset, const std::string& source)
{
    if (!preset.is_object()) {
        throw runtimeError(source + ": a preset is a JSON object of setting names, found JSON " +
                           preset.type_name());
    }
    // Unknown names are collected before throwing, so one run reports them all: a preset with x
    // and y gives "unknown settings 'x', 'y'".
    std::vector<std::string> unknown;
    for (const auto& item : preset.items()) {
        if (findSetting(item.key()) == nullptr) unknown.push_back(item.key());
    }
    if (!unknown.empty()) {
        std::string list;
        for (const std::string& name : unknown) list += (list.empty() ? "" : ", ") + ("'" + name + "'");
        throw runtimeError(source + ": unknown setting" + (unknown.size() > 1 ? "s " : " ") + list +
                           " (known: " + settingNames() + ")");
    }
    ParamBlock block = defaultParamBlock();
    // Follows the table, not the file, so with several bad values the one earliest in the table is
    // reported.
    for (const ParamInfo& param : kParams) {
        const auto found = preset.find(param.name);
        if (found == preset.end()) continue;
        std::string problem;
        if (!storePresetValue(block, param, *found, problem)) {
            throw runtimeError(source + ": " + param.name + ": " + problem);
        }
    }
    return block;
}

nlohmann::ordered_json blockToPreset(const ParamBlock& block)
{
    // ordered_json keeps insertion order, so the keys come out in table order; plain json would
    // sort them by name.
    nlohmann::ordered_json preset = nlohmann::ordered_json::object();
    for (const ParamInfo& param : kParams) {
        switch (param.type) {
        case ParamType::Bool:
            // Any non-zero byte reads as true, so a stored 2 becomes 1 after a round trip through
            // a preset.
            preset[param.name] = readFlag(block, param) != 0;
            break;
        case ParamType::Int: {
            const std::int32_t value = readInt(block, param);
            const std::string word = wordForValue(valueKind(param), value);
            // A value without a word stays a number, which presetToBlock accepts for an int
            // setting, so it survives the round trip.
            if (word.empty()) {
                preset[param.name] = value;
            } else {
                preset[param.name] = word;
            }
            break;
        }
        case ParamType::Float:
            preset[param.name] = floatToJson(readFloat(block, param));
            break;
        }
    }
    return preset;
}

}  // namespace quorbel::tool
