/*
 * A small HTTP server on the loopback address that hands out the files of one folder, with GET and
 * HEAD, single byte ranges and one answer per connection. The constructor settles the folder,
 * bind() opens the port and the wake pipe, and serve() then runs until stop() is called, so they
 * must come in that order. One poll loop reads request heads and passes them through a locked
 * queue to worker threads, which check the request, open the file and send it. A finished socket
 * goes back to the loop through a second list and a byte in the pipe, and the loop drains and
 * closes it.
 */
#include "tools/studio-server/StudioServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "toolkit/StudioPage.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLoopback = "127.0.0.1";
// Limits the request line, where going over gives 414, and also any single header line, where it
// gives 431.
constexpr std::size_t kMaxRequestLine = 8192;
// Bytes of one head, blank line included; beyond this the answer is 431 and the rest is not read
// as a head.
constexpr std::size_t kMaxHead = 32768;
constexpr int kMaxHeaderLines = 100;
constexpr auto kHeadTime = std::chrono::seconds(5);      // from accept to the end of the head
constexpr auto kAnswerTime = std::chrono::seconds(30);   // to send a whole answer
constexpr int kSendTimeoutSeconds = 5;                   // for each send of it
constexpr std::size_t kMaxWaitingConnections = 1024;     // heads being read; the oldest goes first
// Also the number of answers that can be on their way at once; further complete heads wait in the
// job queue.
constexpr int kWorkers = 8;
constexpr std::size_t kMaxDrain = 4 << 20;               // unread bytes taken before a close
// After an answer the connection lingers until the client closes, this time runs out or kMaxDrain
// is passed, whichever comes first.
constexpr auto kDrainTime = std::chrono::milliseconds(500);

// One response, either a text body or an open file. When `file` is not -1 it wins over `body`, and
// the descriptor belongs to the answer until respond() closes it, so an Answer that holds one must
// reach respond() exactly once.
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
    default: return "Error";
    }
}

// An error page that names the status, never what was asked for.
Answer errorAnswer(int status, const std::string& extraHeaders = {})
{
    Answer answer;
    answer.status = status;
    answer.headers = extraHeaders;
    answer.body = "Quorbel Studio: " + std::to_string(status) + " " + statusText(status) + "\n";
    return answer;
}

// The length is passed in because it comes from the body or from the file range. For HEAD it is
// still the size a GET would have sent. `answer.headers` is pasted in as it stands, so a line
// there without its \r\n would run into the next one.
std::string head(const Answer& answer, off_t length)
{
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

std::string lowered(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isTokenChar(unsigned char c)
{
    return std::isalnum(c) != 0 || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Matches the end of the name without regard to case, so "A.WASM" gets application/wasm. The type
// has to be right because the nosniff header stops browsers from guessing: module scripts need a
// JavaScript type, and streaming compilation needs application/wasm.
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
        if (path.size() > length && lowered(path.substr(path.size() - length)) == entry.extension) return entry.type;
    }
    return "application/octet-stream";
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits only, no overflow.
std::optional<off_t> parseOffset(const std::string& text)
{
    // Eighteen digits reach at most 10^18 - 1, which fits a 64-bit off_t, so the loop needs no
    // overflow check. Longer numbers are refused even if leading zeros make them small.
    if (text.empty() || text.size() > 18) return std::nullopt;
    off_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names lowered

    int count(const char* name) const
    {
        return static_cast<int>(std::count_if(headers.begin(), headers.end(),
                                              [&](const auto& header) { return header.first == name; }));
    }
    // Gives the first header of that name, or null. The name must be passed in lower case, and a
    // caller that cares about repeats has to ask count() as well.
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
int parseHead(const std::string& text, Request& request)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        if (line.empty()) {
            if (lines.empty()) continue;  // blank lines before the request line are allowed
            break;
        }
        // `lines` is still empty while the request line is being read, which tells a target that
        // is too long from a header that is too long.
        if (line.size() > kMaxRequestLine) return lines.empty() ? 414 : 431;
        lines.push_back(std::move(line));
    }
    if (lines.empty()) return 400;
    const std::string& first = lines.front();
    const std::size_t space1 = first.find(' ');
    // Exactly two spaces are accepted: "GET /a HTTP/1.1" splits into three parts, while "GET /a b
    // HTTP/1.1" has a third space and gets 400. If the first space is missing, npos is carried
    // over rather than having 1 added to it.
    const std::size_t space2 = space1 == std::string::npos ? space1 : first.find(' ', space1 + 1);
    if (space2 == std::string::npos || first.find(' ', space2 + 1) != std::string::npos) return 400;
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    const std::string version = first.substr(space2 + 1);
    if (request.method.empty() ||
        !std::all_of(request.method.begin(), request.method.end(), [](char c) { return isTokenChar(c); })) {
        return 400;
    }
    // Something that is not HTTP at all is a bad request; a well-marked version other than 1.0 or
    // 1.1 gets 505.
    if (version.rfind("HTTP/", 0) != 0) return 400;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return 505;
    // Visible ASCII only. Other bytes in a file name have to arrive percent-encoded, and answer()
    // decodes them.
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
        // A folded line that happens to contain a colon is caught here, because its leading space
        // is not a token character. The same goes for a space between name and colon, as in "Host
        // : x".
        if (!std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); })) {
            return 400;
        }
        std::string value = line.substr(colon + 1);
        // Tabs and bytes from 0x80 up may stand in a value; other control characters may not. A
        // stray carriage return inside a line is therefore refused as well.
        for (const char c : value) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && u != '\t') || u == 0x7F) return 400;
        }
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!value.empty() && blank(value.front())) value.erase(value.begin());
        while (!value.empty() && blank(value.back())) value.pop_back();
        request.headers.emplace_back(lowered(std::move(name)), std::move(value));
    }
    return 0;
}

