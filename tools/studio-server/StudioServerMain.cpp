// quorbel-studio: the server behind `quorbel studio` (StudioServer.h), a
// program of its own so that the server's threads and sockets exist only
// while a page is served. quorbel checks the options, then runs this program
// in its place:
//
//   quorbel-studio --port N --root DIR [--open]
//
// Errors are one line on stderr, exit 1; a bad command line is exit 2.

#include <pthread.h>
#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>

#include "toolkit/StudioPage.h"
#include "tools/studio-server/StudioServer.h"
#include "toolkit/ToolError.h"

extern char** environ;

namespace quorbel::tool {

namespace {

// The first program on PATH among `names`, or empty.
std::string findOnPath(std::initializer_list<const char*> names)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    for (const char* name : names) {
        std::string folders = path;
        std::size_t start = 0;
        while (start <= folders.size()) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
            start = end + 1;
        }
    }
    return {};
}

// Starts a browser on the URL without waiting for it: $BROWSER, else the
// desktop's opener, else a browser on PATH. Says so when there is none.
void openBrowser(const std::string& url)
{
    std::string program;
    if (const char* browser = std::getenv("BROWSER"); browser != nullptr && *browser != '\0') program = browser;
    if (program.empty()) program = findOnPath({"xdg-open", "sensible-browser", "chromium", "firefox"});
    if (program.empty()) {
        std::printf("no browser found to open (set BROWSER); open %s yourself\n", url.c_str());
        return;
    }
    const bool desktop = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!desktop && std::getenv("BROWSER") == nullptr) {
        std::printf("no display to open a browser on; open %s yourself\n", url.c_str());
        return;
    }
    char* arguments[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        std::printf("could not start %s; open %s yourself\n", program.c_str(), url.c_str());
    }
}

void serveStudio(const StudioOptions& options)
{
    const std::string& root = options.root;
    StudioServer server(root);
    // SIGINT and SIGTERM are taken by this thread alone, with sigwait: the
    // server thread inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A browser started with --open is not waited for, and a browser that
    // drops a connection mid-answer costs that answer, not the server.
    std::signal(SIGCHLD, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    const int port = server.bind(options.port);
    std::thread serving([&server] { server.serve(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::printf("Quorbel Studio: %s\nserving %s; Ctrl-C stops it\n", url.c_str(), root.c_str());
    std::fflush(stdout);
    if (options.open) openBrowser(url);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    serving.join();
    std::printf("stopped\n");
}

// The command line quorbel gives: --port N --root DIR [--open].
bool parseArguments(int argc, char** argv, StudioOptions& options)
{
    bool haveRoot = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--open") {
            options.open = true;
        } else if (argument == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return false;
            options.port = static_cast<int>(port);
        } else if (argument == "--root" && i + 1 < argc) {
            options.root = argv[++i];
            haveRoot = true;
        } else {
            return false;
        }
    }
    return haveRoot;
}

}  // namespace

}  // namespace quorbel::tool

int main(int argc, char** argv)
{
    using namespace quorbel::tool;
    StudioOptions options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr, "quorbel studio: usage: quorbel-studio --port N --root DIR [--open] "
                             "(run it as 'quorbel studio')\n");
        return static_cast<int>(ExitCode::Usage);
    }
    try {
        serveStudio(options);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "quorbel studio: %s\n", error.what());
        return static_cast<int>(error.code());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorbel studio: %s\n", error.what());
        return static_cast<int>(ExitCode::Runtime);
    }
    return static_cast<int>(ExitCode::Success);
}
