// quorbel_studio_load: the studio's server under load from this machine, the
// figures a user of the studio waits on. It starts the server given on a
// scratch page folder (an index page, a 352 KiB module and a 20 MB file) on a
// free loopback port and measures, each case against a fresh server:
//
// - how long a GET of the page takes while 8 clients read the 20 MB file
//   512 bytes every 3 s, and while 8 never read it;
// - requests per second, one client after another and 100 at once, with the
//   server's resident memory before and after (VmRSS, and VmHWM its peak);
// - a GET while 1000 connections hold unfinished heads;
// - with --limits, also how long the server keeps a slow reader (512 bytes a
//   second) and a reader that stops, which takes about 40 s.
//
//   quorbel_studio_load SERVER [SECONDS] [--limits]
//
// SERVER is build/quorbel-studio (or an older build of it); SECONDS (default
// 5) is the length of each throughput run. All traffic goes to 127.0.0.1,
// every client stops by itself, and nothing waits longer than 60 s.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A page folder in a fresh temporary folder, removed at the end.
class Page {
public:
    Page()
    {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quorbel-load-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("quorbel_studio_load: a scratch folder");
            std::exit(1);
        }
        root_ = name;
        writeFile(root_ + "/index.html", "<!doctype html><title>studio</title>\n");
        writeFile(root_ + "/quorbel.wasm", std::string(352 * 1024, 'w'));
        writeFile(root_ + "/large.bin", std::string(20 * 1000 * 1000, 'q'));
    }
    ~Page()
    {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// The server on a free port, its first line read for the port, stopped with
// SIGTERM at the end.
class Server {
public:
    Server(const std::string& program, const std::string& root)
    {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words{program, "--port", "0", "--root", root};
        std::vector<char*> arguments;
        for (std::string& word : words) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        if (posix_spawn(&child_, program.c_str(), &actions, nullptr, arguments.data(), environ) != 0) child_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string said;
        const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
        while (said.find('\n') == std::string::npos && Clock::now() < until) {
            pollfd in{out[0], POLLIN, 0};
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
    ~Server()
    {
        if (child_ > 0) {
            kill(child_, SIGTERM);
            int status = 0;
            waitpid(child_, &status, 0);
        }
    }
    int port() const { return port_; }

    // Resident memory now and at its peak, in KiB, from /proc.
    std::pair<long, long> memory() const
    {
        std::ifstream status("/proc/" + std::to_string(child_) + "/status");
        long now = -1;
        long peak = -1;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmRSS:", 0) == 0) now = std::atol(line.c_str() + 6);
            if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6);
        }
        return {now, peak};
    }

private:
    pid_t child_ = -1;
    int port_ = 0;
};

int connectTo(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

std::string request(const std::string& path, int port)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// One GET read to the server's close; the seconds it took, or -1 for no
// "200" within `limit` seconds.
double timedGet(int port, const std::string& path, double limit = 60)
{
    const Clock::time_point start = Clock::now();
    const int socket = connectTo(port);
    if (socket < 0) return -1;
    const std::string ask = request(path, port);
    if (send(socket, ask.data(), ask.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ask.size())) {
        close(socket);
        return -1;
    }
    std::string answer;
    for (;;) {
        const double left = limit - secondsSince(start);
        pollfd in{socket, POLLIN, 0};
        if (left <= 0 || poll(&in, 1, static_cast<int>(left * 1000) + 1) <= 0) {
            close(socket);
            return -1;
        }
        char buffer[65536];
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        if (answer.size() < 16) answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(socket);
    return answer.rfind("HTTP/1.1 200", 0) == 0 ? secondsSince(start) : -1;
}

std::string shown(double seconds)
{
    char text[64];
    if (seconds < 0) return "no answer";
    std::snprintf(text, sizeof text, seconds < 1 ? "%.2f ms" : "%.2f s", seconds < 1 ? seconds * 1000 : seconds);
    return text;
}

// Eight clients ask for the large file, then read `piece` bytes every
// `every` seconds (never, for 0), until the ninth GET is answered.
void behindLargeReaders(const std::string& program, const Page& page, std::size_t piece, double every)
{
    const Server server(program, page.root());
    std::vector<int> readers;
    const std::string ask = request("/large.bin", server.port());
    for (int i = 0; i < 8; ++i) {
        const int socket = connectTo(server.port());
        if (socket < 0 || send(socket, ask.data(), ask.size(), MSG_NOSIGNAL) <= 0) continue;
        readers.push_back(socket);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::atomic<bool> done{false};
    std::thread reading([&] {
        Clock::time_point next = Clock::now();
        while (!done.load() && piece > 0) {
            if (Clock::now() >= next) {
                for (const int socket : readers) {
                    std::vector<char> buffer(piece);
                    (void)recv(socket, buffer.data(), piece, MSG_DONTWAIT);
                }
                next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(every));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const double took = timedGet(server.port(), "/index.html");
    done.store(true);
    reading.join();
    for (const int socket : readers) close(socket);
    if (piece > 0) {
        std::printf("GET /index.html behind 8 readers of 20 MB taking %zu B every %g s: %s\n", piece, every,
                    shown(took).c_str());
    } else {
        std::printf("GET /index.html behind 8 clients that never read 20 MB: %s\n", shown(took).c_str());
    }
}

void throughput(const std::string& program, const Page& page, int clients, double seconds)
{
    const Server server(program, page.root());
    const auto [before, peakBefore] = server.memory();
    std::atomic<long> answers{0};
    std::atomic<long> failures{0};
    std::vector<std::vector<double>> times(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            const char* paths[] = {"/index.html", "/quorbel.wasm"};
            for (int n = 0; Clock::now() < end; ++n) {
                const double took = timedGet(server.port(), paths[n % 8 == 7 ? 1 : 0], 10);
                if (took < 0) {
                    ++failures;
                } else {
                    ++answers;
                    times[static_cast<std::size_t>(i)].push_back(took);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const auto [after, peak] = server.memory();
    std::vector<double> all;
    for (const auto& some : times) all.insert(all.end(), some.begin(), some.end());
    std::sort(all.begin(), all.end());
    const auto at = [&all](double share) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(share * all.size()))];
    };
    std::printf("%d client%s for %g s (7 of 8 GETs the page, 1 the module): %.0f answers/s, %ld failed, "
                "median %.2f ms, 99%% %.2f ms; server memory %ld KiB before, %ld KiB after, peak %ld KiB\n",
                clients, clients == 1 ? "" : "s", seconds, static_cast<double>(answers.load()) / seconds,
                failures.load(), at(0.5) * 1000, at(0.99) * 1000, before, after, std::max(peak, peakBefore));
}

void behindUnfinishedHeads(const std::string& program, const Page& page, int count)
{
    const Server server(program, page.root());
    std::vector<int> waiting;
    const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    for (int i = 0; i < count; ++i) {
        const int socket = connectTo(server.port());
        if (socket < 0) break;
        (void)send(socket, start.data(), start.size(), MSG_NOSIGNAL);
        waiting.push_back(socket);
    }
    const double took = timedGet(server.port(), "/index.html");
    const auto [now, peak] = server.memory();
    for (const int socket : waiting) close(socket);
    std::printf("GET /index.html behind %zu unfinished heads: %s; server memory %ld KiB, peak %ld KiB\n",
                waiting.size(), shown(took).c_str(), now, peak);
}

// How long the server goes on with a client reading `piece` bytes every
// `every` seconds (never, for 0) after its answer began.
void keptFor(const std::string& program, const Page& page, std::size_t piece, double every)
{
    const Server server(program, page.root());
    const int socket = connectTo(server.port());
    const std::string ask = request("/large.bin", server.port());
    if (socket < 0 || send(socket, ask.data(), ask.size(), MSG_NOSIGNAL) <= 0) return;
    const Clock::time_point start = Clock::now();
    std::size_t got = 0;
    bool closed = false;
    while (secondsSince(start) < 60 && !closed) {
        std::this_thread::sleep_for(std::chrono::duration<double>(piece > 0 ? every : 0.2));
        // A reader that stops still notices the close: it peeks.
        std::vector<char> buffer(std::max<std::size_t>(piece, 1));
        const ssize_t read = recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT | (piece > 0 ? 0 : MSG_PEEK));
        if (read > 0 && piece > 0) got += static_cast<std::size_t>(read);
        pollfd in{socket, POLLRDHUP, 0};
        if (poll(&in, 1, 0) > 0 && (in.revents & (POLLRDHUP | POLLHUP | POLLERR))) closed = true;
    }
    close(socket);
    if (piece > 0) {
        std::printf("a reader of %zu B every %g s: the server ended its answer after %s (%zu bytes read)\n", piece,
                    every, closed ? shown(secondsSince(start)).c_str() : "more than 60 s", got);
    } else {
        std::printf("a reader that stops: the server ended its answer after %s\n",
                    closed ? shown(secondsSince(start)).c_str() : "more than 60 s");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorbel_studio_load SERVER [SECONDS] [--limits]\n");
        return 2;
    }
    const std::string program = argv[1];
    double seconds = 5;
    bool limits = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--limits") == 0) {
            limits = true;
        } else {
            seconds = std::atof(argv[i]);
        }
    }
    if (access(program.c_str(), X_OK) != 0 || seconds <= 0 || seconds > 60) {
        std::fprintf(stderr, "quorbel_studio_load: no server program %s, or SECONDS not in (0, 60]\n", program.c_str());
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const Page page;
    behindLargeReaders(program, page, 512, 3);
    behindLargeReaders(program, page, 0, 0);
    throughput(program, page, 1, seconds);
    throughput(program, page, 100, seconds);
    behindUnfinishedHeads(program, page, 1000);
    if (limits) {
        keptFor(program, page, 512, 1);
        keptFor(program, page, 0, 0);
    }
    return 0;
}
