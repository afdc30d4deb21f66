#include "toolkit/MessageText.h"

namespace quorbel::tool {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHexEscape(std::string& out, unsigned char byte)
{
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence of two bytes or more at text[at],
// or 0. Overlong forms, surrogates, code points above U+10FFFF and the C1
// controls (U+0080 to U+009F, which terminals obey) count as invalid.
std::size_t multibyteLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2) low = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(i))) return 0;
    }
    return length;
}

// Writes `text` into `out` with the escapes of escaped(); with `all` false,
// backslashes and quotes are left alone.
void escapeInto(std::string& out, std::string_view text, bool all)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = multibyteLength(text, i);
            if (length == 0) {
                appendHexEscape(out, c);
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            appendHexEscape(out, c);
        } else if (all && (c == '\\' || c == '\'')) {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
}

// Where to cut `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::size_t cutPoint(std::string_view text, std::size_t limit)
{
    std::size_t cut = limit;
    for (int back = 0; back < 3 && cut > 0 && isContinuation(static_cast<unsigned char>(text[cut])); ++back) --cut;
    return cut;
}

}  // namespace

std::string escaped(std::string_view text)
{
    std::string out;
    escapeInto(out, text, true);
    return out;
}

std::string clipped(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) return escaped(text);
    return escaped(text.substr(0, cutPoint(text, limit))) + "...";
}

std::string excerpt(std::string_view text, std::size_t limit) { return "'" + clipped(text, limit) + "'"; }

std::string oneLine(std::string_view message, std::size_t limit)
{
    std::string out;
    escapeInto(out, message, false);
    if (out.size() <= limit) return out;
    out.resize(cutPoint(out, limit));
    return out + "...";
}

}  // namespace quorbel::tool