// Sends all of `bytes` or gives up at the deadline.
bool sendAll(int socket, const char* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        // The deadline is looked at between sends. The socket's own send timeout is what ends a
        // send to a client that has stopped reading.
        if (Clock::now() > deadline) return false;
        // A send may take fewer bytes than offered, so the loop moves on by what was taken.
        // MSG_NOSIGNAL turns a connection closed by the client into an error return, where SIGPIPE
        // would by default end the process.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

// Shared by the loop and the workers. `mutex` guards `jobs`, `answered` and `closing`. The folder,
// port and descriptors are set before serve() starts its threads and do not change while these
// run, so they are read without the lock.
struct StudioServer::State {
    std::string root;  // the folder, links resolved, no trailing slash
    int listener = -1;
    int port = 0;
    // Read end first, write end second. Workers write a byte after handing back a socket, and
    // stop() writes one to end the loop's poll early.
    int wake[2] = {-1, -1};
    std::atomic<bool> stopping{false};

    // Whoever takes a job owns its socket until the socket is put in `answered`, from where the
    // loop closes it.
    struct Job {
        int socket;
        std::string head;
        int refusal;  // a status to answer without reading the head, or 0
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::vector<int> answered;  // for the loop to close gently
    // Tells the workers to leave once the queue is empty; `stopping` is what ends the loop, and it
    // comes first.
    bool closing = false;

    Answer answer(const std::string& text) const;
    Answer fileAnswer(const Request& request, const std::string& path) const;
    void respond(int socket, Answer answer) const;
    void work();
};

// What a complete head gets, checked in the order a careful server checks:
// the head itself, whom it is for, the method, a body, the path, the range.
Answer StudioServer::State::answer(const std::string& text) const
{
    Request request;
    if (const int status = parseHead(text, request); status != 0) return errorAnswer(status);

    // Exactly one Host header is required, in HTTP/1.0 requests too.
    const std::string* host = request.find("host");
    if (host == nullptr || request.count("host") != 1) return errorAnswer(400);
    const std::string port = ":" + std::to_string(this->port);
    const std::string name = lowered(*host);
    // The host must be this machine's loopback name with the port bound. On port 8080
    // "localhost:8080" passes and "localhost" gets 421; on port 80 the bare name passes too, since
    // clients leave the default port out.
    const bool ours = name == "127.0.0.1" + port || name == "localhost" + port ||
                      (this->port == 80 && (name == "127.0.0.1" || name == "localhost"));
    if (!ours) return errorAnswer(421);

    if (request.method != "GET" && request.method != "HEAD") return errorAnswer(405, "Allow: GET, HEAD\r\n");
    const bool headOnly = request.method == "HEAD";
    // Carries the HEAD flag into an error, so that respond() sends its header lines and leaves out
    // the page.
    const auto refused = [headOnly](int status) {
        Answer answer = errorAnswer(status);
        answer.headOnly = headOnly;
        return answer;
    };
    // Bodies are not read, so a request that announces one is refused. A Content-Length of exactly
    // "0" is let through, as it announces nothing.
    const std::string* length = request.find("content-length");
    if (request.find("transfer-encoding") != nullptr || (length != nullptr && *length != "0")) return refused(413);

    // Origin form only: a path, perhaps a query, which is ignored.
    if (request.target.empty() || request.target.front() != '/') return refused(400);
    const std::string raw = request.target.substr(0, request.target.find_first_of("?#"));
    std::string path;
    // Decodes once, and before the path is split, so the name checks in fileAnswer() see the real
    // characters: "/%2e%2e/x" becomes "/../x" and is refused there. "%252e" becomes the literal
    // text "%2e" and is not decoded again.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path += raw[i];
            continue;
        }
        // Both digits must lie inside the string. In "/a%4" nothing follows the 4, so both values
        // are -1 and the answer is 400.
        const int high = i + 2 < raw.size() ? hexValue(raw[i + 1]) : -1;
        const int low = i + 2 < raw.size() ? hexValue(raw[i + 2]) : -1;
        if (high < 0 || low < 0) return refused(400);
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // parseHead() checked the raw bytes, but decoding can bring control characters back. A "%00"
    // would cut the name short where it is passed on as a C string.
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\') return refused(400);
    }
    Answer answer = fileAnswer(request, path);
    answer.headOnly = headOnly;
    return answer;
}

