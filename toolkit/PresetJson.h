#pragma once
// The text of a preset file: one flat JSON object of setting names and
// values. Read with nlohmann's SAX parser, which keeps no stack of its own
// beyond a flag per open bracket, and stopped at the first nested object or
// array, so that no crafted file can make it recurse or build a deep tree.
// Numbers keep the digits the file gives, so that a float reads straight
// from them, rounded once.

#include <string>
#include <string_view>
#include <vector>

namespace quorbel::tool {

struct PresetValue {
    enum class Kind { Boolean, Number, Text };
    Kind kind = Kind::Text;
    bool boolean = false;
    std::string text;  // a number as written, or a string's content
};

struct PresetEntry {
    std::string name;
    PresetValue value;
};

// The entries of `text` in file order. Throws a runtime ToolError whose
// message starts with `source` (the quoted file name) when the text is not
// JSON, not one object, nests, holds null or names a setting twice.
std::vector<PresetEntry> parsePresetJson(std::string_view text, const std::string& source);

}  // namespace quorbel::tool
