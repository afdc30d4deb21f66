#include "tools/studio-server/StudioServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <optional>
#include <thread>
#include <vector>

#include "toolkit/StudioPage.h"
#include "toolkit/ToolError.h"
#include "tools/studio-server/Answer.h"
#include "tools/studio-server/Connection.h"
#include "tools/studio-server/Request.h"

namespace quorbel::tool {

using namespace studio;

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr auto kHeadTime = std::chrono::seconds(5);  // from accept to the end of the head
constexpr std::size_t kMaxConnections = 1024;        // at once, all loops; the oldest unfinished head goes first
constexpr int kLoops = 8;                            // threads, each serving the connections it accepted

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

struct StudioServer::State {
    std::string root;  // the folder, links resolved, no trailing slash
    int listener = -1;
    int port = 0;
    int wake[2] = {-1, -1};
    std::vector<int> loops;  // each loop's epoll instance
    std::size_t maxConnections = kMaxConnections;  // across all loops
    std::atomic<std::size_t> open{0};               // connections now, in all loops
    std::atomic<bool> stopping{false};              // and the wake pipe readable for every loop

    Answer answer(const std::string& text) const;
    Answer fileAnswer(const Request& request, const std::string& path) const;
    bool readHead(Connection& c, std::uint32_t events, Clock::time_point now) const;
    void loop(int events);
};

// What a complete head gets, checked in the order a careful server checks:
// the head itself, whom it is for, the method, a body, the path, the range.
Answer StudioServer::State::answer(const std::string& text) const
{
    const bool headOnly = asksHead(text);
    const auto refused = [headOnly](int status, const std::string& extraHeaders = {}) {
        return refusal(status, headOnly, extraHeaders);
    };
    Request request;
    if (const int status = parseHead(text, request); status != 0) return refused(status);
    const std::optional<off_t> length = declaredLength(request);
    if (!length) return refused(400);

    const std::string* host = request.find("host");
    if (host == nullptr || request.count("host") != 1) return refused(400);
    const std::string port = ":" + std::to_string(this->port);
    const std::string name = lowered(*host);
    const bool ours = name == "127.0.0.1" + port || name == "localhost" + port ||
                      (this->port == 80 && (name == "127.0.0.1" || name == "localhost"));
    if (!ours) return refused(421);

    if (request.method != "GET" && request.method != "HEAD") return refused(405, "Allow: GET, HEAD\r\n");
    if (request.find("transfer-encoding") != nullptr || *length != 0) return refused(413);

    // Origin form only: a path, perhaps a query, which is ignored.
    if (request.target.empty() || request.target.front() != '/') return refused(400);
    const std::string raw = request.target.substr(0, request.target.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path += raw[i];
            continue;
        }
        const int high = i + 2 < raw.size() ? hexValue(raw[i + 1]) : -1;
        const int low = i + 2 < raw.size() ? hexValue(raw[i + 2]) : -1;
        if (high < 0 || low < 0) return refused(400);
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\') return refused(400);
    }
    Answer answer = fileAnswer(request, path);
    answer.headOnly = headOnly;
    return answer;
}

Answer StudioServer::State::fileAnswer(const Request& request, const std::string& path) const
{
    // Every part of the name a plain one: no dot files, no climbing out.
    std::string relative;
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty()) continue;
        if (part.front() == '.') return errorAnswer(404);
        relative += "/" + part;
    }
    if (path.back() == '/') relative += "/index.html";

    char* resolved = ::realpath((root + relative).c_str(), nullptr);
    if (resolved == nullptr) return errorAnswer(404);
    const std::string real(resolved);
    std::free(resolved);
    // Inside the folder, and no dot file there either once links are followed.
    if (real.rfind(root + "/", 0) != 0 || real.find("/.", root.size()) != std::string::npos) return errorAnswer(404);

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

    // One range of bytes=A-B, A- or -N, the unit in any case; several are
    // answered with the whole file, and one that is not well formed is ignored.
    const std::string* range = request.find("range");
    if (range != nullptr && request.count("range") == 1 && lowered(range->substr(0, 6)) == "bytes=" &&
        range->find(',') == std::string::npos) {
        const std::string bounds = range->substr(6);
        const std::size_t dash = bounds.find('-');
        const off_t size = status.st_size;
        std::optional<off_t> first;
        std::optional<off_t> last;
        bool wellFormed = dash != std::string::npos;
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
            first = parseOffset(bounds.substr(0, dash));
            const std::string end = bounds.substr(dash + 1);
            if (!end.empty()) last = parseOffset(end);
            wellFormed = first.has_value() && (end.empty() || (last.has_value() && *last >= *first));
            if (wellFormed && (!last || *last >= size)) last = size - 1;
        }
        if (wellFormed) {
            if (*first >= size) {
                ::close(file);
                return errorAnswer(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
            }
            answer.status = 206;
            answer.offset = *first;
            answer.length = *last - *first + 1;
            answer.headers += "Content-Range: bytes " + std::to_string(*first) + "-" + std::to_string(*last) + "/" +
                              std::to_string(size) + "\r\n";
        }
    }
    return answer;
}