// Expects a decoded path that starts with "/", which answer() has made sure of. On success the
// returned Answer holds an open descriptor; the error paths close it first.
Answer StudioServer::State::fileAnswer(const Request& request, const std::string& path) const
{
    // Every part of the name a plain one: no dot files, no climbing out.
    std::string relative;
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        at = slash + 1;
        // Doubled slashes collapse, so "/a//b" looks up "/a/b".
        if (part.empty()) continue;
        if (part.front() == '.') return errorAnswer(404);
        relative += "/" + part;
    }
    // A trailing slash asks for the folder's index: "/" gives "/index.html" and "/docs/" gives
    // "/docs/index.html". "/docs" without the slash is a folder, not a regular file, and ends as
    // 404.
    if (path.back() == '/') relative += "/index.html";

    // Resolves links so that the place the file really has can be compared with the root. The
    // slash added to the root below matters: without it a root of /srv/site would also match
    // /srv/site2. The search for dot names starts at the end of the root, so a dot folder above it
    // does no harm.
    char* resolved = ::realpath((root + relative).c_str(), nullptr);
    if (resolved == nullptr) return errorAnswer(404);
    const std::string real(resolved);
    std::free(resolved);
    // Inside the folder, and no dot file there either once links are followed.
    if (real.rfind(root + "/", 0) != 0 || real.find("/.", root.size()) != std::string::npos) return errorAnswer(404);

    // O_NONBLOCK keeps the open of a named pipe from holding up a worker until a writer appears;
    // the regular-file check then turns it away. O_NOFOLLOW fails if the last part of the name has
    // become a link since it was resolved. Type and size are read from the open descriptor, so
    // they describe the file that will be sent.
    const int file = ::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) return errorAnswer(404);
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        return errorAnswer(404);
    }
    Answer answer;
    answer.file = file;
    answer.length = status.st_size;
    answer.type = contentType(real);
    answer.headers = "Accept-Ranges: bytes\r\n";

    // One range of bytes=A-B, A- or -N; several are answered with the whole
    // file, and one that is not well formed is ignored.
    const std::string* range = request.find("range");
    if (range != nullptr && request.count("range") == 1 && range->rfind("bytes=", 0) == 0 &&
        range->find(',') == std::string::npos) {
        const std::string bounds = range->substr(6);
        const std::size_t dash = bounds.find('-');
        const off_t size = status.st_size;
        std::optional<off_t> first;
        std::optional<off_t> last;
        bool wellFormed = dash != std::string::npos;
        // The form -N means the last N bytes. With a size of 1000, "-200" gives 800 to 999, and
        // "-2000" is cut to the size and gives 0 to 999.
        if (wellFormed && dash == 0) {
            const auto suffix = parseOffset(bounds.substr(1));
            wellFormed = suffix.has_value();
            if (wellFormed && *suffix > 0) {
                first = size - std::min(*suffix, size);
                last = size - 1;
            } else if (wellFormed) {
                first = size;  // -0: nothing to send
            }
        } else if (wellFormed) {
            // With a size of 1000, "0-499" stays as it is, "900-" and "900-5000" both end at 999,
            // and "5-2" is malformed, so the whole file is sent with status 200.
            first = parseOffset(bounds.substr(0, dash));
            const std::string end = bounds.substr(dash + 1);
            if (!end.empty()) last = parseOffset(end);
            wellFormed = first.has_value() && (end.empty() || (last.has_value() && *last >= *first));
            if (wellFormed && (!last || *last >= size)) last = size - 1;
        }
        if (wellFormed) {
            // A range that starts at or past the end gets 416 with the real size. An empty file
            // lands here for any well-formed range. The descriptor is closed here because the
            // error answer does not carry it.
            if (*first >= size) {
                ::close(file);
                return errorAnswer(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
            }
            answer.status = 206;
            answer.offset = *first;
            // Both ends are inclusive, hence the 1: 800 to 999 is 200 bytes.
            answer.length = *last - *first + 1;
            answer.headers += "Content-Range: bytes " + std::to_string(*first) + "-" + std::to_string(*last) + "/" +
                              std::to_string(size) + "\r\n";
        }
    }
    return answer;
}

