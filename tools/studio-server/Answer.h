#pragma once
// What the studio's server answers: a status, extra headers, and an error
// page or a file's bytes; and the head written before them.

#include <sys/types.h>

#include <string>

namespace quorbel::tool::studio {

struct Answer {
    int status = 200;
    bool headOnly = false;  // for HEAD
    std::string type = "text/plain; charset=utf-8";
    std::string headers;  // extra lines, each ending in \r\n
    std::string body;     // an error page, for GET
    int file = -1;        // or a file's bytes from `offset`, `length` of them
    off_t offset = 0;
    off_t length = 0;
};

// An error page that names the status, never what was asked for.
Answer errorAnswer(int status, const std::string& extraHeaders = {});

// The same, for a request that may be HEAD.
Answer refusal(int status, bool headOnly, const std::string& extraHeaders = {});

// The status line and the headers of an answer whose body is `length` bytes,
// through the blank line that ends them.
std::string headOf(const Answer& answer, off_t length);

// The type a file is served as, by its name's extension.
const char* contentType(const std::string& path);

}  // namespace quorbel::tool::studio
