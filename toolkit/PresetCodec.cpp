/*
 * Converts between preset settings and the packed parameter block, in both directions. On the way
 * in, text or JSON becomes a list of named values, every name is looked up in the settings table,
 * and each value is parsed by its parameter's type and written over a block of defaults. On the
 * way out, each field becomes a piece of JSON text, which is either joined into a preset file or
 * parsed again into an ordered object. Errors on the way in are thrown with the source's name in
 * front, so a partly filled block is never returned.
 */
#include "toolkit/PresetCodec.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SoundEnginePlugin/HostValueConversion.h"
#include "SoundEnginePlugin/LittleEndian.h"
#include "filters/FloatChars.h"
#include "toolkit/MessageText.h"
#include "toolkit/SettingValue.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

std::uint32_t readU32(const ParamBlock& block, std::size_t offset) { return readLittleEndian32(block.data() + offset); }

void writeU32(ParamBlock& block, std::size_t offset, std::uint32_t value)
{
    writeLittleEndian32(block.data() + offset, value);
}

constexpr std::size_t kUnknownNamesShown = 5;

// A whole number written as text ("7", "7.0", "7e0"), within [lowest, highest].
bool wholeNumber(const std::string& text, double lowest, double highest, double& value)
{
    // strtod would skip leading white space, so it is refused here, along with empty text.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    // The end must match the full size, which refuses trailing characters and an embedded null.
    // The range test is written in the negative so that NaN fails it too.
    if (end != text.c_str() + text.size() || !(x >= lowest && x <= highest) || std::trunc(x) != x) return false;
    value = x;
    return true;
}

// How the value shows in a message.
std::string valueExcerpt(const PresetValue& value)
{
    // A boolean is shown from its own field, because valueOfJson leaves `text` unset for that
    // kind.
    if (value.kind == PresetValue::Kind::Boolean) return value.boolean ? "true" : "false";
    return excerpt(value.text);
}

// Tries the readings in order: a JSON boolean, a word (for quoted text only), then a whole number.
// `problem` is written only when all three fail.
bool storeFlag(ParamBlock& block, const ParamInfo& param, const PresetValue& value, std::string& problem)
{
    if (value.kind == PresetValue::Kind::Boolean) {
        writeFlag(block, param, value.boolean ? 1 : 0);
        return true;
    }
    float word = 0.0f;
    if (value.kind == PresetValue::Kind::Text && parseWord(ValueKind::Flag, value.text, word)) {
        writeFlag(block, param, word != 0.0f ? 1 : 0);
        return true;
    }
    double byte = 0.0;
    // Quoted text that is not a flag word also gets here, so numbers in quotes are read like bare
    // ones. The byte is stored as given: 200 stays 200 and is not reduced to 1.
    if (wholeNumber(value.text, 0.0, 255.0, byte)) {
        writeFlag(block, param, static_cast<std::uint8_t>(byte));
        return true;
    }
    problem = valueExcerpt(value) + " is not a flag: " + valueWords(ValueKind::Flag) + ", or a whole number 0 to 255";
    return false;
}

// Words come first and depend on the parameter's kind, then whole numbers. JSON booleans match
// neither branch and are refused, unlike for a flag.
bool storeInt(ParamBlock& block, const ParamInfo& param, const PresetValue& value, std::string& problem)
{
    const ValueKind kind = valueKind(param);
    float word = 0.0f;
    if (value.kind == PresetValue::Kind::Text && parseWord(kind, value.text, word)) {
        writeInt(block, param, static_cast<std::int32_t>(word));
        return true;
    }
    double whole = 0.0;
    // Both limits are exact as doubles, so whatever passes fits the cast: 2147483647 is stored,
    // 2147483648 is refused.
    if (value.kind != PresetValue::Kind::Boolean && wholeNumber(value.text, -2147483648.0, 2147483647.0, whole)) {
        writeInt(block, param, static_cast<std::int32_t>(whole));
        return true;
    }
    const std::string words = valueWords(kind);
    problem = valueExcerpt(value) + " is not a whole number in the 32-bit range" +
              (words.empty() ? std::string() : " nor one of " + words);
    return false;
}

