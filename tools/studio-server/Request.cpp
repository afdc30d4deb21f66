/*
 * Parses the text of an HTTP request head into a Request and reads the values servers need from
 * it. requestStart and asksHead work on raw text and need no successful parse, so the method can
 * be told even for a head that is refused. parseHead returns 0 or the status to answer with, and
 * declaredLength relies on the lower-case names it stores.
 */
#include "tools/studio-server/Request.h"

#include <cctype>
#include <cstring>

namespace quorbel::tool::studio {

namespace {

bool isTokenChar(unsigned char c)
{
    return std::isalnum(c) != 0 || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

}  // namespace

std::string lowered(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values, which bytes above 0x7F are
    // where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<off_t> parseOffset(const std::string& text)
{
    // Eighteen digits stay below the 64-bit maximum of about 9.22e18, so the sum cannot overflow.
    // Signs and spaces are refused by the digit test.
    if (text.empty() || text.size() > 18) return std::nullopt;
    off_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Skips the same blank lines that parseHead allows before the request line. At the end of the text
// both comparisons fail, so the loop stops there.
std::size_t requestStart(const std::string& text)
{
    std::size_t at = 0;
    for (;;) {
        if (text.compare(at, 1, "\n") == 0) {
            at += 1;
        } else if (text.compare(at, 2, "\r\n") == 0) {
            at += 2;
        } else {
            return at;
        }
    }
}

bool asksHead(const std::string& text)
{
    return text.compare(requestStart(text), 5, "HEAD ") == 0;
}

// Expects a fresh Request: headers are appended, and after an error it may be partly filled.
int parseHead(const std::string& text, Request& request)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // Lines may end in \r\n or a bare \n. Only one \r is removed; a second one stays and fails
        // the later checks.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        if (line.empty()) {
            if (lines.empty()) continue;  // blank lines before the request line are allowed
            break;
        }
        if (line.size() > kMaxRequestLine) return lines.empty() ? 414 : 431;
        lines.push_back(std::move(line));
    }
    if (lines.empty()) return 400;
    const std::string& first = lines.front();
    const std::size_t space1 = first.find(' ');
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters from 4.
    // Exactly two spaces are accepted.
    const std::size_t space2 = space1 == std::string::npos ? space1 : first.find(' ', space1 + 1);
    if (space2 == std::string::npos || first.find(' ', space2 + 1) != std::string::npos) return 400;
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    const std::string version = first.substr(space2 + 1);
    if (request.method.empty() ||
        !std::all_of(request.method.begin(), request.method.end(), [](char c) { return isTokenChar(c); })) {
        return 400;
    }
    // Something that is not HTTP at all is a malformed request; only a well-marked other version
    // such as HTTP/2.0 gets 505.
    if (version.rfind("HTTP/", 0) != 0) return 400;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return 505;
    for (const char c : request.target) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F) return 400;
    }
    if (static_cast<int>(lines.size()) - 1 > kMaxHeaderLines) return 431;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t colon = line.find(':');
        if (colon == 0 || colon == std::string::npos) return 400;  // folded or nameless lines too
        std::string name = line.substr(0, colon);
        // A space is no token character, so "Host : x" and a continuation line that holds a colon
        // are both refused.
        if (!std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); })) {
            return 400;
        }
        const std::string value = line.substr(colon + 1);
        for (const char c : value) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && u != '\t') || u == 0x7F) return 400;
        }
        request.headers.emplace_back(lowered(std::move(name)), trimmed(value));
    }
    return 0;
}

// Repeated headers and comma lists are accepted if all numbers agree: "5, 5" gives 5, "5, 6" gives
// nothing. Without the header the length is 0.
std::optional<off_t> declaredLength(const Request& request)
{
    std::optional<off_t> length;
    for (const auto& [name, value] : request.headers) {
        if (name != "content-length") continue;
        std::size_t at = 0;
        // Runs once more when at equals the size, so an empty value or a trailing comma yields an
        // empty number and is refused.
        while (at <= value.size()) {
            const std::size_t comma = std::min(value.find(',', at), value.size());
            const auto number = parseOffset(trimmed(value.substr(at, comma - at)));
            if (!number || (length && *length != *number)) return std::nullopt;
            length = number;
            at = comma + 1;
        }
    }
    return length.value_or(0);
}

}  // namespace quorbel::tool::studio
