/*
 * Cleans up and reports when a fatal signal ends the process. Installing fills the signal set that
 * both the handler's mask and FatalSignalBlock use, so it has to come before any block is created.
 * Outputs register their temporary paths in a fixed table of atomic slots, which the handler
 * empties, unlinking each path it finds. It then writes one line to stderr and raises the same
 * signal again with the default action, so the parent sees the real cause of death.
 */
#include "tools/fileio/FatalSignals.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbel::tool {

namespace {

struct FatalSignal {
    int number;
    const char* name;
    const char* meaning;
    bool dumpsCore;  // its default action writes a core file
};

constexpr FatalSignal kFatalSignals[] = {
    {SIGHUP, "SIGHUP", "hang-up", false},
    {SIGINT, "SIGINT", "interrupted", false},
    {SIGQUIT, "SIGQUIT", "quit", true},
    {SIGPIPE, "SIGPIPE", "broken pipe", false},
    {SIGALRM, "SIGALRM", "alarm clock", false},
    {SIGTERM, "SIGTERM", "terminated", false},
    {SIGUSR1, "SIGUSR1", "user signal 1", false},
    {SIGUSR2, "SIGUSR2", "user signal 2", false},
    {SIGXCPU, "SIGXCPU", "CPU time limit exceeded", true},
    {SIGXFSZ, "SIGXFSZ", "file size limit exceeded", true},
    {SIGVTALRM, "SIGVTALRM", "virtual timer expired", false},
    {SIGPROF, "SIGPROF", "profiling timer expired", false},
};

// The handler may only read lock-free atomics and plain data that nothing
// changes while it can run, and call async-signal-safe functions.
constexpr int kSlots = 16;
// A null slot is free. The table holds bare pointers, so the string belongs to whoever registered
// it.
std::atomic<const char*> g_temporaryFiles[kSlots];
constexpr std::size_t kPrefixBytes = 256;
char g_prefix[kPrefixBytes] = "quorbel";
sigset_t g_fatalSignals;
std::atomic<int> g_outputsKept{0};

// Cuts text that does not fit and keeps one byte free, which the handler uses for the newline. It
// adds no terminator.
void append(char* line, std::size_t& length, std::size_t capacity, const char* text)
{
    while (*text != '\0' && length + 1 < capacity) line[length++] = *text++;
}

// A pipe whose reader has gone polls as an error on its writing end.
bool standardOutputPipeBroken()
{
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    // The zero timeout makes poll answer at once instead of waiting inside the handler.
    return poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

void setDisposition(int number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

extern "C" void endBySignal(int number)
{
    bool removed = false;
    for (auto& slot : g_temporaryFiles) {
        // Reading and clearing in one step means a path is taken from its slot once.
        const char* path = slot.exchange(nullptr);
        if (path != nullptr && unlink(path) == 0) removed = true;
    }
    const FatalSignal* signal = nullptr;
    for (const FatalSignal& candidate : kFatalSignals) {
        if (candidate.number == number) signal = &candidate;
    }

    // A closed stderr must not end the handler before it is done.
    setDisposition(SIGPIPE, SIG_IGN);
    if (signal != nullptr && !(number == SIGPIPE && standardOutputPipeBroken())) {
        // Built on the stack and sent with write(), because stdio and std::string may lock or
        // allocate, which is not allowed in a signal handler.
        char line[kPrefixBytes + 160];
        std::size_t length = 0;
        append(line, length, sizeof line, g_prefix);
        append(line, length, sizeof line, ": stopped by ");
        append(line, length, sizeof line, signal->name);
        append(line, length, sizeof line, " (");
        append(line, length, sizeof line, signal->meaning);
        append(line, length, sizeof line, ")");
        const int kept = g_outputsKept.load();
        // A removed temporary file takes precedence over outputs already kept, since something was
        // then left unfinished.
        if (removed) {
            append(line, length, sizeof line, "; the unfinished output was removed");
        } else if (kept == 1) {
            append(line, length, sizeof line, " after its output was complete; it is kept");
        } else if (kept > 1) {
            append(line, length, sizeof line, " after its outputs were complete; they are kept");
        }
        line[length++] = '\n';
        (void)!write(STDERR_FILENO, line, length);
    }
    if (signal != nullptr && signal->dumpsCore) {
        // A core size limit of 0 lets the default action of a signal such as SIGQUIT end the
        // process without a core file.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
    // The signal is blocked while its own handler runs, so it must be unblocked as well as reset
    // before raise() can end the process. The _exit is a fallback with the code a shell would
    // show, such as 143 for SIGTERM (15).
    setDisposition(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    _exit(128 + number);
}

}  // namespace

void installFatalSignalHandlers()
{
    sigemptyset(&g_fatalSignals);
    for (const FatalSignal& signal : kFatalSignals) sigaddset(&g_fatalSignals, signal.number);
    for (const FatalSignal& signal : kFatalSignals) {
        struct sigaction previous {};
        // Asks for the current action without changing it, and leaves a signal alone that was
        // already ignored.
        if (sigaction(signal.number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = endBySignal;
        // Holds back the other fatal signals while the handler runs, so that a second one cannot
        // interrupt the cleanup.
        action.sa_mask = g_fatalSignals;
        sigaction(signal.number, &action, nullptr);
    }
}

void setSignalLinePrefix(const std::string& prefix)
{
    // The handler reads this buffer, so it must not run while the text is half copied.
    const FatalSignalBlock hold;
    // A prefix of 300 bytes is cut to 255, leaving the last byte for the terminator.
    const std::size_t length = prefix.size() < kPrefixBytes - 1 ? prefix.size() : kPrefixBytes - 1;
    prefix.copy(g_prefix, length);
    g_prefix[length] = '\0';
}

int registerTemporaryFile(const char* path)
{
    for (int i = 0; i < kSlots; ++i) {
        const char* expected = nullptr;
        // Claims the slot only if it is still null, so two callers cannot both get it.
        if (g_temporaryFiles[i].compare_exchange_strong(expected, path)) return i;
    }
    return -1;
}

void unregisterTemporaryFile(int slot)
{
    // Accepts the -1 that registering returns when the table is full.
    if (slot >= 0) g_temporaryFiles[slot].store(nullptr);
}

void noteOutputsKept(int count) { g_outputsKept.fetch_add(count); }

FatalSignalBlock::FatalSignalBlock() { sigprocmask(SIG_BLOCK, &g_fatalSignals, &previous_); }

// Restores the saved mask rather than unblocking the set, so the end of a nested block does not
// release signals that an outer one still holds.
FatalSignalBlock::~FatalSignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace quorbel::tool
