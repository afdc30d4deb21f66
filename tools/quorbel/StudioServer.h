#pragma once
// The studio's web server: the page's folder served over HTTP on the
// loopback address only, with the types a browser needs to run it (ES
// modules as JavaScript, the module as application/wasm so that it compiles
// while it streams).

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace quorbel::tool {

class StudioServer {
public:
    // Serves `folder` at /. Throws a runtime ToolError when the folder does
    // not hold a built page.
    explicit StudioServer(const std::string& folder);
    ~StudioServer();
    StudioServer(const StudioServer&) = delete;
    StudioServer& operator=(const StudioServer&) = delete;

    // Binds 127.0.0.1:port, or a free port for 0, and returns the port.
    // Throws a runtime ToolError when the port cannot be had.
    int bind(int port);

    // Answers requests until stop() is called from another thread.
    void serve();
    void stop();

private:
    std::unique_ptr<httplib::Server> server_;
};


}  // namespace quorbel::tool