// For text and numbers the reason for a failure comes from parseFloatText. A boolean never reaches
// that call, so its message is set separately below.
bool storeFloat(ParamBlock& block, const ParamInfo& param, const PresetValue& value, std::string& problem)
{
    float x = 0.0f;
    if (value.kind != PresetValue::Kind::Boolean && parseFloatText(value.text, x, problem)) {
        writeFloat(block, param, x);
        return true;
    }
    if (value.kind == PresetValue::Kind::Boolean) problem = valueExcerpt(value) + " is not a number";
    return false;
}

// Stores one preset value into its field, or returns the reason it cannot.
bool storePresetValue(ParamBlock& block, const ParamInfo& param, const PresetValue& value, std::string& problem)
{
    switch (param.type) {
    case ParamType::Bool:
        return storeFlag(block, param, value, problem);
    case ParamType::Int:
        return storeInt(block, param, value, problem);
    case ParamType::Float:
        return storeFloat(block, param, value, problem);
    }
    // Reached only if the type is none of the three handled above.
    return false;
}

// A float's preset text: digits a JSON reader takes for a float ("5000.0",
// "-0.0", not "5000" or "-0"), or the quoted text of a non-finite value.
std::string floatText(float value)
{
    // The bits are taken up front because a NaN's text is made from its exact bit pattern, which a
    // plain "nan" would lose.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (std::isnan(value)) return "\"" + nanText(bits) + "\"";
    if (std::isinf(value)) return value > 0 ? "\"inf\"" : "\"-inf\"";
    std::string digits = shortestFloatDigits(value);
    // Digits with a point or an exponent already read as a float, so "0.1" and "1e+10" stay as
    // they are, while "5000" becomes "5000.0".
    if (digits.find_first_of(".e") == std::string::npos) digits += ".0";
    return digits;
}

// One setting's value as preset text, a JSON value.
std::string presetValueText(const ParamBlock& block, const ParamInfo& param)
{
    switch (param.type) {
    case ParamType::Bool: {
        const std::uint8_t flag = readFlag(block, param);
        // Only 0 and 1 can become booleans without loss; a byte such as 2 is written as a number
        // so that it reads back unchanged.
        if (flag <= 1) return flag != 0 ? "true" : "false";
        return std::to_string(flag);
    }
    case ParamType::Int: {
        const std::int32_t value = readInt(block, param);
        // An empty word means the value has no name in its kind, and the plain number is written
        // instead, so unnamed values survive too.
        const std::string word = wordForValue(valueKind(param), value);
        return word.empty() ? std::to_string(value) : "\"" + word + "\"";
    }
    case ParamType::Float:
        return floatText(readFloat(block, param));
    }
    return "null";
}

// Numbers are turned back into text so that values from parsed JSON take the same store functions
// as those from a preset file. Null, arrays and objects throw, naming the setting.
PresetValue valueOfJson(const nlohmann::json& value, const std::string& source, const std::string& name)
{
    PresetValue v;
    if (value.is_boolean()) {
        v.kind = PresetValue::Kind::Boolean;
        v.boolean = value.get<bool>();
    } else if (value.is_number()) {
        v.kind = PresetValue::Kind::Number;
        v.text = value.dump();
    } else if (value.is_string()) {
        v.kind = PresetValue::Kind::Text;
        v.text = value.get<std::string>();
    } else {
        throw runtimeError(source + ": " + clipped(name) + ": " + value.type_name() + " is not a value");
    }
    return v;
}

}  // namespace

// The parameter object's own defaults are the table's defaults sent as host values.
ParamBlock defaultParamBlock()
{
    // Zeroed first, so any byte that no parameter covers has a fixed value and blocks can be
    // compared whole.
    ParamBlock block{};
    for (const ParamInfo& param : kParams) storeHostValue(block, param, param.defaultValue);
    return block;
}

std::uint8_t readFlag(const ParamBlock& block, const ParamInfo& param) { return block[param.blockOffset]; }