// Takes what has come of a head. A complete one, or one that cannot be
// taken, moves on to its answer. Returns false when the client went.
bool StudioServer::State::readHead(Connection& c, std::uint32_t events, Clock::time_point now) const
{
    const auto refuse = [&c, now](int status) { beginAnswer(c, refusal(status, asksHead(c.bytes)), now); };
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        char buffer[4096];
        const std::size_t room = std::min(sizeof buffer, kMaxHead + 1 - c.bytes.size());
        const ssize_t got = ::recv(c.socket, buffer, room, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return false;
        if (got > 0) c.bytes.append(buffer, static_cast<std::size_t>(got));
        const std::string& text = c.bytes;
        const std::size_t start = requestStart(text);
        const std::size_t lineEnd = text.find('\n', start);
        // The empty line that ends a head follows CRLF or a bare LF.
        const std::size_t end = std::min(text.find("\n\n", start), text.find("\n\r\n", start));
        const auto lines = static_cast<std::size_t>(
            std::count(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\n'));
        const std::size_t requestLine = lineEnd == std::string::npos ? text.size() - start : lineEnd - start - 1;
        if (requestLine > kMaxRequestLine) {
            refuse(414);
        } else if (end != std::string::npos && end + 1 <= kMaxHead) {
            beginAnswer(c, answer(text.substr(0, end + 1)), now);
        } else if (text.size() > kMaxHead || lines > static_cast<std::size_t>(kMaxHeaderLines) + 1) {
            refuse(431);
        }
    }
    if (c.phase == Connection::Phase::Head && now >= c.deadline) refuse(408);
    return true;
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

StudioServer::~StudioServer()
{
    if (state_->listener >= 0) ::close(state_->listener);
    for (const int end : state_->wake) {
        if (end >= 0) ::close(end);
    }
    for (const int loop : state_->loops) ::close(loop);
}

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
    // Each connection may hold a socket and a file.
    rlimit descriptors{};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY) {
        const rlim_t spare = 64;
        const rlim_t fits = descriptors.rlim_cur > 2 * spare ? (descriptors.rlim_cur - spare) / 2 : 16;
        state_->maxConnections = static_cast<std::size_t>(std::min<rlim_t>(fits, kMaxConnections));
    }
    for (int i = 0; i < kLoops; ++i) {
        const int loop = ::epoll_create1(EPOLL_CLOEXEC);
        if (loop < 0) {
            ::close(listener);
            throw fail(std::strerror(errno));
        }
        state_->loops.push_back(loop);
    }
    state_->listener = listener;
    state_->port = ntohs(address.sin_port);
    return state_->port;
}

// A few loops serve the connections, each those it accepted, and none ever
// blocks: heads are read, answers sent and closes drained as each socket
// allows, each against its own deadlines, so that no client's pace holds up
// another's. Files go out with sendfile, a slice per turn; the server holds
// no copy of them, and at most a head (32 KiB) per connection.
void StudioServer::serve()
{
    State& state = *state_;
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < state.loops.size(); ++i) {
        threads.emplace_back([&state, i] { state.loop(state.loops[i]); });
    }
    state.loop(state.loops.front());
    for (std::thread& thread : threads) thread.join();
}

