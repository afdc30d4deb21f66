/*
 * Runs a program in a forked child and collects its exit status and output. The parent creates two
 * temporary files and builds the argument and environment arrays, then forks; the child connects
 * its standard streams, applies the options and executes the program. The parent meanwhile polls
 * for the child's end, for the moment to send a signal and for the deadline. The files are read
 * and removed only once the child has been reaped, so the captured output is complete.
 */
#include "tests/support/ToolRun.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorbel::tooltest {

namespace {

std::string readAndRemove(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return text;
}

std::string captureFile(const char* stream)
{
    char name[] = "/tmp/quorbel-tool-test-XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
        std::perror(stream);
        std::abort();
    }
    // Only the name is needed: the file stays on disk, and the child opens it again for writing.
    close(descriptor);
    return name;
}

// In the child, between fork and exec: system calls only, no allocation
// (another thread of the test may hold the heap's lock).
[[noreturn]] void execTool(char* const* argv, char* const* environment, const RunOptions& options,
                           const std::string& outPath, const std::string& errPath)
{
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
    int out = -1;
    if (options.standardOutputBrokenPipe) {
        int ends[2];
        if (pipe(ends) != 0) _exit(127);
        // With its only read end closed, a write to the pipe raises SIGPIPE, or fails with EPIPE
        // when that signal is ignored.
        close(ends[0]);
        out = ends[1];
    } else {
        // Opened without O_CREAT, so a file named in the options must already exist; otherwise the
        // run ends with 127.
        out = open(options.standardOutput.empty() ? outPath.c_str() : options.standardOutput.c_str(),
                   O_WRONLY | O_TRUNC);
    }
    // Setup failures share 127 with a failed execve. _exit skips the exit handlers and stdio
    // buffers copied from the test process.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Comes after the opens, so a relative output path is resolved in the test's folder, but a
    // relative program path in the new one.
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(127);
    if (options.fileSizeLimit >= 0) {
        // The hard limit is lowered too, so an unprivileged program cannot raise it again.
        const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.coreFiles) {
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
    }
    execve(argv[0], argv, environment);
    _exit(127);
}

}  // namespace

ToolResult runQuorbel(const std::vector<std::string>& arguments) { return runQuorbel(arguments, RunOptions{}); }

ToolResult runQuorbel(const std::vector<std::string>& arguments, const RunOptions& options)
{
    return runProgram(QUORBEL_TOOL_PATH, arguments, options);
}

ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options)
{
    const std::string outPath = captureFile("stdout");
    const std::string errPath = captureFile("stderr");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // Pointers are taken only once argv is complete, since growing the vector could move its
    // strings.
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    std::vector<std::string> environment = options.environment;
    // The options' variables first: the C library reads the first of a name.
    std::vector<char*> variables;
    for (std::string& v : environment) variables.push_back(v.data());
    for (char** variable = environ; *variable != nullptr; ++variable) variables.push_back(*variable);
    variables.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) execTool(pointers.data(), variables.data(), options, outPath, errPath);

    ToolResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    // With no signal to send, it counts as already sent.
    bool signalled = options.signal == 0;
    int status = 0;
    for (;;) {
        // WNOHANG returns at once while the child runs, which leaves room for the checks below.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (!signalled && options.readyForSignal && options.readyForSignal()) {
            kill(child, options.signal);
            signalled = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Waits for the killed child, so that no zombie is left and status is filled in.
            waitpid(child, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child killed by SIGKILL, signal 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readAndRemove(outPath);
    result.err = readAndRemove(errPath);
    return result;
}

std::string commandLine(const std::vector<std::string>& arguments)
{
    std::string line = "quorbel";
    for (const std::string& a : arguments) line += " " + a;
    return line;
}

int lineCount(const std::string& text)
{
    int lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    // "a\nb" has one newline but two lines; "a\n" has one line, and empty text none.
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

}  // namespace quorbel::tooltest