std::int32_t readInt(const ParamBlock& block, const ParamInfo& param)
{
    return static_cast<std::int32_t>(readU32(block, param.blockOffset));
}

float readFloat(const ParamBlock& block, const ParamInfo& param)
{
    const std::uint32_t bits = readU32(block, param.blockOffset);
    float value = 0.0f;
    // Copies the bits instead of converting the number, so the stored word is taken as a float's
    // pattern, not as an integer's value.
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
    // Flags and ints go through the host conversions here, not through the stricter parsing of
    // presets: nothing is refused and no error is reported.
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

// Works in two passes. The first collects every unknown name, so one message reports them
// together; the second stores the values and stops at the first that does not fit. Were a name to
// appear twice in the list, the later entry would overwrite the earlier.
ParamBlock presetToBlock(const std::vector<PresetEntry>& preset, const std::string& source)
{
    std::vector<std::string> unknown;
    for (const PresetEntry& entry : preset) {
        if (findSetting(entry.name) == nullptr) unknown.push_back(entry.name);
    }
    if (!unknown.empty()) {
        std::string list;
        // Seven unknown names give the first five, quoted, followed by " and 2 more".
        for (std::size_t i = 0; i < unknown.size() && i < kUnknownNamesShown; ++i) {
            list += (list.empty() ? "" : ", ") + excerpt(unknown[i]);
        }
        if (unknown.size() > kUnknownNamesShown) {
            list += " and " + std::to_string(unknown.size() - kUnknownNamesShown) + " more";
        }
        throw runtimeError(source + ": unknown setting" + (unknown.size() > 1 ? "s " : " ") + list +
                           " (known: " + settingNames() + ")");
    }
    ParamBlock block = defaultParamBlock();
    for (const PresetEntry& entry : preset) {
        // The lookup cannot return null here, because the first pass has already thrown for any
        // name it does not find.
        const ParamInfo& param = *findSetting(entry.name);
        std::string problem;
        if (!storePresetValue(block, param, entry.value, problem)) {
            throw runtimeError(source + ": " + param.name + ": " + problem);
        }
    }
    return block;
}

ParamBlock presetTextToBlock(std::string_view text, const std::string& source)
{
    return presetToBlock(parsePresetJson(text, source), source);
}

ParamBlock presetToBlock(const nlohmann::json& preset, const std::string& source)
{
    // Checked before the loop because items() also walks arrays, where the index would pass for a
    // setting name.
    if (!preset.is_object()) {
        throw runtimeError(source + ": a preset is a JSON object of setting names, found JSON " +
                           preset.type_name());
    }
    std::vector<PresetEntry> entries;
    for (const auto& item : preset.items()) {
        entries.push_back({item.key(), valueOfJson(item.value(), source, item.key())});
    }
    return presetToBlock(entries, source);
}

nlohmann::ordered_json blockToPreset(const ParamBlock& block)
{
    nlohmann::ordered_json preset = nlohmann::ordered_json::object();
    for (const ParamInfo& param : kParams) {
        // Parsing the same text that presetText writes keeps both outputs in step, including which
        // values are quoted. The ordered object keeps the table's order, where the default JSON
        // type would sort by name.
        preset[param.name] = nlohmann::ordered_json::parse(presetValueText(block, param));
    }
    return preset;
}

std::string presetText(const ParamBlock& block)
{
    std::string text = "{\n";
    for (const ParamInfo& param : kParams) {
        text += std::string("  \"") + param.name + "\": " + presetValueText(block, param);
        // Comparing addresses finds the last entry, which gets no comma. This needs `param` to be
        // a reference into kParams; a copy would never match.
        text += &param != &kParams.back() ? ",\n" : "\n";
    }
    return text + "}\n";
}

// The one place that turns a float into text: Emscripten's C++ library has no
// std::to_chars for floats, and FloatChars.h gives the same digits there.
std::string shortestFloatDigits(float value)
{
    // Expects a finite value; floatText deals with NaN and infinities before calling. The length
    // comes from the returned pointer, as no null terminator is relied on.
    char text[32];
    const auto result = toCharsShortest(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace quorbel::tool