// Takes over the answer and its file, which is closed at the end however the sending went. A
// failure is not reported: the status line may already be out, so cutting the connection short is
// the only signal left.
void StudioServer::State::respond(int socket, Answer answer) const
{
    const Clock::time_point deadline = Clock::now() + kAnswerTime;
    const off_t length = answer.file >= 0 ? answer.length : static_cast<off_t>(answer.body.size());
    const std::string lead = head(answer, length);
    bool ok = sendAll(socket, lead.data(), lead.size(), deadline);
    if (ok && !answer.headOnly && answer.file < 0) {
        ok = sendAll(socket, answer.body.data(), answer.body.size(), deadline);
    }
    if (ok && !answer.headOnly && answer.file >= 0) {
        off_t offset = answer.offset;
        off_t left = answer.length;
        while (left > 0 && Clock::now() <= deadline) {
            // sendfile() moves `offset` on by itself, so only the remaining count is kept here.
            const ssize_t sent = ::sendfile(socket, answer.file, &offset, static_cast<std::size_t>(left));
            if (sent < 0 && errno == EINTR) continue;
            // A return of 0 means the file has become shorter than the size already announced.
            // Leaving the loop keeps the worker from spinning on it.
            if (sent <= 0) break;
            left -= sent;
        }
    }
    if (answer.file >= 0) ::close(answer.file);
}

void StudioServer::State::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is tested under the lock, so a job queued just before the wait is not
            // missed. After `closing` is set the queue is still worked off, since a worker leaves
            // only when it finds no job.
            changed.wait(lock, [this] { return closing || !jobs.empty(); });
            if (jobs.empty()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // The loop accepted this socket as non-blocking. It has to block here, or the send timeout
        // would have no effect and a full send buffer would end the answer at once.
        const int flags = ::fcntl(job.socket, F_GETFL);
        ::fcntl(job.socket, F_SETFL, flags & ~O_NONBLOCK);
        const timeval timeout{kSendTimeoutSeconds, 0};
        ::setsockopt(job.socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        respond(job.socket, job.refusal != 0 ? errorAnswer(job.refusal) : answer(job.head));
        // The loop ends the connection without a reset that could cost the
        // client the answer: the write side shut, what the client still sends
        // (a body it was told not to send) read and dropped for a moment.
        ::shutdown(job.socket, SHUT_WR);
        {
            // Hands the socket back to the loop, so it must not be touched after this. The push
            // comes before the pipe write: the loop empties the pipe first and takes the list
            // second, so a socket added too late for one round still has its byte waiting for the
            // next. If the pipe is full, the bytes in it will wake the loop anyway.
            const std::lock_guard<std::mutex> lock(mutex);
            answered.push_back(job.socket);
        }
        (void)!::write(wake[1], "a", 1);
    }
}

StudioServer::StudioServer(const std::string& folder) : state_(std::make_unique<State>())
{
    // Checked when the server is built, so an unsuitable folder is reported to the caller at once
    // and not as a 404 for each request.
    if (!holdsStudioPage(folder)) {
        throw runtimeError(missingPageMessage(folder));
    }
    char* root = ::realpath(folder.c_str(), nullptr);
    if (root == nullptr) throw runtimeError("cannot serve " + inQuotes(folder) + ": " + std::strerror(errno));
    state_->root = root;
    std::free(root);
    // A root of "/" becomes empty, because paths are built as root + "/name" and compared with
    // root + "/". Keeping the slash would make that prefix "//", which no resolved path starts
    // with.
    if (state_->root == "/") state_->root.clear();
}

