/*
 * Turns the words and numbers a user writes for a setting into a 32-bit float, and turns values
 * back into text. One word table, built on first use, serves parsing, messages and the reverse
 * lookup, so a word added there reaches all three. parseSettingValue tries the words first and
 * hands everything else to parseFloatText, which reads NaN itself and leaves other numbers to
 * strtof. The parsers set the caller's value only on success.
 */
#include "toolkit/SettingValue.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/MessageText.h"
#include "toolkit/ValueNames.h"

namespace quorbel::tool {

namespace {

// The word must be lower case and without spaces, because lookups compare it with the user's text
// after lower-casing that.
struct ValueWord {
    ValueKind kind;
    std::string word;
    float value;
};

// The words a value may be written as: the flags', and the channels' and the
// shapes' names (one word each: "low pass" is "lowpass"), by value.
const std::vector<ValueWord>& valueWordList()
{
    // Built once, on the first call, and kept for the life of the program. The order of the
    // entries is the order in which valueWords lists them.
    static const std::vector<ValueWord> words = [] {
        std::vector<ValueWord> list{{ValueKind::Flag, "true", 1.0f},
                                    {ValueKind::Flag, "false", 0.0f},
                                    {ValueKind::Flag, "on", 1.0f},
                                    {ValueKind::Flag, "off", 0.0f}};
        for (std::size_t channel = 0; channel < kChannelNames.size(); ++channel) {
            list.push_back({ValueKind::Channel, kChannelNames[channel], static_cast<float>(channel)});
        }
        // The display names contain a space, which would make a value two words, so it is removed:
        // code 0 goes from "low pass" to "lowpass" with the value 0.
        for (const ButterworthTypeCode code : kOfferedTypeCodes) {
            std::string word = typeCodeName(code);
            word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
            list.push_back({ValueKind::FilterType, word, static_cast<float>(code)});
        }
        return list;
    }();
    return words;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can give for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The fields of an IEEE single. With all exponent bits set, a nonzero fraction makes a NaN and a
// zero fraction makes an infinity.
constexpr std::uint32_t kSignBit = 0x80000000u;
constexpr std::uint32_t kExponentBits = 0x7F800000u;
constexpr std::uint32_t kFractionBits = 0x007FFFFFu;
constexpr std::uint32_t kQuietBit = 0x00400000u;

float floatFromBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Invalid is kept apart from NotNan so that a malformed nan(...) is refused at once and does not
// go on to strtof.
enum class NanForm { NotNan, Valid, Invalid };

// [sign]nan or [sign]nan(0xF) in lower case; the platform's own reading of
// nan(...) differs between C libraries, so it never sees these.
NanForm parseNan(std::string_view lower, float& value)
{
    bool negative = false;
    std::string_view rest = lower;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.substr(0, 3) != "nan") return NanForm::NotNan;
    rest.remove_prefix(3);
    std::uint32_t fraction = kQuietBit;
    if (!rest.empty()) {
        // The shortest accepted payload is "(0x1)", five characters. The four characters around
        // the digits are then cut off.
        if (rest.size() < 5 || rest.substr(0, 3) != "(0x" || rest.back() != ')') return NanForm::Invalid;
        const std::string_view digits = rest.substr(3, rest.size() - 4);
        // Six hex digits are at most 24 bits, so the sum below cannot overflow.
        if (digits.empty() || digits.size() > 6) return NanForm::Invalid;
        fraction = 0;
        for (const char c : digits) {
            const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (digit < 0) return NanForm::Invalid;
            fraction = fraction * 16 + static_cast<std::uint32_t>(digit);
        }
        // A zero fraction would encode infinity, and one above 0x7FFFFF would spill into the
        // exponent. As an example, "-nan(0x1)" passes and becomes 0xFF800001.
        if (fraction == 0 || fraction > kFractionBits) return NanForm::Invalid;
    }
    value = floatFromBits((negative ? kSignBit : 0u) | kExponentBits | fraction);
    return NanForm::Valid;
}

}  // namespace

bool parseFloatText(std::string_view text, float& value, std::string& problem)
{
    const std::string notNumber = excerpt(text) + " is not a number";
    // strtof skips leading blanks and would read an empty text as 0 with nothing left over, so
    // both are refused here. Trailing blanks fail the end check further down.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        problem = notNumber;
        return false;
    }
    switch (parseNan(lowerCase(text), value)) {
    case NanForm::Valid:
        return true;
    case NanForm::Invalid:
        problem = notNumber;
        return false;
    case NanForm::NotNan:
        break;
    }
    // strtof rounds once, straight to float, and knows inf and infinity.
    const std::string digits(text);
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    char* end = nullptr;
    const float parsed = std::strtof(digits.c_str(), &end);
    // The whole text must be consumed: "1.5x" stops after three of four characters and is refused.
    // An embedded null byte stops it early too.
    if (end != digits.c_str() + digits.size()) {
        problem = notNumber;
        return false;
    }
    // ERANGE can also report underflow, so the result must be infinite as well. "1e39" is refused,
    // "1e-60" is accepted as the tiny or zero result, and a written "inf" sets no ERANGE.
    if (errno == ERANGE && std::isinf(parsed)) {
        problem = excerpt(text) + " is beyond the range of a 32-bit float";
        return false;
    }
    value = parsed;
    return true;
}

