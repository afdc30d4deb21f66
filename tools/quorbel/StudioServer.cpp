/*
 * Serves a folder of static files on the loopback address through httplib. The constructor checks
 * the folder and sets up socket options, file types, headers and the error page before anything
 * listens. After that bind must succeed before serve, which blocks its thread until stop is
 * called.
 */
#include "tools/quorbel/StudioServer.h"

#include <filesystem>

#include <httplib.h>
#include <sys/socket.h>

#include "tools/quorbel/StudioPage.h"
#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

}  // namespace

StudioServer::StudioServer(const std::string& folder) : server_(std::make_unique<httplib::Server>())
{
    if (!holdsStudioPage(folder)) {
        throw runtimeError(missingPageMessage(folder));
    }
    // Address reuse for a quick restart, but no port sharing: a second
    // studio on a taken port must fail rather than split its requests.
    server_->set_socket_options([](auto socket) {
        // This callback replaces httplib's default one, which may set SO_REUSEPORT.
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_->set_file_extension_and_mimetype_mapping("js", "text/javascript");
    server_->set_file_extension_and_mimetype_mapping("mjs", "text/javascript");
    server_->set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    server_->set_file_extension_and_mimetype_mapping("css", "text/css");
    server_->set_file_extension_and_mimetype_mapping("json", "application/json");
    server_->set_file_extension_and_mimetype_mapping("svg", "image/svg+xml");
    server_->set_file_extension_and_mimetype_mapping("png", "image/png");
    // A rebuilt page is what the next load shows.
    // Cross-origin isolated, so the page may share memory with its worklet.
    const httplib::Headers headers = {{"Cache-Control", "no-cache"},
                                      {"X-Content-Type-Options", "nosniff"},
                                      {"Cross-Origin-Opener-Policy", "same-origin"},
                                      {"Cross-Origin-Embedder-Policy", "require-corp"}};
    if (!server_->set_mount_point("/", folder, headers)) {
        throw runtimeError("cannot serve " + inQuotes(folder));
    }
    // Replaces the body of error answers with one plain line, such as "Quorbel Studio: 404 for
    // /x.js".
    server_->set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        response.set_content("Quorbel Studio: " + std::to_string(response.status) + " for " + request.path + "\n",
                             "text/plain");
    });
}

// Defined here because the header only forward-declares httplib::Server, and unique_ptr needs the
// complete type to delete it.
StudioServer::~StudioServer() = default;

int StudioServer::bind(int port)
{
    // For port 0 the system picks, and the caller learns the number only from the return value.
    if (port == 0) {
        const int chosen = server_->bind_to_any_port(kLoopback);
        if (chosen <= 0) throw runtimeError("cannot listen on 127.0.0.1: no free port");
        return chosen;
    }
    if (!server_->bind_to_port(kLoopback, port)) {
        throw runtimeError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                           " (in use?); leave out --port for a free one");
    }
    return port;
}

// Works on the socket that bind() opened, so it cannot come first.
void StudioServer::serve() { server_->listen_after_bind(); }

void StudioServer::stop() { server_->stop(); }

}  // namespace quorbel::tool
