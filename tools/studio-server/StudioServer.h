#pragma once
// The studio's web server: the page's folder served over HTTP on the
// loopback address only, to this machine's browser, with the types a browser
// needs to run it (ES modules as JavaScript, the module as application/wasm
// so that it compiles while it streams).
//
// It serves the page and nothing else, whoever asks:
// - a request is answered only when its Host is 127.0.0.1 or localhost with
//   the server's port (421 otherwise), so that a page on another site cannot
//   read the studio through a DNS name that it points at 127.0.0.1;
// - GET and HEAD only (405 with Allow for every other method), no request
//   bodies (413; Content-Length values that disagree are 400), at most one
//   byte range (several get the whole file; one past the end gets 416);
// - the request head must arrive whole within a few seconds, in at most 100
//   header lines and 32 KiB; a request line past 8 KiB is refused (414) as
//   soon as it passes;
// - only regular files inside the folder after resolving links, never a
//   name starting with a dot; a control byte in the path is 400;
// - every answer carries X-Content-Type-Options: nosniff, and no error page
//   repeats what was asked for; HEAD gets the head alone, refusals too.
//   Each connection takes one request.
//
// Eight event loops (epoll, one thread each) serve the connections, and none
// ever waits on a client: heads are read and answers written as each socket
// allows, every connection against its own deadlines (5 s for the head, 30 s
// for the whole answer, 5 s without a byte taken; an answer cut off ends
// with a reset), so a client that reads slowly or not at all holds its own
// connection and nothing else. At most 1024 connections at once (fewer when
// the descriptor limit is low); past that a new one takes the place of the
// oldest unfinished head.
//
// cpp-httplib, which served the page before, cannot bound the number of
// header lines or the time a request head takes as a whole (its read timeout
// is per read), and its multi-range answers can be many times the file: the
// server is our own, small and only for this.

#include <memory>
#include <string>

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

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace quorbel::tool