// Descriptors still at -1 were not opened, as when bind() was not called or threw. Client sockets
// are not here: serve() closes them before it returns.
StudioServer::~StudioServer()
{
    if (state_->listener >= 0) ::close(state_->listener);
    for (const int end : state_->wake) {
        if (end >= 0) ::close(end);
    }
}

// Port 0 lets the system choose, and the return value is the port really in use, which answer()
// also compares with the Host header. The state is filled in after the last step that can fail.
int StudioServer::bind(int port)
{
    const auto fail = [port](const std::string& why) {
        return runtimeError(port == 0 ? "cannot listen on 127.0.0.1: " + why
                                      : "cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + why +
                                            "); leave out --port for a free one");
    };
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) throw fail(std::strerror(errno));
    // Address reuse for a quick restart, but no port sharing: a second
    // studio on a taken port must fail rather than split its requests.
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, kLoopback, &address.sin_addr);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 128) != 0) {
        // The reason is built before the close, which could change errno.
        const std::string why = port == 0 ? "no free port" : std::string("in use? ") + std::strerror(errno);
        ::close(listener);
        throw fail(why);
    }
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    if (::pipe2(state_->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(listener);
        throw fail(std::strerror(errno));
    }
    state_->listener = listener;
    state_->port = ntohs(address.sin_port);
    return state_->port;
}

