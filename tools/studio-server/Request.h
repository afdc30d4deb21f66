#pragma once
// A request head as the studio's server takes it: the request line and the
// header lines, the limits on them, and what is read off them.

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorbel::tool::studio {

inline constexpr std::size_t kMaxRequestLine = 8192;  // bytes, past which a request line is 414
inline constexpr std::size_t kMaxHead = 32768;        // bytes of a whole head, to its last line's end
inline constexpr int kMaxHeaderLines = 100;           // after the request line

struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names lowered

    int count(const char* name) const
    {
        return static_cast<int>(std::count_if(headers.begin(), headers.end(),
                                              [&](const auto& header) { return header.first == name; }));
    }
    const std::string* find(const char* name) const
    {
        for (const auto& header : headers) {
            if (header.first == name) return &header.second;
        }
        return nullptr;
    }
};

// The head up to its blank line, CRLF or bare LF line ends. Returns a status
// other than 0 for a head that cannot be taken.
int parseHead(const std::string& text, Request& request);

// The length of the body a request declares: 0 without Content-Length, or
// nullopt when its values (repeated lines, comma lists) are not all the same
// number, which leaves the message without a length to be framed by.
std::optional<off_t> declaredLength(const Request& request);

// Where the request line begins: blank lines before it are passed over.
std::size_t requestStart(const std::string& text);

// The answer to HEAD is the head alone, refusals included, so the method is
// read off the request line even when the head cannot be taken.
bool asksHead(const std::string& text);

// In lower case (ASCII).
std::string lowered(std::string text);

// Without the spaces and tabs around it.
std::string trimmed(const std::string& text);

// A non-negative decimal: digits only, no overflow.
std::optional<off_t> parseOffset(const std::string& text);

}  // namespace quorbel::tool::studio
