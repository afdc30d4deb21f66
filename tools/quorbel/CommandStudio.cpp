// quorbel studio: serves Quorbel Studio, the page that runs the plug-in's
// own DSP in the browser, on 127.0.0.1 until interrupted.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/quorbel/Command.h"
#include "tools/quorbel/StudioServer.h"
#include "tools/quorbel/ToolError.h"

extern char** environ;

namespace quorbel::tool {

namespace {

struct StudioOptions {
    int port = 0;
    bool open = false;
    std::string root;
};

// The page folder `make studio` installs next to the executable.
std::string defaultRoot()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : executable.parent_path();
    return (folder / "studio").string();
}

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

void runStudio(const StudioOptions& options)
{
    if (options.port < 0 || options.port > 65535) {
        throw usageError("--port " + std::to_string(options.port) + ": a port lies between 1 and 65535 (0: any free one)");
    }
    const std::string root = options.root.empty() ? defaultRoot() : options.root;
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

}  // namespace

Command addStudioCommand(CLI::App& app)
{
    auto options = std::make_shared<StudioOptions>();
    CLI::App* studio = app.add_subcommand(
        "studio", "Serve Quorbel Studio on 127.0.0.1: the plug-in's own DSP built to WebAssembly, running in the "
                  "browser, with live mid/side curves, band handles, playback with A/B and meters, automation, "
                  "presets and blocks, and offline WAV render. Runs until interrupted.");
    studio->add_option("--port", options->port, "Port to listen on (default: a free one)")->type_name("N");
    studio->add_flag("--open", options->open, "Start a browser on the page ($BROWSER or the desktop's default)");
    studio->add_option("--root", options->root, "Folder of the built page (default: studio/ next to this program)")
        ->type_name("DIR");
    studio->footer("\nThe page is built by 'make studio'. Example:\n  quorbel studio --open\n  quorbel studio --port 8080");
    return {studio, [options] { runStudio(*options); }};
}

}  // namespace quorbel::tool
