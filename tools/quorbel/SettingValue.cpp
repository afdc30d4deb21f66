/*
 * Translates between the text a user types for a setting and the float stored for it. One word
 * table serves both directions, and the kind derived from a parameter decides which of its words
 * apply. Parsing tries the words first, in any letter case, and falls back to a strict float
 * conversion. Failures come back as a message in an output string, not as an exception.
 */
#include "tools/quorbel/SettingValue.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quorbel::tool {

namespace {

struct ValueWord {
    ValueKind kind;
    const char* word;
    float value;
};

// clang-format off
constexpr ValueWord kWords[] = {
    {ValueKind::Flag,       "true",      1.0f},
    {ValueKind::Flag,       "false",     0.0f},
    {ValueKind::Flag,       "on",        1.0f},
    {ValueKind::Flag,       "off",       0.0f},
    {ValueKind::Channel,    "mid",       0.0f},
    {ValueKind::Channel,    "side",      1.0f},
    {ValueKind::FilterType, "lowpass",   0.0f},
    {ValueKind::FilterType, "highshelf", 1.0f},
    {ValueKind::FilterType, "highpass",  2.0f},
    {ValueKind::FilterType, "lowshelf",  3.0f},
};
// clang-format on

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// strtof over the whole text: it rounds once, straight to float, and knows
// nan, inf and infinity. Leading blanks and trailing characters are refused.
bool parseFloat(const std::string& text, float& value, std::string& problem)
{
    // strtof would skip leading blanks by itself, so they are caught beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        problem = "'" + text + "' is not a number";
        return false;
    }
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE must
    // be wiped first.
    errno = 0;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        problem = "'" + text + "' is not a number";
        return false;
    }
    // ERANGE also reports values too small for a float, which stay accepted. 1e39 is refused,
    // while a typed inf passes because it raises no range error.
    if (errno == ERANGE && std::isinf(parsed)) {
        problem = "'" + text + "' is beyond the range of a 32-bit float";
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

ValueKind valueKind(const ParamInfo& param)
{
    // Integer settings are told apart by the end of their name, so naming a new one with the
    // ending Channel or Type also gives it those words.
    switch (param.type) {
    case ParamType::Bool:
        return ValueKind::Flag;
    case ParamType::Int:
        if (endsWith(param.name, "Channel")) return ValueKind::Channel;
        if (endsWith(param.name, "Type")) return ValueKind::FilterType;
        return ValueKind::Number;
    case ParamType::Float:
        break;
    }
    return ValueKind::Number;
}

// The match is exact, including letter case; an unknown name gives a null pointer.
const ParamInfo* findSetting(std::string_view name)
{
    for (const ParamInfo& param : kParams) {
        if (name == param.name) return &param;
    }
    return nullptr;
}

std::string settingNames()
{
    std::string names;
    for (const ParamInfo& param : kParams) {
        if (!names.empty()) names += ", ";
        names += param.name;
    }
    return names;
}

std::string valueWords(ValueKind kind)
{
    std::string words;
    for (const ValueWord& word : kWords) {
        if (word.kind != kind) continue;
        if (!words.empty()) words += ", ";
        words += word.word;
    }
    return words;
}

// Writes value only on success and problem only on failure.
bool parseSettingValue(const ParamInfo& param, std::string_view text, float& value, std::string& problem)
{
    const ValueKind kind = valueKind(param);
    const std::string lower = lowerCase(text);
    for (const ValueWord& word : kWords) {
        if (lower != word.word) continue;
        // A known word of the wrong kind stops here: mid for a flag is answered with the list
        // true, false, on, off.
        if (word.kind != kind) {
            problem = "'" + std::string(text) + "' is not a value for " + param.name;
            const std::string words = valueWords(kind);
            problem += words.empty() ? " (a number)" : " (a number or " + words + ")";
            return false;
        }
        value = word.value;
        return true;
    }
    if (parseFloat(std::string(text), value, problem)) return true;
    const std::string words = valueWords(kind);
    // This test depends on the wording in parseFloat; the out-of-range message is kept as it is.
    if (!words.empty() && problem.find("is not a number") != std::string::npos) {
        problem = "'" + std::string(text) + "' is neither a number nor one of " + words;
    }
    return false;
}

// The reverse lookup: filter type 2 gives highpass, while 4, or any flag, gives an empty string.
std::string wordForValue(ValueKind kind, long long value)
{
    if (kind != ValueKind::Channel && kind != ValueKind::FilterType) return {};
    for (const ValueWord& word : kWords) {
        if (word.kind == kind && static_cast<long long>(word.value) == value) return word.word;
    }
    return {};
}

}  // namespace quorbel::tool
