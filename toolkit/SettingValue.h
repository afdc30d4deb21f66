#pragma once
// Setting names and values as a user writes them: the names of the settings
// table, and the words and numbers that turn into the 32-bit float a host
// sends through SetParam.

#include <cstdint>
#include <string>
#include <string_view>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"

namespace quorbel::tool {

// What a setting's value means, which decides the words it accepts.
enum class ValueKind {
    Flag,        // bools: true/false, on/off
    Channel,     // the int channel settings: mid/side
    FilterType,  // the int type settings: lowpass/highshelf/highpass/lowshelf
    Number,      // floats, and ints without words of their own
};

ValueKind valueKind(const ParamInfo& param);

// The table row with exactly this name, or null.
const ParamInfo* findSetting(std::string_view name);

// Every setting name, comma separated, in ID order.
std::string settingNames();

// The words `kind` accepts besides numbers, for messages and help ("mid, side").
std::string valueWords(ValueKind kind);

// The float a host would send for `text`: a number (nan and inf included) or
// one of the words of the setting's kind, case-insensitive. The words map to
// true/on 1, false/off 0; mid 0, side 1; lowpass 0, highshelf 1, highpass 2,
// lowshelf 3. Returns false and leaves the reason in `problem` otherwise.
bool parseSettingValue(const ParamInfo& param, std::string_view text, float& value, std::string& problem);

// A number as text, rounded once, straight to float: decimal or hexadecimal
// digits, inf and infinity with either sign, and NaN as nan or -nan (the
// quiet NaN 0x7fc00000 with that sign) or nan(0xF) and -nan(0xF), whose hex F
// (1 to 7fffff) gives the 23 fraction bits. Case-insensitive. Refuses blanks
// around it and finite numbers beyond the float range. Returns false and
// leaves the reason in `problem` otherwise.
bool parseFloatText(std::string_view text, float& value, std::string& problem);

// The text of a NaN that parseFloatText reads back with the same bits.
std::string nanText(std::uint32_t bits);

// The value of the word `text` (any case) among the words of `kind`, or false.
bool parseWord(ValueKind kind, std::string_view text, float& value);

// The word for this value of a Channel or FilterType setting, or empty when
// the value has none.
std::string wordForValue(ValueKind kind, long long value);

}  // namespace quorbel::tool
