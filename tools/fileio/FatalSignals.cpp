/*
 * Makes sure a signal that ends the tool also removes its temporary files, prints one line saying
 * why, and still ends the process by that same signal. Normally the installed handler does this on
 * whichever thread the signal reaches. While a FatalSignalWatch exists, the signals are blocked
 * and one thread collects them with wait(), then calls its endBy(). FatalSignalBlock protects a
 * step in both modes: it masks the signals on its thread and, under a watch, holds a shared lock
 * that the ending must take exclusively. The handlers must be installed first, since that fills
 * the signal set the others use.
 */
#include "tools/fileio/FatalSignals.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <shared_mutex>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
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

// The one list behind the handlers, the blocked set, the watch and the names in the final line; a
// signal added here takes part in them all.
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
constexpr int kSlots = 1024;
// A null slot is free. The slots borrow their paths, so each string must stay alive and unchanged
// until it is unregistered.
std::atomic<const char*> g_temporaryFiles[kSlots];
constexpr std::size_t kPrefixBytes = 256;
char g_prefix[kPrefixBytes] = "quorbel";
// Empty until installFatalSignalHandlers() fills it, and a FatalSignalBlock made before then holds
// nothing back.
sigset_t g_fatalSignals;
std::atomic<int> g_outputsKept{0};

// While a watch is on, the fatal signals are held back on every thread and
// taken by the watching one, which ends the tool only once no thread is
// inside a FatalSignalBlock (making, registering or committing an output).
std::atomic<bool> g_watched{false};
std::shared_mutex g_steps;
// Counts the blocks nested on this thread, so that only the outermost locks g_steps; a thread that
// already holds a shared_mutex must not lock it again.
thread_local int t_blockDepth = 0;

// Cuts off text that does not fit and adds no terminator. It stops one byte short of the capacity,
// which is the room endBy() needs for its line break.
void append(char* line, std::size_t& length, std::size_t capacity, const char* text)
{
    while (*text != '\0' && length + 1 < capacity) line[length++] = *text++;
}