// Expects the bits of a NaN: 0x7FC00000 gives "nan" and 0xFFC00001 gives "-nan(0x400001)". A zero
// fraction would give "nan(0x0)", which parseFloatText refuses.
std::string nanText(std::uint32_t bits)
{
    const std::string sign = (bits & kSignBit) != 0 ? "-" : "";
    const std::uint32_t fraction = bits & kFractionBits;
    if (fraction == kQuietBit) return sign + "nan";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(fraction));
    return sign + "nan(0x" + hex + ")";
}

// The meaning is consulted for ints alone; a bool is a flag and a float a number whatever its
// meaning says.
ValueKind valueKind(const ParamInfo& param)
{
    switch (param.type) {
    case ParamType::Bool:
        return ValueKind::Flag;
    case ParamType::Int:
        switch (param.meaning) {
        case ParamMeaning::Channel:
            return ValueKind::Channel;
        case ParamMeaning::FilterType:
            return ValueKind::FilterType;
        case ParamMeaning::Plain:
            break;
        }
        return ValueKind::Number;
    case ParamType::Float:
        break;
    }
    return ValueKind::Number;
}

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

// Number has no entries in the table, so its result is empty; parseSettingValue uses that to
// choose its wording.
std::string valueWords(ValueKind kind)
{
    std::string words;
    for (const ValueWord& word : valueWordList()) {
        if (word.kind != kind) continue;
        if (!words.empty()) words += ", ";
        words += word.word;
    }
    return words;
}

bool parseSettingValue(const ParamInfo& param, std::string_view text, float& value, std::string& problem)
{
    const ValueKind kind = valueKind(param);
    const std::string lower = lowerCase(text);
    for (const ValueWord& word : valueWordList()) {
        if (lower != word.word) continue;
        // The first entry with this spelling decides, whatever its kind, so a word must stay
        // unique across kinds. "mid" given to a flag is refused with the flag's own words.
        if (word.kind != kind) {
            problem = excerpt(text) + " is not a value for " + param.name;
            const std::string words = valueWords(kind);
            problem += words.empty() ? " (a number)" : " (a number or " + words + ")";
            return false;
        }
        value = word.value;
        return true;
    }
    if (parseFloatText(text, value, problem)) return true;
    const std::string words = valueWords(kind);
    // Depends on the phrase parseFloatText puts in its message, so the two must change together. A
    // range error lacks the phrase and passes through unchanged.
    if (!words.empty() && problem.find("is not a number") != std::string::npos) {
        problem = excerpt(text) + " is neither a number nor one of " + words;
    }
    return false;
}

// Unlike parseSettingValue, this passes over words of other kinds and reads no numbers.
bool parseWord(ValueKind kind, std::string_view text, float& value)
{
    const std::string lower = lowerCase(text);
    for (const ValueWord& word : valueWordList()) {
        if (word.kind == kind && lower == word.word) {
            value = word.value;
            return true;
        }
    }
    return false;
}

// Flags are left out, since 1 and 0 each have two words. The stored values are small whole
// numbers, so the cast to long long is exact.
std::string wordForValue(ValueKind kind, long long value)
{
    if (kind != ValueKind::Channel && kind != ValueKind::FilterType) return {};
    for (const ValueWord& word : valueWordList()) {
        if (word.kind == kind && static_cast<long long>(word.value) == value) return word.word;
    }
    return {};
}

}  // namespace quorbel::tool
