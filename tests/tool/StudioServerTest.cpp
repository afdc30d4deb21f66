// quorbel studio against hostile clients, one table: requests for another
// Host, methods other than GET and HEAD, bodies, many and overlapping
// ranges, too many and too long header lines, an over-long URL, links out
// of the page folder, dot files, control bytes in the path. Each case gives
// the raw request, the status it must get and what the answer must hold;
// every answer must carry nosniff and never repeat the request's path, and
// none may hold more bytes than the file asked for. Then slow clients: a
// plain GET is answered while fifty connections hold unfinished heads, and
// while eight read a large answer slowly or not at all; a client that stops
// reading is let go.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ScratchFolder.h"

// POSIX leaves the declaration of this to the program. posix_spawn gets it below, so the server
// runs with the test's own environment.
extern char** environ;

namespace quorbel::tooltest {
namespace {

using Clock = std::chrono::steady_clock;

// 360,448 bytes, the largest file in the page folder and so the upper bound for each answer's
// body. It is several times the 64 KiB receive buffer, so a whole module arrives over more than
// one read.
constexpr std::size_t kModuleBytes = 352 * 1024;
const std::string kIndex = "<!doctype html><title>studio</title>\n";
const std::string kScript = "export const x = 1;\n";
const std::string kMarker = "QUORBELMARKER";  // in request paths; no answer may repeat it

// A page folder, a file outside it and links into and out of it.
class Page {
public:
    Page()
    {
        const std::string root = folder_.file("page");
        mkdir(root.c_str(), 0755);
        mkdir((root + "/js").c_str(), 0755);
        writeText(root + "/index.html", kIndex);
        std::string module(kModuleBytes, '\0');
        for (std::size_t i = 0; i < module.size(); ++i) module[i] = static_cast<char>(i * 7 + 3);
        writeText(root + "/quorbel.wasm", module);
        writeText(root + "/js/worklet.js", kScript);
        writeText(root + "/.env", "SECRET=1\n");
        writeText(root + "/js/.hidden.js", "secret\n");
        writeText(folder_.file("outside.txt"), "outside\n");
        symlink(folder_.file("outside.txt").c_str(), (root + "/js/out.js").c_str());
        symlink("../index.html", (root + "/js/again.html").c_str());
        symlink("../.env", (root + "/js/env.js").c_str());
    }
    std::string root() const { return folder_.file("page"); }
    void add(const std::string& name, const std::string& bytes) const { writeText(root() + "/" + name, bytes); }

private:
    ScratchFolder folder_;
};

// `quorbel studio` on a free port, stopped with SIGTERM at the end.
class Studio {
public:
    // Starts the server with port 0, which lets the system choose a free one, and learns the
    // choice from the child's standard output. If a step fails, port_ stays 0, which the tests
    // check before they connect.
    explicit Studio(const std::string& root)
    {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words{QUORBEL_TOOL_PATH, "studio", "--root", root, "--port", "0"};
        // These pointers lead into the strings of `words`, which must stay unchanged until
        // posix_spawn returns. The list has to end with a null pointer.
        std::vector<char*> arguments;
        for (std::string& word : words) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        // The value of child_ is unspecified after a failed spawn, so it is set back to -1 for the
        // destructor.
        if (posix_spawn(&child_, QUORBEL_TOOL_PATH, &actions, nullptr, arguments.data(), environ) != 0) child_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy of the write end closed, read() reports the end of the output if
        // the child exits early. Otherwise the loop below would wait out its ten seconds.
        close(out[1]);
        // The first line names the URL.
        std::string said;
        const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
        while (said.find('\n') == std::string::npos && Clock::now() < until) {
            pollfd in{out[0], POLLIN, 0};
            // Waits in slices of 100 ms, so that the deadline in the loop's condition is checked
            // even while the child says nothing.
            if (poll(&in, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            said.append(buffer, static_cast<std::size_t>(got));
        }
        close(out[0]);
        const std::size_t at = said.find("127.0.0.1:");
        if (at != std::string::npos) port_ = std::atoi(said.c_str() + at + 10);
    }
    ~Studio()
    {
        // The guard matters: kill() with -1 would signal every process the user may signal.
        // waitpid then blocks until the server is gone, so no child outlives its test.
        if (child_ > 0) {
            kill(child_, SIGTERM);
            int status = 0;
            waitpid(child_, &status, 0);
        }
    }
    int port() const { return port_; }

private:
    pid_t child_ = -1;
    int port_ = 0;
};

// A connection to the server; `receiveBuffer`, when not 0, is set before
// connecting so that it also bounds the window the server may fill.
int connectTo(int port, int receiveBuffer = 0)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// What came back on a connection until the server closed it, or until
// `seconds` passed.
std::string readAnswer(int socket, int seconds)
{
    std::string answer;
    // One deadline for the whole answer, not one for each read, so a server that sends a byte now
    // and then cannot stretch the wait.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        pollfd in{socket, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(left)) <= 0) break;
        char buffer[65536];
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        // 0 means the server closed its side, a negative value an error such as a reset. Both end
        // the answer, and what came before is kept.
        if (got <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    return answer;
}

struct Reply {
    // Stays 0 when nothing came back or the answer does not begin with an HTTP/1.1 status line, so
    // it matches no expected status.
    int status = 0;
    std::string head;
    std::string body;
    bool closed = false;  // the server ended the connection within the time
};

// Sends `request` (as much of it as the server takes) and reads the answer.
Reply exchange(int port, const std::string& request, int seconds = 5)
{
    Reply reply;
    const int socket = connectTo(port);
    if (socket < 0) return reply;
    // Limits a blocked send to two seconds, for a server that stops reading a long request without
    // closing the connection.
    const timeval timeout{2, 0};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t put = send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // A failed send is no test failure here: the server may refuse a request before it has
        // read all of it, as with the 100,000 header lines. The answer is read all the same.
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program.
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
    }
    const Clock::time_point start = Clock::now();
    const std::string text = readAnswer(socket, seconds);
    // readAnswer does not say why it stopped, so the time tells: a return before the limit means
    // the connection ended, a return at the limit means the server left it open. An answer that is
    // complete but kept alive thus counts as not closed.
    reply.closed = Clock::now() - start < std::chrono::seconds(seconds);
    close(socket);
    const std::size_t end = text.find("\r\n\r\n");
    // Without a blank line `end` is npos, and the whole text becomes the head with an empty body.
    reply.head = text.substr(0, end);
    reply.body = end == std::string::npos ? std::string() : text.substr(end + 4);
    // The status follows the nine characters of "HTTP/1.1 ": "HTTP/1.1 404 Not Found" gives 404.
    if (text.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::atoi(text.c_str() + 9);
    return reply;
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

struct HostileRequest {
    std::string name;
    std::string request;  // "{host}" stands for 127.0.0.1:port
    int status;
    std::vector<std::string> headLines;  // each must be in the answer's head
    std::function<void(const Reply&, const std::string&)> check = nullptr;
    int seconds = 5;  // for the whole answer
};

// `more` must consist of whole header lines, each with its own CRLF, because the blank line that
// ends the head follows directly. A body is appended to the result by the caller.
std::string get(const std::string& target, const std::string& more = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: {host}\r\n" + more + "\r\n";
}

void bodyIs(const Reply& reply, const std::string& expected, const std::string& what)
{
    // The sizes are compared as numbers, but the bytes only as true or false, so a mismatch does
    // not print 352 KiB of binary data.
    EXPECT_EQ(reply.body.size(), expected.size()) << what;
    EXPECT_TRUE(reply.body == expected) << what << ": not the file's bytes";
}

// The answer to HEAD is the head alone, whatever its status.
void noBody(const Reply& reply, const std::string& what)
{
    EXPECT_EQ(reply.body, "") << what;
}

std::vector<HostileRequest> hostileRequests()
{
    std::string module(kModuleBytes, '\0');
    for (std::size_t i = 0; i < module.size(); ++i) module[i] = static_cast<char>(i * 7 + 3);
    const auto whole = [module](const Reply& reply, const std::string& what) { bodyIs(reply, module, what); };
    const auto index = [](const Reply& reply, const std::string& what) { bodyIs(reply, kIndex, what); };
    const std::string manyRanges = "Range: bytes=" + repeated("0-,", 2699) + "0-\r\n";
    return {
        {"the page", get("/"), 200, {"Content-Type: text/html; charset=utf-8"},
         [](const Reply& r, const std::string& w) { bodyIs(r, kIndex, w); }},
        {"the module as application/wasm", get("/quorbel.wasm"), 200, {"Content-Type: application/wasm"}, whole},
        {"a script as JavaScript", get("/js/worklet.js?v=" + kMarker), 200, {"Content-Type: text/javascript"},
         [](const Reply& r, const std::string& w) { bodyIs(r, kScript, w); }},
        {"HEAD: the head alone", "HEAD / HTTP/1.1\r\nHost: {host}\r\n\r\n", 200,
         {"Content-Length: " + std::to_string(kIndex.size())},
         [](const Reply& r, const std::string& w) { EXPECT_EQ(r.body, "") << w; }},
        // Refused before the path is looked at, still without a body.
        {"HEAD without Host", "HEAD / HTTP/1.0\r\n\r\n", 400, {}, noBody},
        {"HEAD for another Host", "HEAD / HTTP/1.1\r\nHost: evil.example\r\n\r\n", 421, {}, noBody},
        {"HEAD as HTTP/2.0", "HEAD / HTTP/2.0\r\nHost: {host}\r\n\r\n", 505, {}, noBody},
        {"HEAD with 150 header lines", "HEAD / HTTP/1.1\r\n" + repeated("X-Many: 1\r\n", 150) + "\r\n", 431, {},
         noBody},
        {"HEAD with a URL of 9 KiB, unfinished", "HEAD /" + kMarker + std::string(9000, 'a'), 414, {}, noBody},
        {"HEAD unfinished after 5 s", "HEAD / HTTP/1.1\r\nHost: {host}\r\n", 408, {}, noBody, 8},
        // Line ends and blank lines as the message syntax allows them.
        {"a head ending LF CR LF", "GET / HTTP/1.1\nHost: {host}\n\r\n", 200, {}, index},
        {"a blank line before the request line", "\r\n" + get("/"), 200, {}, index},
        {"two blank lines before the request line", "\r\n\r\n" + get("/"), 200, {}, index},
        {"localhost with the port", "GET / HTTP/1.1\r\nHost: LocalHost:{port}\r\n\r\n", 200, {}},
        // DNS rebinding: a name of another site pointed at 127.0.0.1.
        {"another Host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", 421, {}},
        {"another Host with the port", "GET / HTTP/1.1\r\nHost: evil.example:{port}\r\n\r\n", 421, {}},
        {"loopback on another port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 421, {}},
        {"no Host", "GET / HTTP/1.0\r\n\r\n", 400, {}},
        {"two Hosts", "GET / HTTP/1.1\r\nHost: {host}\r\nHost: evil.example\r\n\r\n", 400, {}},
        {"POST", "POST /" + kMarker + " HTTP/1.1\r\nHost: {host}\r\nContent-Length: 0\r\n\r\n", 405,
         {"Allow: GET, HEAD"}},
        {"PUT", "PUT /index.html HTTP/1.1\r\nHost: {host}\r\nContent-Length: 0\r\n\r\n", 405, {"Allow: GET, HEAD"}},
        {"DELETE", "DELETE /index.html HTTP/1.1\r\nHost: {host}\r\n\r\n", 405, {"Allow: GET, HEAD"}},
        {"OPTIONS", "OPTIONS * HTTP/1.1\r\nHost: {host}\r\n\r\n", 405, {"Allow: GET, HEAD"}},
        // Answered at once: the 600 MiB body it announces is never read.
        {"POST announcing 600 MiB", "POST / HTTP/1.1\r\nHost: {host}\r\nContent-Length: 629145600\r\n\r\nxxxx", 405,
         {}},
        {"GET with a body", get("/", "Content-Length: 5\r\n") + "hello", 413, {}},
        {"GET with a chunked body", get("/", "Transfer-Encoding: chunked\r\n") + "0\r\n\r\n", 413, {}},
        // A length the message cannot be framed by is an error of its own.
        {"two Content-Lengths that differ", get("/", "Content-Length: 0\r\nContent-Length: 5\r\n"), 400, {}},
        {"a Content-Length list that differs", get("/", "Content-Length: 0, 5\r\n"), 400, {}},
        {"a Content-Length that is no number", get("/", "Content-Length: five\r\n"), 400, {}},
        {"two equal Content-Lengths of 0", get("/", "Content-Length: 0\r\nContent-Length: 0\r\n"), 200, {}, index},
        {"2,700 ranges: the whole file once", get("/quorbel.wasm", manyRanges), 200, {}, whole},
        {"two overlapping ranges: the whole file once", get("/quorbel.wasm", "Range: bytes=0-99,50-149\r\n"), 200, {},
         whole},
        {"one range", get("/quorbel.wasm", "Range: bytes=10-19\r\n"), 206,
         {"Content-Range: bytes 10-19/" + std::to_string(kModuleBytes)},
         [module](const Reply& r, const std::string& w) { bodyIs(r, module.substr(10, 10), w); }},
        {"the range unit in capitals", get("/quorbel.wasm", "Range: BYTES=10-19\r\n"), 206,
         {"Content-Range: bytes 10-19/" + std::to_string(kModuleBytes)},
         [module](const Reply& r, const std::string& w) { bodyIs(r, module.substr(10, 10), w); }},
        {"a suffix range", get("/quorbel.wasm", "Range: bytes=-100\r\n"), 206, {},
         [module](const Reply& r, const std::string& w) { bodyIs(r, module.substr(kModuleBytes - 100), w); }},
        {"a range past the end", get("/quorbel.wasm", "Range: bytes=999999999-\r\n"), 416,
         {"Content-Range: bytes */" + std::to_string(kModuleBytes)}},
        {"a range that is not one: ignored", get("/quorbel.wasm", "Range: bytes=20-10\r\n"), 200, {}, whole},
        {"150 header lines", get("/", repeated("X-Many: 1\r\n", 150)), 431, {}},
        {"100,000 header lines", get("/", repeated("X-Many: 1\r\n", 100000)), 431, {}},
        {"a header line of 9 KiB", get("/", "X-Long: " + std::string(9000, 'a') + "\r\n"), 431, {}},
        // Refused as soon as the line passes 8 KiB: the rest never comes.
        {"a URL of 9 KiB, unfinished", "GET /" + kMarker + std::string(9000, 'a'), 414, {}},
        {"a link out of the folder", get("/js/out.js"), 404, {}},
        {"a link inside the folder", get("/js/again.html"), 200, {},
         [](const Reply& r, const std::string& w) { bodyIs(r, kIndex, w); }},
        {"a link to a dot file", get("/js/env.js"), 404, {}},
        {"a dot file", get("/.env"), 404, {}},
        {"a dot file, encoded", get("/%2eenv"), 404, {}},
        {"a dot file in a folder", get("/js/.hidden.js"), 404, {}},
        {"climbing out", get("/js/../../outside.txt"), 404, {}},
        {"climbing out, encoded", get("/js/%2e%2e/%2e%2e/outside.txt"), 404, {}},
        {"a folder", get("/js"), 404, {}},
        {"NUL in the path", get("/index.html%00.js"), 400, {}},
        {"a line feed in the path", get("/index%0a.html"), 400, {}},
        {"a bad escape", get("/index%zz.html"), 400, {}},
        {"not a path", get("http://evil.example/"), 400, {}},
        {"a missing file: the path not repeated", get("/" + kMarker + "<script>.js"), 404, {}},
        {"not HTTP", "HELLO\r\n\r\n", 400, {}},
        {"HTTP/2.0 as text", "GET / HTTP/2.0\r\nHost: {host}\r\n\r\n", 505, {}},
    };
}

std::string withPort(std::string text, int port)
{
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // The search resumes where the last replacement was made, and the inserted text holds no
    // placeholder, so the loop ends. Both "{host}" and "{port}" are six characters long.
    for (std::size_t at = text.find("{host}"); at != std::string::npos; at = text.find("{host}", at)) {
        text.replace(at, 6, host);
    }
    for (std::size_t at = text.find("{port}"); at != std::string::npos; at = text.find("{port}", at)) {
        text.replace(at, 6, std::to_string(port));
    }
    return text;
}

TEST(StudioServer, HostileRequests)
{
    const Page page;
    const Studio studio(page.root());
    ASSERT_GT(studio.port(), 0) << "quorbel studio did not say its URL";
    for (const HostileRequest& c : hostileRequests()) {
        const Reply reply = exchange(studio.port(), withPort(c.request, studio.port()), c.seconds);
        const std::string what = c.name;
        EXPECT_TRUE(reply.closed) << what << ": no complete answer within " << c.seconds << " s";
        EXPECT_EQ(reply.status, c.status) << what << "\n" << reply.head;
        EXPECT_NE(reply.head.find("\r\nX-Content-Type-Options: nosniff"), std::string::npos) << what;
        for (const std::string& line : c.headLines) {
            EXPECT_NE(reply.head.find("\r\n" + line + "\r\n"), std::string::npos)
                << what << ": no '" << line << "' in\n" << reply.head;
        }
        EXPECT_EQ((reply.head + reply.body).find(kMarker), std::string::npos) << what << ": the path repeated";
        EXPECT_LE(reply.body.size(), kModuleBytes) << what;
        if (c.check) c.check(reply, what);
    }
}

// Fifty connections that have sent part of a head and wait, as clients that
// trickle header lines do, must not keep a plain GET from its answer.
TEST(StudioServer, AnswersWhileFiftyConnectionsHoldUnfinishedHeads)
{
    const Page page;
    const Studio studio(page.root());
    ASSERT_GT(studio.port(), 0) << "quorbel studio did not say its URL";
    std::vector<int> slow;
    // Ends after a complete header line but without the blank line, so the server must still
    // expect more of the head.
    const std::string start = withPort("GET / HTTP/1.1\r\nHost: {host}\r\nX-Slow: 1\r\n", studio.port());
    for (int i = 0; i < 50; ++i) {
        const int socket = connectTo(studio.port());
        ASSERT_GE(socket, 0);
        ASSERT_EQ(send(socket, start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
        slow.push_back(socket);
    }
    // Two seconds instead of the usual five. The fifty sockets are closed only after the checks,
    // so the answer cannot come from slots they have freed.
    const Reply reply = exchange(studio.port(), withPort(get("/js/worklet.js"), studio.port()), 2);
    EXPECT_EQ(reply.status, 200) << "a plain GET behind fifty slow clients";
    EXPECT_EQ(reply.body, kScript);
    for (const int socket : slow) close(socket);
}

// Eight clients ask for a file far larger than the socket buffers and then
// read their answers 512 bytes a second, or not at all, as a stalled tab or
// a hostile local client would. None of that may keep a ninth GET waiting.
TEST(StudioServer, AnswersWhileEightClientsReadALargeFileSlowly)
{
    constexpr std::size_t kLarge = 20 << 20;
    const Page page;
    page.add("large.bin", std::string(kLarge, 'q'));
    const Studio studio(page.root());
    ASSERT_GT(studio.port(), 0) << "quorbel studio did not say its URL";

    std::vector<int> readers;
    const std::string ask = withPort(get("/large.bin"), studio.port());
    for (int i = 0; i < 8; ++i) {
        const int socket = connectTo(studio.port(), 4096);
        ASSERT_GE(socket, 0);
        ASSERT_EQ(send(socket, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
        readers.push_back(socket);
    }
    // Every answer has begun: the server is writing to all eight.
    for (const int socket : readers) {
        pollfd in{socket, POLLIN, 0};
        ASSERT_EQ(poll(&in, 1, 5000), 1) << "a large answer did not begin within 5 s";
        char start[512];
        ASSERT_GT(recv(socket, start, sizeof start, 0), 12);
        ASSERT_EQ(std::string(start, 12), "HTTP/1.1 200");
    }
    // Half of them go on reading 512 bytes a second until the ninth is
    // answered (20 s at most); the others never read again.
    std::atomic<bool> answered{false};
    std::thread slowReading([&readers, &answered] {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(20);
        while (!answered.load() && Clock::now() < until) {
            for (std::size_t i = 0; i < readers.size(); i += 2) {
                char piece[512];
                (void)recv(readers[i], piece, sizeof piece, MSG_DONTWAIT);
            }
            for (int tick = 0; tick < 10 && !answered.load(); ++tick) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    });
    const Reply reply = exchange(studio.port(), withPort(get("/index.html"), studio.port()), 3);
    answered.store(true);
    slowReading.join();
    EXPECT_TRUE(reply.closed) << "no whole answer within 3 s behind eight slow readers";
    EXPECT_EQ(reply.status, 200) << "a plain GET behind eight slow readers";
    EXPECT_EQ(reply.body, kIndex);
    for (const int socket : readers) close(socket);
}

// A client that stops reading its answer is let go once it has taken no byte
// for 5 s, and then the rest of the answer goes no further: the connection is
// reset, not left for the kernel to go on sending to it.
TEST(StudioServer, LetsGoOfAClientThatStopsReading)
{
    const Page page;
    page.add("large.bin", std::string(20 << 20, 'q'));
    const Studio studio(page.root());
    ASSERT_GT(studio.port(), 0) << "quorbel studio did not say its URL";
    const int socket = connectTo(studio.port(), 4096);
    ASSERT_GE(socket, 0);
    const std::string ask = withPort(get("/large.bin"), studio.port());
    ASSERT_EQ(send(socket, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
    pollfd in{socket, POLLIN, 0};
    ASSERT_EQ(poll(&in, 1, 5000), 1) << "the answer did not begin within 5 s";
    const Clock::time_point stopped = Clock::now();
    // Never read again; only look, every 100 ms for up to 15 s, for the end.
    bool ended = false;
    while (!ended && Clock::now() - stopped < std::chrono::seconds(15)) {
        pollfd end{socket, POLLRDHUP, 0};
        ended = poll(&end, 1, 100) > 0;
    }
    const double after = std::chrono::duration<double>(Clock::now() - stopped).count();
    EXPECT_TRUE(ended) << "the connection still open 15 s after its client stopped reading";
    EXPECT_GE(after, 4.5) << "let go before 5 s without a byte taken";
    close(socket);
}

}  // namespace
}  // namespace quorbel::tooltest