void StudioServer::State::loop(int events)
{
    using Phase = Connection::Phase;
    std::list<Connection> connections;  // oldest first; each one's address is its epoll tag
    const auto oldestHead = [&connections] {
        return std::find_if(connections.begin(), connections.end(),
                            [](const Connection& c) { return c.phase == Phase::Head && c.socket >= 0; });
    };
    const auto dropOldestHead = [this, &connections, &oldestHead] {
        const auto oldest = oldestHead();
        if (oldest == connections.end()) return false;
        closeConnection(*oldest);
        connections.erase(oldest);
        --open;
        return true;
    };
    const auto watch = [events](int operation, int socket, std::uint32_t what, void* tag) {
        epoll_event event{};
        event.events = what;
        event.data.ptr = tag;
        return ::epoll_ctl(events, operation, socket, &event) == 0;
    };
    const auto wanted = [](const Connection& c) -> std::uint32_t {
        return c.phase == Phase::Answer ? EPOLLOUT : EPOLLIN;
    };
    const auto dueAt = [](const Connection& c) {
        return c.phase == Phase::Answer ? std::min(c.deadline, c.stalled) : c.deadline;
    };
    // One turn of a connection: what its socket allows, or what its deadline
    // asks for when it has passed.
    const auto step = [this, &watch, &wanted](Connection& c, std::uint32_t ready, Clock::time_point now) {
        const Phase before = c.phase;
        bool keep = true;
        if (c.phase == Phase::Head) {
            keep = readHead(c, ready, now);
            if (keep && c.phase == Phase::Answer) keep = sendAnswer(c, now);
        } else if (c.phase == Phase::Answer) {
            keep = ready != 0 ? sendAnswer(c, now) : now < c.deadline && now < c.stalled;
        } else {
            keep = drain(c, ready, now);
        }
        if (!keep) {
            closeConnection(c);
        } else if (c.phase != before && !watch(EPOLL_CTL_MOD, c.socket, wanted(c), &c)) {
            closeConnection(c);
        }
    };

    // Every loop waits on the listener, exclusively, so that a new client
    // wakes one of them. A loop leaves it while it can take no one (out of
    // descriptors, or all places taken and no unfinished head of its own to
    // give up) and comes back when it can.
    bool listening = false;
    const auto listen = [this, events, &watch, &listening](bool on) {
        if (on == listening) return;
        if (on) {
            watch(EPOLL_CTL_ADD, listener, EPOLLIN | EPOLLEXCLUSIVE, &listener);
        } else {
            ::epoll_ctl(events, EPOLL_CTL_DEL, listener, nullptr);
        }
        listening = on;
    };
    watch(EPOLL_CTL_ADD, wake[0], EPOLLIN, wake);
    Clock::time_point acceptAfter = Clock::now();
    while (!stopping.load()) {
        const Clock::time_point before = Clock::now();
        const bool room = open.load() < maxConnections || oldestHead() != connections.end();
        listen(room && before >= acceptAfter);
        Clock::time_point next = before + std::chrono::seconds(60);
        if (room && before < acceptAfter) next = acceptAfter;
        for (const Connection& c : connections) next = std::min(next, dueAt(c));
        epoll_event ready[64];
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - before).count();
        const int count = ::epoll_wait(events, ready, 64, static_cast<int>(std::max<long long>(wait, 0) + 1));
        if (count < 0 && errno != EINTR) break;
        if (stopping.load()) break;

        const Clock::time_point now = Clock::now();
        bool arrivals = false;
        for (int i = 0; i < count; ++i) {
            if (ready[i].data.ptr == &listener) {
                arrivals = true;
            } else if (ready[i].data.ptr != wake) {
                step(*static_cast<Connection*>(ready[i].data.ptr), ready[i].events, now);
            }
        }
        for (auto c = connections.begin(); c != connections.end();) {
            if (c->socket >= 0 && now >= dueAt(*c)) step(*c, 0, now);
            if (c->socket < 0) {
                c = connections.erase(c);
                --open;
            } else {
                ++c;
            }
        }

        // A few new clients a turn, so that a burst is shared among the loops.
        for (int taken = 0; arrivals && taken < 8; ++taken) {
            // A place among all the loops' connections, or an unfinished
            // head of this loop's to give up for the newcomer.
            const bool placed = open.fetch_add(1) < maxConnections;
            if (!placed) --open;
            if (!placed && oldestHead() == connections.end()) break;
            const int socket = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (socket < 0 && placed) --open;
            if (socket < 0 && (errno == EMFILE || errno == ENFILE)) {
                if (dropOldestHead()) continue;
                acceptAfter = now + std::chrono::milliseconds(100);
                break;
            }
            if (socket < 0) break;
            if (!placed) {
                dropOldestHead();
                ++open;
            }
            Connection& c = connections.emplace_back();
            c.socket = socket;
            c.deadline = now + kHeadTime;
            if (!watch(EPOLL_CTL_ADD, socket, EPOLLIN, &c)) {
                closeConnection(c);
                connections.pop_back();
                --open;
            }
        }
    }
    for (Connection& c : connections) {
        if (c.socket >= 0) closeConnection(c);
    }
    open -= connections.size();
}

void StudioServer::stop()
{
    // The flag is set before the byte is written, so the loop finds it when poll() returns.
    // Without the byte it would be noticed only at the next event or deadline.
    state_->stopping.store(true);
    if (state_->wake[1] >= 0) (void)!::write(state_->wake[1], "x", 1);
}

}  // namespace quorbel::tool
