/*
 * Builds the parts of an HTTP answer: error pages, the head sent before a body, and the media type
 * for a file name. errorAnswer fills in an Answer and refusal adds whether the body is to be left
 * out; headOf later turns the status, type and extra headers into text. One status table serves
 * both the status line and the error page, so the two agree.
 */
#include "tools/studio-server/Answer.h"

#include <cstring>

#include "tools/studio-server/Request.h"

namespace quorbel::tool::studio {

namespace {

const char* statusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 505: return "HTTP Version Not Supported";
    // A status missing from the table still gives a valid status line, with this general phrase.
    default: return "Error";
    }
}

}  // namespace

Answer errorAnswer(int status, const std::string& extraHeaders)
{
    Answer answer;
    answer.status = status;
    answer.headers = extraHeaders;
    answer.body = "Quorbel Studio: " + std::to_string(status) + " " + statusText(status) + "\n";
    return answer;
}

Answer refusal(int status, bool headOnly, const std::string& extraHeaders)
{
    Answer answer = errorAnswer(status, extraHeaders);
    // The body stays in place for HEAD as well, so that its size can still be announced as the
    // length GET would have.
    answer.headOnly = headOnly;
    return answer;
}

std::string headOf(const Answer& answer, off_t length)
{
    // The extra headers are inserted as they are, so one without its \r\n would merge with the
    // Cache-Control line.
    return "HTTP/1.1 " + std::to_string(answer.status) + " " + statusText(answer.status) + "\r\n" +
           "Content-Type: " + answer.type + "\r\n" + "Content-Length: " + std::to_string(length) + "\r\n" +
           answer.headers +
           // A rebuilt page is what the next load shows; cross-origin
           // isolated, so the page may share memory with its worklet.
           "Cache-Control: no-cache\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Cross-Origin-Opener-Policy: same-origin\r\n"
           "Cross-Origin-Embedder-Policy: require-corp\r\n"
           "Connection: close\r\n\r\n";
}

const char* contentType(const std::string& path)
{
    static const struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"},        {".mjs", "text/javascript"},
        {".wasm", "application/wasm"},         {".css", "text/css"},              {".json", "application/json"},
        {".svg", "image/svg+xml"},             {".png", "image/png"},             {".txt", "text/plain; charset=utf-8"},
        {".wav", "audio/wav"},                 {".ico", "image/x-icon"},
    };
    for (const auto& entry : kTypes) {
        const std::size_t length = std::strlen(entry.extension);
        // Extensions in the table must be lower case, since only the path is lowered. The dot is
        // part of the comparison, so "a.mjs" does not match ".js".
        if (path.size() > length && lowered(path.substr(path.size() - length)) == entry.extension) return entry.type;
    }
    return "application/octet-stream";
}

}  // namespace quorbel::tool::studio