// The heads of every waiting connection are read here, all at once, each
// against its own deadline and size limits; a complete one goes to a worker,
// which answers it and closes the connection.
void StudioServer::serve()
{
    State& state = *state_;
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) workers.emplace_back([&state] { state.work(); });

    struct Waiting {
        int socket;
        std::string head;
        Clock::time_point deadline;
    };
    std::deque<Waiting> waiting;
    struct Closing {
        int socket;
        Clock::time_point deadline;
        std::size_t drained;
    };
    std::vector<Closing> closing;
    // A head that cannot be taken is answered by a worker too, without
    // waiting for the rest of it.
    const auto handOver = [&state](int socket, std::string head, int refusal) {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.jobs.push_back({socket, std::move(head), refusal});
        state.changed.notify_one();
    };

    // Out of descriptors, with no waiting connection to give one up: the
    // listener rests a moment instead of waking the loop at once again.
    Clock::time_point acceptAfter = Clock::now();
    while (!state.stopping.load()) {
        const bool accepting = Clock::now() >= acceptAfter;
        // The order is fixed: listener, wake pipe, the waiting sockets, then the closing ones. The
        // loops below find their events by that position.
        std::vector<pollfd> watched{{state.listener, static_cast<short>(accepting ? POLLIN : 0), 0},
                                    {state.wake[0], POLLIN, 0}};
        // Sleeps until the nearest deadline, and at most 60 seconds when there is none sooner.
        Clock::time_point next = accepting ? Clock::now() + std::chrono::seconds(60) : acceptAfter;
        for (const Waiting& w : waiting) {
            watched.push_back({w.socket, POLLIN, 0});
            next = std::min(next, w.deadline);
        }
        for (const Closing& c : closing) {
            watched.push_back({c.socket, POLLIN, 0});
            next = std::min(next, c.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        // The cast drops fractions of a millisecond. Adding 1 makes poll() wake after the
        // deadline; with 0.4 ms left it would otherwise return at once, again and again.
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(std::max<long long>(wait, 0) + 1));
        // An interrupted poll leaves the events at zero, so that round just checks deadlines.
        // Other failures end the loop and go through the same shutdown as stop().
        if (ready < 0 && errno != EINTR) break;
        if (state.stopping.load()) break;

        const Clock::time_point now = Clock::now();
        // Survivors are moved over in the order they were accepted, so the front of `waiting`
        // stays the oldest.
        std::deque<Waiting> still;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Waiting& w = waiting[i];
            const short events = watched[i + 2].revents;
            bool done = false;
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                // Reads at most one byte beyond the limit, enough to notice that it was passed. A
                // head kept for another round holds no more than kMaxHead bytes, so the room is at
                // least 1 and a result of 0 does mean the client has closed.
                const std::size_t room = std::min(sizeof buffer, kMaxHead + 1 - w.head.size());
                const ssize_t got = ::recv(w.socket, buffer, room, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                    ::close(w.socket);
                    continue;
                }
                if (got > 0) w.head.append(buffer, static_cast<std::size_t>(got));
                // npos is the largest value, so the minimum picks whichever blank line was found,
                // or the earlier of the two.
                const std::size_t end = std::min(w.head.find("\r\n\r\n"), w.head.find("\n\n"));
                const std::size_t lineEnd = w.head.find('\n');
                const std::size_t lines = static_cast<std::size_t>(std::count(w.head.begin(), w.head.end(), '\n'));
                if ((lineEnd == std::string::npos && w.head.size() > kMaxRequestLine) ||
                    (lineEnd != std::string::npos && lineEnd > kMaxRequestLine + 1)) {
                    handOver(w.socket, {}, 414);
                    done = true;
                } else if (end != std::string::npos && end + 2 <= kMaxHead) {
                    handOver(w.socket, w.head.substr(0, end + 2), 0);
                    done = true;
                } else if (w.head.size() > kMaxHead || lines > static_cast<std::size_t>(kMaxHeaderLines) + 1) {
                    handOver(w.socket, {}, 431);
                    done = true;
                }
            }
            if (done) continue;
            // Looked at after reading, so a head whose last bytes came in this round is still
            // answered normally.
            if (now >= w.deadline) {
                handOver(w.socket, {}, 408);
                continue;
            }
            still.push_back(std::move(w));
        }
        std::vector<Closing> stillClosing;
        for (std::size_t i = 0; i < closing.size(); ++i) {
            Closing& c = closing[i];
            bool done = now >= c.deadline;
            // Relies on `waiting` still having the length it had when `watched` was built, so both
            // lists are swapped only after this loop.
            if (!done && (watched[2 + waiting.size() + i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[16384];
                const ssize_t got = ::recv(c.socket, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0) c.drained += static_cast<std::size_t>(got);
                done = (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) || c.drained > kMaxDrain;
            }
            if (done) {
                ::close(c.socket);
            } else {
                stillClosing.push_back(c);
            }
        }
        closing.swap(stillClosing);
        waiting.swap(still);

        if (watched[1].revents & POLLIN) {
            char bytes[64];
            // The read end does not block, so this stops when the pipe is empty. One pass may
            // stand for many answers, and they are taken together below.
            while (::read(state.wake[0], bytes, sizeof bytes) > 0) {
            }
            std::vector<int> answered;
            {
                const std::lock_guard<std::mutex> lock(state.mutex);
                answered.swap(state.answered);
            }
            for (const int socket : answered) {
                ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
                closing.push_back({socket, Clock::now() + kDrainTime, 0});
            }
        }

        if (watched[0].revents & POLLIN) {
            // Takes the connections already queued until accept4() has no more. Coming after the
            // loops above, the new sockets cannot upset the positions in `watched`.
            for (;;) {
                const int socket = ::accept4(state.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (socket < 0 && (errno == EMFILE || errno == ENFILE)) {
                    // With descriptors used up, the oldest connection still sending its head is
                    // dropped to free one, and the accept is tried again.
                    if (waiting.empty()) {
                        acceptAfter = Clock::now() + std::chrono::milliseconds(100);
                        break;
                    }
                    ::close(waiting.front().socket);
                    waiting.pop_front();
                    continue;
                }
                if (socket < 0) break;
                if (waiting.size() >= kMaxWaitingConnections) {
                    ::close(waiting.front().socket);
                    waiting.pop_front();
                }
                // The deadline is set once, here, and bytes that trickle in do not extend it.
                waiting.push_back({socket, std::string(), Clock::now() + kHeadTime});
            }
        }
    }

    for (const Waiting& w : waiting) ::close(w.socket);
    for (const Closing& c : closing) ::close(c.socket);
    {
        // Set under the lock, so a worker cannot test the condition, miss the change and then
        // sleep through the notification.
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.closing = true;
    }
    state.changed.notify_all();
    for (std::thread& worker : workers) worker.join();
    // No lock is needed once the workers are joined. These are sockets they finished after the
    // loop had last looked.
    for (const int socket : state.answered) ::close(socket);
    state.answered.clear();
}

void StudioServer::stop()
{
    // The flag is set before the byte is written, so the loop finds it when poll() returns.
    // Without the byte it would be noticed only at the next event or deadline.
    state_->stopping.store(true);
    if (state_->wake[1] >= 0) (void)!::write(state_->wake[1], "x", 1);
}

}  // namespace quorbel::tool
