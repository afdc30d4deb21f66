#pragma once
// Runs the built quorbel program and captures what it says and returns.

#include <functional>
#include <string>
#include <vector>

namespace quorbel::tooltest {

struct ToolResult {
    int exitCode = -1;  // the status it exited with; 128 + n when killed by signal n
    std::string out;
    std::string err;
    bool timedOut = false;  // it was killed for running past its time
};

// How to run it, besides the arguments.
struct RunOptions {
    std::string workingFolder;             // empty: the test's own
    std::string standardOutput;            // a file to write stdout into instead of capturing it
    bool standardOutputBrokenPipe = false;  // stdout is a pipe whose reader has already gone
    long long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes, or none
    bool coreFiles = false;                // raise RLIMIT_CORE as far as allowed
    int signal = 0;                        // sent once `readyForSignal` says so
    std::function<bool()> readyForSignal;  // polled every few milliseconds while it runs
    int timeoutSeconds = 60;               // then it is killed with SIGKILL
    std::vector<std::string> environment;  // NAME=VALUE, added to the test's own and taking precedence
};

// quorbel with these arguments, standard input closed.
ToolResult runQuorbel(const std::vector<std::string>& arguments);
ToolResult runQuorbel(const std::vector<std::string>& arguments, const RunOptions& options);

// Any program (a path) with these arguments, run the same way.
ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options = {});

// The command line as text, for failure messages.
std::string commandLine(const std::vector<std::string>& arguments);

// The number of lines in `text` (a last line without a newline counts).
int lineCount(const std::string& text);

}  // namespace quorbel::tooltest
