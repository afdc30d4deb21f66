#pragma once
// What happens when a signal ends the tool: SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGXFSZ and the other signals whose default is to end a process.
// The handler removes the temporary files of unfinished outputs, prints one
// line on stderr naming the signal, and ends the process by that same signal,
// so that the shell sees 128 + its number (with no core file). A broken pipe
// on standard output, a pager that quit, ends the tool quietly, as it ends
// cat. Signals that were ignored when the tool started (nohup) stay ignored.

#include <chrono>
#include <csignal>
#include <string>

namespace quorbel::tool {

// Installs the handlers; main calls it first of all.
void installFatalSignalHandlers();

// The start of the line the handler prints: "quorbel render".
void setSignalLinePrefix(const std::string& prefix);

// A temporary file for the handler to remove. `path` must stay valid until it
// is unregistered. Returns the slot to unregister, or -1 when every slot is
// taken (the file is then only removed by its owner).
int registerTemporaryFile(const char* path);
void unregisterTemporaryFile(int slot);

// The outputs of the run are complete and in place (`count` of them): a
// signal from here on says so instead of leaving the user to guess.
void noteOutputsKept(int count);

// Holds the fatal signals back while it lives, for steps that must not be cut
// short (creating and registering a temporary file, writing a file's new
// content in place, renaming). A signal that arrives meanwhile takes effect
// when the block ends.
class FatalSignalBlock {
public:
    FatalSignalBlock();
    ~FatalSignalBlock();
    FatalSignalBlock(const FatalSignalBlock&) = delete;
    FatalSignalBlock& operator=(const FatalSignalBlock&) = delete;

private:
    sigset_t previous_;
    bool shared_ = false;  // holds a watch back from ending the tool
};

// For work spread over threads (a batch of renders). While it lives, the
// fatal signals are held back on this thread and on every thread started
// from it, and wait() takes them here; the signals a write raises (SIGXFSZ,
// SIGPIPE) then only fail that write. endBy() ends the tool as the handler
// would, once every FatalSignalBlock on the other threads has ended: no
// temporary file is left unregistered and no commit is cut short.
class FatalSignalWatch {
public:
    FatalSignalWatch();
    ~FatalSignalWatch();
    FatalSignalWatch(const FatalSignalWatch&) = delete;
    FatalSignalWatch& operator=(const FatalSignalWatch&) = delete;

    // A fatal signal that arrived within `timeout`, or 0, which comes
    // early when another thread calls wake(). Signals the tool was started
    // with ignored stay ignored.
    int wait(std::chrono::milliseconds timeout);
    // Ends a wait() under way, or the next one, at once. From any thread.
    void wake();
    // Removes every registered temporary file, says how many outputs were
    // kept and how many unfinished ones removed ("stopped by SIGTERM
    // (terminated): 12 outputs finished and kept, 3 unfinished removed..."),
    // and ends the process by `number`.
    [[noreturn]] void endBy(int number);

private:
    sigset_t watched_;
    sigset_t previous_;
    int signals_ = -1;  // a signalfd for the watched signals
    int wake_ = -1;     // an eventfd
};

// Whether a FatalSignalWatch is on.
bool fatalSignalsWatched();

}  // namespace quorbel::tool
