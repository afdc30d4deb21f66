/*
 * Parses the JSON text of a preset into a list of names and typed values, driven by callbacks from
 * nlohmann's SAX parser. A key event stores the name, and the scalar event after it goes through
 * take(), which pairs the two and appends an entry. Whatever is refused leaves as an exception
 * thrown inside a callback, so the list is handed out only after the whole text has passed.
 */
#include "toolkit/PresetJson.h"

#include <set>

#include <nlohmann/json.hpp>

#include "toolkit/MessageText.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

using Json = nlohmann::json;

// nlohmann's messages start with "[json.exception.parse_error.101] " and may
// end with "; last read: '<the whole token>'".
std::string syntaxProblem(const std::string& message, const std::string& lastToken)
{
    std::string text = message;
    // The tag is cut only when the message opens with '[', so a "] " further inside an untagged
    // message cuts nothing away.
    const std::size_t tagEnd = text.find("] ");
    if (!text.empty() && text.front() == '[' && tagEnd != std::string::npos) text.erase(0, tagEnd + 2);
    const std::size_t lastRead = text.find("; last read: ");
    if (lastRead != std::string::npos) text = text.substr(0, lastRead) + "; last read: " + excerpt(lastToken);
    return text;
}

class FlatObjectReader final : public nlohmann::json_sax<Json> {
public:
    explicit FlatObjectReader(const std::string& source) : source_(source) {}

    std::vector<PresetEntry> entries;

    bool null() override
    {
        if (!inObject_) throw fail("a preset is a JSON object of setting names, found null");
        throw fail(where() + "null is not a value");
    }
    bool boolean(bool value) override
    {
        PresetValue v;
        v.kind = PresetValue::Kind::Boolean;
        v.boolean = value;
        return take(std::move(v), "true or false");
    }
    bool number_integer(number_integer_t value) override { return takeNumber(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return takeNumber(std::to_string(value)); }
    // The double is ignored and the literal text kept, so 0.1 is not rounded to double first.
    // Integers too large for 64 bits arrive here as well.
    bool number_float(number_float_t, const string_t& text) override { return takeNumber(text); }
    bool string(string_t& value) override
    {
        PresetValue v;
        v.kind = PresetValue::Kind::Text;
        v.text = value;
        return take(std::move(v), "a string");
    }
    bool binary(binary_t&) override { throw fail(where() + "binary data is not a value"); }
    bool start_object(std::size_t) override
    {
        // The first '{' sets the flag and a second one throws, so end_object can only be closing
        // the outer object.
        if (inObject_) throw fail(where() + "an object is not a value; a preset is one flat object of settings");
        inObject_ = true;
        return true;
    }
    bool key(string_t& name) override
    {
        if (!names_.insert(name).second) throw fail("names the setting " + excerpt(name) + " twice");
        key_ = name;
        return true;
    }
    bool end_object() override
    {
        inObject_ = false;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (!inObject_) throw fail("a preset is a JSON object of setting names, found an array");
        throw fail(where() + "an array is not a value; a preset is one flat object of settings");
    }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string& lastToken, const nlohmann::detail::exception& error) override
    {
        // 406: a number the parser cannot hold as a double, such as 1e400.
        if (error.id == 406) {
            throw fail(where() + excerpt(lastToken) + " is beyond the range of every setting (32-bit numbers)");
        }
        throw runtimeError(source_ + " is not valid JSON: " + syntaxProblem(error.what(), lastToken));
    }

private:
    // Returns the error instead of throwing it, so that each call site reads "throw fail(...)" and
    // visibly ends there.
    ToolError fail(const std::string& problem) const { return runtimeError(source_ + ": " + problem); }

    // "band2GainDb: " inside the object; nothing before the first key.
    std::string where() const { return inObject_ && !key_.empty() ? clipped(key_) + ": " : std::string(); }

    bool takeNumber(const std::string& text)
    {
        PresetValue v;
        v.kind = PresetValue::Kind::Number;
        v.text = text;
        return take(std::move(v), "a number");
    }

    // Shared end of all accepted scalars. Outside an object it refuses them, so a file holding
    // just 42 fails with "found a number".
    bool take(PresetValue value, const char* what)
    {
        if (!inObject_) throw fail(std::string("a preset is a JSON object of setting names, found ") + what);
        entries.push_back({key_, std::move(value)});
        return true;
    }

    // A reference, so the string given to the constructor must outlive the reader.
    const std::string& source_;
    std::set<std::string> names_;
    std::string key_;
    bool inObject_ = false;
};

}  // namespace

std::vector<PresetEntry> parsePresetJson(std::string_view text, const std::string& source)
{
    FlatObjectReader reader(source);
    // By default sax_parse also demands the end of the text after the value, so "{} x" ends in
    // parse_error.
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
        throw runtimeError(source + " is not valid JSON");
    }
    // A member is not moved implicitly on return, so without std::move the list would be copied.
    return std::move(reader.entries);
}

}  // namespace quorbel::tool