// A pipe whose reader has gone polls as an error on its writing end.
bool standardOutputPipeBroken()
{
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
    // A timeout of 0 makes poll report the present state without waiting.
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    return poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

void setDisposition(int number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

// Digits come out lowest first and are copied back in reverse: 120 is stored as 0, 2, 1 and
// written as "120". The do loop gives 0 its one digit. The number must not be negative.
void appendNumber(char* line, std::size_t& length, std::size_t capacity, int number)
{
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < 16);
    while (count > 0 && length + 1 < capacity) line[length++] = digits[--count];
}

// Removes the temporary files, says why the tool stops and what became of
// the outputs (for a watch, how many were kept and removed), and ends the
// process by the signal: from the handler, or from the thread of a watch.
[[noreturn]] void endBy(int number, bool counted)
{
    int removedCount = 0;
    for (auto& slot : g_temporaryFiles) {
        // Taking the path out of the slot in one atomic step means no two threads ending at once
        // can both remove and count the same file.
        const char* path = slot.exchange(nullptr);
        if (path != nullptr && unlink(path) == 0) ++removedCount;
    }
    const bool removed = removedCount > 0;
    const FatalSignal* signal = nullptr;
    for (const FatalSignal& candidate : kFatalSignals) {
        if (candidate.number == number) signal = &candidate;
    }

    // A closed stderr must not end the handler before it is done.
    setDisposition(SIGPIPE, SIG_IGN);
    // A reader that leaves early, as in a pipe into head, is an ordinary end, so a SIGPIPE from
    // standard output prints nothing.
    if (signal != nullptr && !(number == SIGPIPE && standardOutputPipeBroken())) {
        char line[kPrefixBytes + 160];
        std::size_t length = 0;
        append(line, length, sizeof line, g_prefix);
        append(line, length, sizeof line, ": stopped by ");
        append(line, length, sizeof line, signal->name);
        append(line, length, sizeof line, " (");
        append(line, length, sizeof line, signal->meaning);
        append(line, length, sizeof line, ")");
        const int kept = g_outputsKept.load();
        // For a watch interrupted after three outputs with one under way, the line reads "stopped
        // by SIGINT (interrupted): 3 outputs finished and kept, 1 unfinished removed; the other
        // files were not rendered".
        if (counted) {
            append(line, length, sizeof line, ": ");
            appendNumber(line, length, sizeof line, kept);
            append(line, length, sizeof line,
                   kept == 1 ? " output finished and kept, " : " outputs finished and kept, ");
            appendNumber(line, length, sizeof line, removedCount);
            append(line, length, sizeof line, " unfinished removed; the other files were not rendered");
        } else if (removed) {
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
        // The default action is still wanted for its exit status, but with the limit at zero it
        // leaves no core file behind.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
    // Ending by the signal itself, not by a plain exit, lets the parent process see what stopped
    // the tool.
    setDisposition(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    // The signal is blocked here, by the handler's mask or by the watch, and raise() would only
    // leave it pending.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    // Reached only if the raise did not end the process; it gives the status a shell would show,
    // such as 130 for signal 2.
    _exit(128 + number);
}

extern "C" void endBySignal(int number) { endBy(number, false); }

}  // namespace

void installFatalSignalHandlers()
{
    sigemptyset(&g_fatalSignals);
    for (const FatalSignal& signal : kFatalSignals) sigaddset(&g_fatalSignals, signal.number);
    for (const FatalSignal& signal : kFatalSignals) {
        struct sigaction previous {};
        // A signal ignored since before the tool started, as nohup does with SIGHUP, stays
        // ignored.
        if (sigaction(signal.number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = endBySignal;
        // Holds back the other fatal signals while the handler runs, so that a second one cannot
        // interrupt the cleanup on this thread.
        action.sa_mask = g_fatalSignals;
        sigaction(signal.number, &action, nullptr);
    }
}

void setSignalLinePrefix(const std::string& prefix)
{
    // Keeps the handler from running on this thread while the prefix is half copied. Longer
    // prefixes are cut to 255 bytes and the terminator.
    const FatalSignalBlock hold;
    const std::size_t length = prefix.size() < kPrefixBytes - 1 ? prefix.size() : kPrefixBytes - 1;
    prefix.copy(g_prefix, length);
    g_prefix[length] = '\0';
}

int registerTemporaryFile(const char* path)
{
    for (int i = 0; i < kSlots; ++i) {
        // Set anew for each slot because a failed exchange stores the slot's present value in it.
        const char* expected = nullptr;
        if (g_temporaryFiles[i].compare_exchange_strong(expected, path)) return i;
    }
    // All 1024 slots are taken, so a fatal signal will not remove this file.
    // unregisterTemporaryFile() accepts the -1 and does nothing.
    return -1;
}

void unregisterTemporaryFile(int slot)
{
    if (slot >= 0) g_temporaryFiles[slot].store(nullptr);
}

void noteOutputsKept(int count) { g_outputsKept.fetch_add(count); }

FatalSignalBlock::FatalSignalBlock()
{
    pthread_sigmask(SIG_BLOCK, &g_fatalSignals, &previous_);
    // shared_ stays false for a nested block or when no watch is on, so the destructor releases
    // only a lock this very block took.
    if (t_blockDepth++ == 0 && g_watched.load()) {
        g_steps.lock_shared();
        shared_ = true;
    }
}

FatalSignalBlock::~FatalSignalBlock()
{
    --t_blockDepth;
    if (shared_) g_steps.unlock_shared();
    // Restored last: a signal that arrived during the step may be delivered right here, when the
    // step is over and the lock released.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

FatalSignalWatch::FatalSignalWatch()
{
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sigemptyset(&watched_);
    for (const FatalSignal& signal : kFatalSignals) {
        struct sigaction current {};
        // Only signals that still have this file's handler are collected; one left ignored at
        // installation does not end a watched run either.
        if (sigaction(signal.number, nullptr, &current) == 0 && current.sa_handler == endBySignal) {
            sigaddset(&watched_, signal.number);
        }
    }
    // New threads inherit this mask, so worker threads must be started after the watch is made, by
    // the thread that made it or its descendants.
    pthread_sigmask(SIG_BLOCK, &g_fatalSignals, &previous_);
    signals_ = signalfd(-1, &watched_, SFD_CLOEXEC | SFD_NONBLOCK);
    g_watched.store(true);
}

FatalSignalWatch::~FatalSignalWatch()
{
    g_watched.store(false);
    if (signals_ >= 0) close(signals_);
    if (wake_ >= 0) close(wake_);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void FatalSignalWatch::wake()
{
    const std::uint64_t one = 1;
    // Wakes add up in the eventfd's counter, so several before the next wait() are answered by one
    // return. The call does not block.
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
}

// Returns the signal's number, or 0 for a timeout, a wake or an interrupted poll, so the caller
// must check its own state after a 0.
int FatalSignalWatch::wait(std::chrono::milliseconds timeout)
{
    if (signals_ < 0) {
        // No descriptor to spare for a signalfd: the signals alone, without waking early.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
        // Splits the timeout into whole seconds and the rest: 1500 ms becomes 1 s and 500000000
        // ns.
        const timespec limit{static_cast<time_t>(seconds.count()),
                             static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count())};
        const int number = sigtimedwait(&watched_, nullptr, &limit);
        return number > 0 ? number : 0;
    }
    pollfd ready[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(ready, 2, static_cast<int>(timeout.count())) <= 0) return 0;
    if (ready[0].revents & POLLIN) {
        signalfd_siginfo info {};
        // A signal goes before a wake. If both are ready the wake stays unread, and the next
        // wait() returns at once for it.
        if (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            return static_cast<int>(info.ssi_signo);
        }
    }
    if (ready[1].revents & POLLIN) {
        // Reading sets the counter back to 0; left unread, it would make every later poll return
        // immediately.
        std::uint64_t count = 0;
        (void)!read(wake_, &count, sizeof count);
    }
    return 0;
}

// The lock is never released because the process ends while holding it. A thread inside a
// FatalSignalBlock must not call this, as it would wait for its own shared lock.
void FatalSignalWatch::endBy(int number)
{
    // Every step under way finishes first, and none starts after.
    g_steps.lock();
    quorbel::tool::endBy(number, true);
}

bool fatalSignalsWatched() { return g_watched.load(); }

}  // namespace quorbel::tool
